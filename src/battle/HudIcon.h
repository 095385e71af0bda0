#pragma once
// Small icons: player icons, the skip prompt, card notices and the currency earned.
#include <cstdint>

class HudIcon {
 public:
  virtual ~HudIcon() = default;
  virtual void ShowPlayerIcon(int32_t player) = 0;
  virtual void HideAllPlayerIcons() = 0;
  virtual void ShowSkip() = 0;
  virtual void HideSkip() = 0;
  virtual void ShowCardNotice(int32_t player, int32_t notice) = 0;
  virtual void HideCardNotice(int32_t player, int32_t notice) = 0;
  virtual void ShowCurrency(int32_t player, uint32_t amount) = 0;
  virtual void HideCurrency(int32_t player) = 0;
};
