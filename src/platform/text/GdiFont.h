#pragma once
// The stand-in for the one GDI font the cabinet draws single lines of text with (a 12-point bold
// Gothic face at 96 dots per inch: 16 pixels): FreeType over the system font file. A line is
// measured as its bounding rectangle and drawn white on black into 32-bit pixels.
#include <cstdint>

namespace platform {

struct TextRect {
  int32_t left, top, right, bottom;
};

class GdiFont {
 public:
  GdiFont() = default;
  ~GdiFont();
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  // The face of the path (empty: the configured system font) at the pixel height; bold thickens
  // the strokes. False when the font engine or the face cannot be had.
  bool Create(int32_t pixelHeight, bool bold, const char* facePath = nullptr);
  void Release();
  bool IsCreated() const { return face_ != nullptr; }

  // The rectangle a UTF-8 line takes from (0, 0); an empty rectangle for an empty text.
  TextRect Measure(const char* utf8);
  // Draws the line at (0, 0) into pixels (pitch in pixels): background black, text white,
  // opaque; pixels outside width x height are left out.
  void Draw(const char* utf8, uint32_t* pixels, int32_t pitch, int32_t width, int32_t height);

 private:
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  bool bold_ = false;
  int32_t ascender_ = 0;
  int32_t lineHeight_ = 0;
};

}  // namespace platform
