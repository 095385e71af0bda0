/*
 * Works out where the game's picture goes. FitWindowToDisplay keeps the back buffer's size when it
 * fits the display and otherwise shrinks it through FitShape. CentreOnDisplay places a size on the
 * display area, and LetterboxRect uses the same FitShape to size the picture in the drawable, then
 * centres it.
 */
#include "platform/video/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// The size of source's shape that fits in the target: one side meets the target, the other is
// scaled in proportion (rounded down, at least 1).
void FitShape(uint32_t sourceWidth, uint32_t sourceHeight, int32_t targetWidth,
              int32_t targetHeight, int32_t* width, int32_t* height) {
  // Zero sides count as 1, so no division is by zero, and the 64-bit products keep the comparison
  // exact. Example: 640x480 into 1920x1080 compares 921600 with 691200, so the height limits and
  // the width is 1080*640/480 = 1440.
  const int64_t sw = std::max<uint32_t>(sourceWidth, 1);
  const int64_t sh = std::max<uint32_t>(sourceHeight, 1);
  const int64_t tw = std::max(targetWidth, 1);
  const int64_t th = std::max(targetHeight, 1);
  // Width-limited when tw / sw <= th / sh.
  if (tw * sh <= th * sw) {
    *width = static_cast<int32_t>(tw);
    *height = static_cast<int32_t>(std::max<int64_t>(tw * sh / sw, 1));
  } else {
    *height = static_cast<int32_t>(th);
    *width = static_cast<int32_t>(std::max<int64_t>(th * sw / sh, 1));
  }
}

}  // namespace

PixelRect FitWindowToDisplay(uint32_t backWidth, uint32_t backHeight, const PixelRect& display) {
  const int32_t width = static_cast<int32_t>(std::max<uint32_t>(backWidth, 1));
  const int32_t height = static_cast<int32_t>(std::max<uint32_t>(backHeight, 1));
  // A display without a positive size is taken as unknown, and the back buffer keeps its own size.
  if (display.width <= 0 || display.height <= 0 ||
      (width <= display.width && height <= display.height)) {
    return PixelRect{0, 0, width, height};
  }
  PixelRect fitted{0, 0, 0, 0};
  FitShape(backWidth, backHeight, display.width, display.height, &fitted.width, &fitted.height);
  return fitted;
}

PixelRect CentreOnDisplay(int32_t width, int32_t height, const PixelRect& display) {
  return PixelRect{display.x + (display.width - width) / 2,
                   display.y + (display.height - height) / 2, width, height};
}

PixelRect LetterboxRect(uint32_t sourceWidth, uint32_t sourceHeight, int32_t targetWidth,
                        int32_t targetHeight) {
  PixelRect box{0, 0, 0, 0};
  FitShape(sourceWidth, sourceHeight, targetWidth, targetHeight, &box.width, &box.height);
  // For 640x480 in 1920x1080 the box is 1440x1080 at x = (1920 - 1440) / 2 = 240, y = 0.
  box.x = (std::max(targetWidth, 1) - box.width) / 2;
  box.y = (std::max(targetHeight, 1) - box.height) / 2;
  return box;
}

}  // namespace platform
