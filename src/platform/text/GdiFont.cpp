/*
 * Measures and draws single UTF-8 lines with FreeType. Create loads a library and a face and
 * stores the ascender and line height in whole pixels; Measure and Draw both walk the text with
 * NextCodePoint, load each glyph, embolden it when asked and move a pen by its advance, so both
 * give the same width. Draw paints the target black first, then lays each glyph's coverage over it
 * as gray. Create calls Release first, so a failed Create leaves the font uncreated.
 */
#include "platform/text/GdiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "platform/system/HostPath.h"

namespace platform {

namespace {

// The next code point of a UTF-8 text; a broken sequence gives U+FFFD and moves one byte.
uint32_t NextCodePoint(const unsigned char** text) {
  const unsigned char* p = *text;
  uint32_t code = *p++;
  int extra = 0;
  // Worked example: "€" is E2 82 AC; E2 gives 0x02 and two more bytes, then 0x02 << 6 | 0x02 =
  // 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
  if (code >= 0xF0 && code < 0xF8) {
    code &= 0x07;
    extra = 3;
  } else if (code >= 0xE0) {
    code &= 0x0F;
    extra = 2;
  } else if (code >= 0xC0) {
    code &= 0x1F;
    extra = 1;
  } else if (code >= 0x80) {
    *text = p;
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    // A missing continuation byte, the text's terminating null included, gives U+FFFD and moves
    // past the lead byte only, so reading never runs past the end.
    if ((*p & 0xC0) != 0x80) {
      *text = *text + 1;
      return 0xFFFD;
    }
    code = code << 6 | (*p++ & 0x3F);
  }
  *text = p;
  return code;
}

}  // namespace

GdiFont::~GdiFont() { Release(); }

bool GdiFont::Create(int32_t pixelHeight, bool bold, const char* facePath) {
  Release();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  const std::string path = facePath != nullptr && facePath[0] != '\0' ? facePath
                                                                      : Paths().systemFont;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return false;
  }
  library_ = library;
  face_ = face;
  bold_ = bold;
  // Metrics are 26.6 fixed point; the shift drops the fraction, e.g. 1024 becomes 16 pixels. The
  // descender is negative, so subtracting it adds the depth below the baseline.
  ascender_ = static_cast<int32_t>(face->size->metrics.ascender >> 6);
  lineHeight_ = static_cast<int32_t>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
  return true;
}

void GdiFont::Release() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
  face_ = nullptr;
  library_ = nullptr;
}

TextRect GdiFont::Measure(const char* utf8) {
  TextRect rect = {0, 0, 0, 0};
  if (face_ == nullptr || utf8 == nullptr || utf8[0] == '\0') return rect;
  FT_Face face = static_cast<FT_Face>(face_);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  int32_t pen = 0;
  while (*p != 0) {
    const uint32_t code = NextCodePoint(&p);
    // A character the face cannot load adds no width.
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
    // Emboldening changes the advance, so it comes before the advance is read, in Measure as in
    // Draw.
    if (bold_) FT_GlyphSlot_Embolden(face->glyph);
    pen += static_cast<int32_t>(face->glyph->advance.x >> 6);
  }
  rect.right = pen;
  rect.bottom = lineHeight_;
  return rect;
}

void GdiFont::Draw(const char* utf8, uint32_t* pixels, int32_t pitch, int32_t width,
                   int32_t height) {
  if (pixels == nullptr) return;
  for (int32_t y = 0; y < height; ++y) {
    // The whole box turns opaque black before the early return, so a null text still gives a black
    // box.
    for (int32_t x = 0; x < width; ++x) pixels[y * pitch + x] = 0xFF000000u;
  }
  if (face_ == nullptr || utf8 == nullptr) return;
  FT_Face face = static_cast<FT_Face>(face_);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  int32_t pen = 0;
  while (*p != 0) {
    const uint32_t code = NextCodePoint(&p);
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
    if (bold_) FT_GlyphSlot_Embolden(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (uint32_t row = 0; row < g->bitmap.rows; ++row) {
      for (uint32_t col = 0; col < g->bitmap.width; ++col) {
        const int32_t x = pen + g->bitmap_left + static_cast<int32_t>(col);
        // The baseline lies ascender_ rows below row 0, and bitmap_top is how far the bitmap's top
        // row rises above it.
        const int32_t y = ascender_ - g->bitmap_top + static_cast<int32_t>(row);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const uint32_t c = g->bitmap.buffer[row * g->bitmap.pitch + col];
        uint32_t& out = pixels[y * pitch + x];
        // The blue byte holds the gray already there; keeping the larger value lets overlapping
        // glyph edges never darken each other.
        const uint32_t old = out & 0xFF;
        const uint32_t v = c > old ? c : old;
        out = 0xFF000000u | v << 16 | v << 8 | v;
      }
    }
    pen += static_cast<int32_t>(g->advance.x >> 6);
  }
}

}  // namespace platform
