#pragma once
// SOUND TEST: plays any entry of the music list (select again to stop it) or of the effect list,
// and sets the music and effect volumes kept in the settings.
#include <cstdint>

#include "arcade/test/TestFieldOptionPage.h"

class SoundTestPage final : public TestFieldOptionPage {
 public:
  explicit SoundTestPage(TestMenu& menu);
  ~SoundTestPage() override;

 protected:
  int32_t Select(int32_t row) override;
  void Change(int32_t row) override;
  void FactorySetting() override;

 private:
  void PlayMusic(int32_t index);
  void PlayEffect(int32_t index);
  void ApplyVolumes();

  int32_t loaded_[2] = {-1, -1};
};
