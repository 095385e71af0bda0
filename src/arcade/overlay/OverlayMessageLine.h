#pragma once
// A one-line message in the middle of the screen (the LAN match session's connection notices):
// the text is rendered into a texture only when it changes.
#include <cstdint>

class RenderCore;
class TextTexture;

class OverlayMessageLine {
 public:
  static constexpr int32_t kMaxCharacters = 127;

  OverlayMessageLine() = default;
  ~OverlayMessageLine();
  OverlayMessageLine(const OverlayMessageLine&) = delete;
  OverlayMessageLine& operator=(const OverlayMessageLine&) = delete;

  // A text that differs from the current one (at most 127 characters kept) marks the line
  // changed; null clears a non-empty line; anything else changes nothing.
  void SetText(const char16_t* text);
  // Renders a changed text (nothing for an empty one) and clears the mark.
  void Update();
  // Centred on the screen over a dark box, in magenta.
  void Draw(RenderCore& core, float screenWidth, float screenHeight);
  void Release();

  const char16_t* GetText() const { return text_; }
  bool IsChanged() const { return changed_ != 0; }
  const TextTexture* GetTexture() const { return texture_; }
  // How many times a text was rendered (tests).
  int32_t RenderCount() const { return renders_; }

 private:
  TextTexture* texture_ = nullptr;
  char16_t text_[kMaxCharacters + 1] = {};
  int32_t changed_ = 0;
  int32_t renders_ = 0;
};
