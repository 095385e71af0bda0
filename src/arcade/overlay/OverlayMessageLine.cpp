/*
 * Keeps a copy of the message and a changed mark, so Update remakes the texture only after SetText
 * stored a different text. Draw just centres the last texture over a box, so SetText and Update
 * can run every frame without rendering again.
 */
#include "arcade/overlay/OverlayMessageLine.h"

#include "arcade/overlay/OverlayText.h"

namespace {

constexpr uint32_t kMessageColour = 0xFFFF00FFu;

// Compares at most limit units. Strings that agree on their first limit units count as the same,
// which matches a stored text that was cut to that length.
bool SameText(const char16_t* a, const char16_t* b, int32_t limit) {
  for (int32_t i = 0; i < limit; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == u'\0') return true;
  }
  return true;  // equal once cut to the kept length
}

}  // namespace

OverlayMessageLine::~OverlayMessageLine() { Release(); }

void OverlayMessageLine::SetText(const char16_t* text) {
  if (text == nullptr) {
    if (text_[0] != u'\0') {
      text_[0] = u'\0';
      changed_ = 1;
    }
    return;
  }
  if (SameText(text_, text, kMaxCharacters)) return;
  int32_t n = 0;
  for (; n < kMaxCharacters && text[n] != u'\0'; ++n) text_[n] = text[n];
  text_[n] = u'\0';
  changed_ = 1;
}

void OverlayMessageLine::Update() {
  if (changed_ == 0) return;
  // The old texture is released before the new one is made, and an empty text leaves none, so Draw
  // then shows nothing.
  ReleaseOverlayText(&texture_);
  if (text_[0] != u'\0') {
    texture_ = RenderOverlayText(text_);
    ++renders_;
  }
  changed_ = 0;
}

void OverlayMessageLine::Draw(RenderCore& core, float screenWidth, float screenHeight) {
  // Nothing is drawn before the first Update of a non-empty text.
  if (texture_ == nullptr) return;
  float width = 0.0f, height = 0.0f;
  OverlayTextSize(texture_, &width, &height);
  const float left = (screenWidth - width) * 0.5f;
  const float top = (screenHeight - height) * 0.5f;
  DrawOverlayBox(core, left, top, left + width, top + height);
  DrawOverlayText(core, texture_, left, top, kMessageColour);
}

void OverlayMessageLine::Release() { ReleaseOverlayText(&texture_); }
