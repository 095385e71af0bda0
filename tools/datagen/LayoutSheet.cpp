/*
 * Holds the two free helpers the layout sheets use outside the class: one gathers a text style
 * from its settings, the other copies an image into a canvas of fixed size.
 */
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

TextStyle Style(int size, uint32_t top, uint32_t bottom, int outline) {
  TextStyle style;
  style.pixelSize = size;
  style.top = top;
  style.bottom = bottom;
  style.outline = outline;
  return style;
}

Image Fit(const Image& image, int width, int height, Align align) {
  Image out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  // An image larger than the canvas gets a negative offset and is cropped: height 50 in a canvas
  // of 40 gives top -5, and the bounds check drops the rows outside.
  const int top = (height - image.height) / 2;
  const int left = align == kAlignRight ? width - image.width : align == kAlignCentre ? (width - image.width) / 2 : 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int ty = top + y, tx = left + x;
      if (ty < 0 || ty >= height || tx < 0 || tx >= width) continue;
      out.pixels[static_cast<size_t>(ty) * width + tx] = image.pixels[static_cast<size_t>(y) * image.width + x];
    }
  }
  return out;
}


}  // namespace datagen
