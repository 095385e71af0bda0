#pragma once
// One line of text the glyph grid cannot show (names and addresses from the network service),
// drawn with the cabinet's GDI font into a 512 x 32 texture of its own, white on black, and
// drawn additively into the arcade system's command list.
#include <cstdint>

#include "platform/text/GdiFont.h"
#include "platform/video/Device.h"

class GdiTextTexture {
 public:
  static constexpr int32_t kWidth = 512;
  static constexpr int32_t kHeight = 32;

  // The font every text is drawn with: 16 pixels, bold (12 points at 96 dots per inch). False
  // when the face is missing; texts are then made without letters.
  static bool CreateFont(platform::Device* device);
  static void ReleaseFont();

  // A new texture holding the line, or null when the texture cannot be made.
  static GdiTextTexture* Create(const char* text);
  // Releases the texture and clears the pointer.
  static void Release(GdiTextTexture** text);
  // x from the screen centre, y from the top; one quad of the text's measured size.
  static void Draw(int32_t x, int32_t y, const GdiTextTexture* text, uint32_t argb);

  const platform::TextRect& Rect() const { return rect_; }
  platform::ObjectId Texture() const { return texture_; }

 private:
  GdiTextTexture() = default;
  ~GdiTextTexture();

  platform::ObjectId texture_ = 0;
  platform::TextRect rect_ = {0, 0, 0, 0};
};
