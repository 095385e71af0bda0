#pragma once
// Pictures for the HUD content: text rendered from the system font face (fill gradient and
// outline), boxes and bars, packed into one texture atlas per texture pack.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // ARGB, row by row
};

struct TextStyle {
  int pixelSize = 32;
  uint32_t top = 0xFFFFFFFFu;     // fill colour at the top of the letters
  uint32_t bottom = 0xFFFFFFFFu;  // and at the bottom
  int outline = 2;                // pixels
  uint32_t outlineColor = 0xFF000000u;
};

// The text (UTF-8) in the face at the style's size; an empty image when the face is missing.
Image RenderText(const std::string& text, const TextStyle& style);
// A box with a vertical gradient and a border.
Image MakeBox(int width, int height, uint32_t top, uint32_t bottom, int border, uint32_t borderColor);
// A filled circle of a diameter with a border.
Image MakeDisc(int diameter, uint32_t fill, int border, uint32_t borderColor);

// Draws `image` over `canvas` at (left, top) with alpha blending; parts outside are cut.
void Blit(Image& canvas, const Image& image, int left, int top);
// A canvas of one colour.
Image Blank(int width, int height, uint32_t color = 0);
// The image resampled to a size (box filter when shrinking).
Image Resize(const Image& image, int width, int height);
// The image mirrored left to right.
Image Mirror(const Image& image);

struct AtlasRect {
  int x, y, width, height;
};

// Images packed row by row into one A8R8G8B8 texture of a power-of-two size.
class Atlas {
 public:
  explicit Atlas(int width = 1024) : width_(width) {}
  int Add(const Image& image);
  const AtlasRect& Rect(int region) const { return rects_[region]; }
  int Width() const { return width_; }
  int Height() const;
  // The texture pack: an "#EMB" container holding the atlas as its only DDS image.
  Bytes Pack() const;
  // The pack with further named images after the atlas (entries 1, 2, ... in order).
  Bytes Pack(const std::vector<std::pair<std::string, Image>>& extra) const;

 private:
  int width_;
  int cursorX_ = 0, cursorY_ = 0, rowHeight_ = 0;
  std::vector<AtlasRect> rects_;
  std::vector<Image> images_;
};

}  // namespace datagen
