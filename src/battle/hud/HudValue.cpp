/*
 * Moves the 16.16 animated number one frame toward its target: at once in mode 0, linearly over
 * duration frames in mode 1, or by duration per frame in mode 2, with the products taken in 64
 * bits so large 16.16 values do not wrap.
 */
#include "battle/hud/HudValue.h"

void HudFixedValue::Set(int32_t value) {
  if (value == target) return;
  from = current;
  target = value < minimum ? minimum : value > maximum ? maximum : value;
  elapsed = 0;
}

void HudFixedValue::Advance() {
  if (current == target) return;
  if (elapsed < 0xFFFF) ++elapsed;
  if (mode == 1 && duration > 0) {
    const int32_t n = elapsed < duration ? elapsed : duration;
    const int64_t scaled = ((static_cast<int64_t>(target) - from) * (int64_t{n} << 16)) >> 16;
    current = static_cast<int32_t>(from + (scaled << 16 >> 16) / duration);
  } else if (mode == 2) {
    // Elapsed frames times the rate, never past the target: a rate of 0x8000 over 3 frames gives
    // 0x18000 from the start.
    const int64_t step = (static_cast<int64_t>(duration) * (int64_t{elapsed} << 16)) >> 16;
    const int64_t next = target > from ? int64_t{from} + step : int64_t{from} - step;
    current = target > from ? (next > target ? target : static_cast<int32_t>(next))
                            : (next < target ? target : static_cast<int32_t>(next));
  } else {
    current = target;
  }
  const int64_t gap = static_cast<int64_t>(target) - current;
  // Snaps once the remaining gap is under threshold, so the slow end of a fade cannot linger.
  if ((gap < 0 ? -gap : gap) < threshold) current = target;
}
