#pragma once
// An animated number of the HUD: it moves from where it stands toward the last value set, at
// once (mode 0), linearly over a duration (mode 1) or at a constant rate (mode 2), and snaps to
// the target once it is nearer than a threshold. Float and whole-number forms; the 16.16 form
// of the battle's timer is HudFixedValue.
#include <cstdint>

constexpr int32_t kHudValueJump = 0;
constexpr int32_t kHudValueLinear = 1;
constexpr int32_t kHudValueRate = 2;

template <typename T>
struct HudValue {
  T current = 0, from = 0, target = 0, maximum = 0, minimum = 0, threshold = 0;
  int32_t elapsed = 0;
  int32_t mode = kHudValueJump;
  T duration = 0;  // frames (mode 1) or rate per frame (mode 2)

  void Configure(T min, T max, T snap, int32_t how, T length) {
    minimum = min;
    maximum = max;
    threshold = snap;
    mode = how;
    duration = length;
  }
  // Sets the target: from the current value, clamped into [minimum, maximum].
  void Set(T value) {
    if (value == target) return;
    from = current;
    target = value < minimum ? minimum : value > maximum ? maximum : value;
    elapsed = 0;
  }
  // Stands at the value at once.
  void Jump(T value) {
    Set(value);
    current = from = target;
    elapsed = 0;
  }
  void Advance() {
    if (current == target) return;
    if (elapsed < 0xFFFF) ++elapsed;
    if (mode == kHudValueLinear && duration > 0) {
      const int32_t n = elapsed < static_cast<int32_t>(duration) ? elapsed : static_cast<int32_t>(duration);
      current = static_cast<T>(from + (target - from) * static_cast<T>(n) / duration);
    } else if (mode == kHudValueRate) {
      const T step = static_cast<T>(duration * static_cast<T>(elapsed));
      if (target > from) current = from + step > target ? target : from + step;
      else current = from - step < target ? target : from - step;
    } else {
      current = target;
    }
    const T gap = target > current ? target - current : current - target;
    if (gap < threshold) current = target;
  }
};

using HudFloatValue = HudValue<float>;
using HudIntValue = HudValue<int32_t>;

// The 16.16 form: products through 64 bits.
struct HudFixedValue {
  int32_t current = 0, from = 0, target = 0, maximum = 0x7FFFFFFF, minimum = 0, threshold = 0;
  int32_t elapsed = 0;
  int32_t mode = kHudValueJump;
  int32_t duration = 0;

  void Set(int32_t value);
  void Advance();
};
