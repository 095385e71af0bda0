#pragma once
// Where the game's picture goes on the desktop: a window at the back buffer's size, scaled down
// (keeping its shape) when the display is smaller and centred on it, and the picture drawn into
// the window's drawable as a letterbox, the largest centred rectangle of the back buffer's shape.
#include <cstdint>

namespace platform {

struct PixelRect {
  int32_t x, y, width, height;
};

// The window size for a back buffer on a display area: the back buffer's own size when it fits,
// else the largest size of the same shape that does. Sides never fall below 1.
PixelRect FitWindowToDisplay(uint32_t backWidth, uint32_t backHeight, const PixelRect& display);
// The window of `width` x `height` centred on the display area (top-left corner).
PixelRect CentreOnDisplay(int32_t width, int32_t height, const PixelRect& display);
// The largest rectangle of the source's shape centred in a target of the given size.
PixelRect LetterboxRect(uint32_t sourceWidth, uint32_t sourceHeight, int32_t targetWidth,
                        int32_t targetHeight);

}  // namespace platform
