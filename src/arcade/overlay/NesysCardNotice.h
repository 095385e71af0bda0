#pragma once
// The network-card notice near the bottom of the screen: a count-down of the minutes before the
// cards stop being usable at the closing time, then a notice that they cannot be used. The
// digits and texts are rendered once at initialisation.
#include <cstdint>

class RenderCore;
class TextTexture;

class NesysCardNotice {
 public:
  static constexpr int32_t kPlaces = 13;
  static constexpr int32_t kEmptyPlace = 10;
  static constexpr int32_t kCountdownPlace = 11;
  static constexpr int32_t kUnavailablePlace = 12;

  NesysCardNotice() = default;
  ~NesysCardNotice();
  NesysCardNotice(const NesysCardNotice&) = delete;
  NesysCardNotice& operator=(const NesysCardNotice&) = delete;

  void Initialize();
  void Release();

  // The places shown left to right for a closing state and minutes: the empty text, the tens
  // digit (10 minutes or more), the units digit and the count-down text in state 1; the
  // unavailable text in state 2; nothing in state 0. Returns the count.
  static int32_t Pieces(int32_t closingState, int32_t minutes, int32_t places[4]);
  void Draw(RenderCore& core, int32_t closingState, int32_t minutes, float screenWidth,
            float screenHeight);
  const TextTexture* Texture(int32_t place) const;

 private:
  TextTexture* texts_[kPlaces] = {};
};
