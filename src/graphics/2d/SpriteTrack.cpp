#include <cstring>

#include "core/Fixed.h"

#include "graphics/2d/Sprite.h"

namespace {

constexpr int32_t kMaxEndCount = 0x7FFFFFFE;

}  // namespace

void SpriteTrack::Advance(int32_t step) {
  // Frames set from data may lie anywhere in the range: the step wraps as the processor's does.
  frame = FixedAddWrap(frame, static_cast<int32_t>((static_cast<int64_t>(speed) * step) >> 16));
}

void SpriteTrack::LoopOrClamp() {
  // A track without length cannot loop: it stands at frame 0 and counts as ended.
  if (length <= 0) {
    frame = 0;
    endCount = 1;
    return;
  }
  if (frame >= length) {
    if (loop) {
      frame %= length;
      if (endCount < kMaxEndCount) ++endCount;
    } else {
      frame = length;
      endCount = 1;
    }
  } else if (frame < 0) {
    if (loop) {
      frame = static_cast<int32_t>(frame + (1 - int64_t{frame} / length) * int64_t{length});
      if (endCount > 0) --endCount;
    } else {
      frame = 0;
      endCount = 0;
    }
  }
}

EmsKey SpriteTrack::Key(int32_t i) const {
  EmsKey key;
  std::memcpy(&key, keys + 4 * i, sizeof key);
  return key;
}

// A negative index that is a whole number of key counts below 0 wraps to 0, not to the count.
int32_t SpriteTrack::Wrap(int32_t i) const {
  const int32_t r = i % keyCount;
  return r < 0 ? r + keyCount : r;
}

const uint8_t* SpriteTrack::Value(int32_t i) const { return values + kEmsValueSize * Wrap(i); }

void SpriteTrack::SearchKey() {
  const int32_t f = frame >> 16;
  if (index < 0) index = 0;
  if (index > keyCount - 1) index = keyCount - 1;
  for (;;) {
    if (Key(index).frame > f) {
      if (index <= 0) break;
      --index;
    } else if (index + 1 >= keyCount || Key(index + 1).frame > f) {
      break;
    } else {
      ++index;
    }
  }
}

float SpriteTrack::Fraction() const {
  const int32_t j = Wrap(index + 1);
  const int64_t start = int64_t{Key(index).frame} * 65536;
  const int64_t end = j > index ? int64_t{Key(j).frame} * 65536 : length;
  if (end <= start) return 0.0f;
  return static_cast<float>(frame - start) / static_cast<float>(end - start);
}
