/*
 * Renders each digit and the two notice texts once into overlay textures. Each frame it picks the
 * places for the closing state and draws them side by side as one line over a single box. The line
 * is centred horizontally, with its middle kLineAboveBottom pixels above the bottom edge.
 * Initialize must run before Draw: until then every place is null, measures zero wide, and Draw
 * returns before drawing anything.
 */
#include "arcade/overlay/NesysCardNotice.h"

#include "arcade/ArcadeMode.h"
#include "arcade/overlay/OverlayText.h"

namespace {

constexpr uint32_t kNoticeColour = 0xFF00FFFFu;
constexpr float kLineAboveBottom = 72.0f;

constexpr char16_t kEmptyText[] = u"";
constexpr char16_t kCountdownText[] = u"分後にNESYSカードはご利用いただけなくなります。";
constexpr char16_t kUnavailableText[] = u"現在NESYSカードはご利用いただけません。";

}  // namespace

NesysCardNotice::~NesysCardNotice() { Release(); }

void NesysCardNotice::Initialize() {
  Release();
  for (int32_t digit = 0; digit < 10; ++digit) {
    // Places 0 to 9 hold the digit of their own index, so Pieces can store a digit value directly
    // as its place.
    const char16_t text[2] = {static_cast<char16_t>(u'0' + digit), u'\0'};
    texts_[digit] = RenderOverlayText(text);
  }
  texts_[kEmptyPlace] = RenderOverlayText(kEmptyText);
  texts_[kCountdownPlace] = RenderOverlayText(kCountdownText);
  texts_[kUnavailablePlace] = RenderOverlayText(kUnavailableText);
}

void NesysCardNotice::Release() {
  for (TextTexture*& text : texts_) ReleaseOverlayText(&text);
}

const TextTexture* NesysCardNotice::Texture(int32_t place) const {
  return place >= 0 && place < kPlaces ? texts_[place] : nullptr;
}

int32_t NesysCardNotice::Pieces(int32_t closingState, int32_t minutes, int32_t places[4]) {
  if (closingState == kClosingClosed) {
    places[0] = kUnavailablePlace;
    return 1;
  }
  if (closingState != kClosingCountdown) return 0;
  // The minutes are shown with at most two digits.
  const int32_t shown = minutes < 0 ? 0 : minutes % 100;
  int32_t count = 0;
  places[count++] = kEmptyPlace;
  // For 7 minutes the places are empty, 7, count-down (three pieces). For 125 minutes shown is 25,
  // giving empty, 2, 5, count-down, which fills all four slots.
  if (shown >= 10) places[count++] = shown / 10;
  places[count++] = shown % 10;
  places[count++] = kCountdownPlace;
  return count;
}

void NesysCardNotice::Draw(RenderCore& core, int32_t closingState, int32_t minutes,
                           float screenWidth, float screenHeight) {
  int32_t places[4];
  const int32_t count = Pieces(closingState, minutes, places);
  if (count == 0) return;
  float total = 0.0f, height = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    float w = 0.0f, h = 0.0f;
    OverlayTextSize(texts_[places[i]], &w, &h);
    total += w;
    if (h > height) height = h;
  }
  // Every piece measured zero wide, as when no texture was rendered, so there is nothing to box or
  // draw.
  if (total <= 0.0f) return;
  float left = (screenWidth - total) * 0.5f;
  const float top = screenHeight - kLineAboveBottom - height * 0.5f;
  DrawOverlayBox(core, left, top, left + total, top + height);
  // The sizes are measured again rather than kept from the first loop, and each piece starts where
  // the previous one ended.
  for (int32_t i = 0; i < count; ++i) {
    float w = 0.0f, h = 0.0f;
    OverlayTextSize(texts_[places[i]], &w, &h);
    DrawOverlayText(core, texts_[places[i]], left, top, kNoticeColour);
    left += w;
  }
}
