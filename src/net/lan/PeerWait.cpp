#include "net/lan/PeerWait.h"

#include <limits>

#include "platform/system/Clock.h"

void PeerWait::Start(int32_t frames) {
  limit_ = frames;
  counted_ = 0;
  startedAt_ = platform::QueryPerformanceCounter();
}

// The time is compared in whole counter ticks, so that a cabinet at exactly 60 frames a second
// is not held a frame longer by a rounding.
bool PeerWait::CountFrame() {
  if (counted_ < std::numeric_limits<int32_t>::max()) ++counted_;
  if (counted_ < limit_) return false;
  const int64_t waited = platform::QueryPerformanceCounter() - startedAt_;
  return waited * kFramesPerSecond >= int64_t{limit_} * platform::QueryPerformanceFrequency();
}
