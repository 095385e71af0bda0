#include "net/lan/LanStallKeepAlive.h"

namespace {

constexpr uint32_t kWatchEveryMs = 250;
constexpr uint8_t kKeepAlivePacket[2] = {0, 0};  // channel 0, no payload

}  // namespace

int32_t LanStreamLine::StartKeepAlive() {
  owed = static_cast<int32_t>(sizeof(kKeepAlivePacket));
  return WriteOwed();
}

int32_t LanStreamLine::WriteOwed() {
  while (owed > 0) {
    const int32_t done = static_cast<int32_t>(sizeof(kKeepAlivePacket)) - owed;
    const int32_t n = platform::SendSocket(handle, kKeepAlivePacket + done, owed);
    if (n == platform::kSocketError) return platform::kSocketError;
    if (n <= 0) return 0;
    owed -= n;
  }
  return 1;
}

void LanStallKeepAlive::Start() {
  if (running_) return;
  Beat();
  stop_.Reset();
  running_ = thread_.Start(&LanStallKeepAlive::Run, this);
}

void LanStallKeepAlive::Stop() {
  if (!running_) return;
  stop_.Set();
  thread_.Wait();
  running_ = false;
}

void LanStallKeepAlive::Beat() { lastBeatMs_.store(clock_(), std::memory_order_release); }

void LanStallKeepAlive::Watch() {
  const int64_t now = clock_();
  const int64_t still = now - lastBeatMs_.load(std::memory_order_acquire);
  FinishOwed();
  if (still >= kStallMs && still < kHungMs) KeepLinesAlive(now);
}

// A keep-alive the stream took in part is finished at every look, stalled or not, so that the
// other cabinet is not left with half a header while this one sends nothing.
void LanStallKeepAlive::FinishOwed() {
  for (LanStreamLine& line : lines_) {
    platform::ScopedLock hold(line.Lock());
    if (line.handle != platform::kInvalidSocket && line.owed > 0) line.WriteOwed();
  }
}

uint32_t LanStallKeepAlive::Run(void* self) {
  auto* watcher = static_cast<LanStallKeepAlive*>(self);
  while (!watcher->stop_.Wait(kWatchEveryMs)) watcher->Watch();
  return 0;
}

void LanStallKeepAlive::KeepLinesAlive(int64_t now) {
  for (LanStreamLine& line : lines_) {
    platform::ScopedLock hold(line.Lock());
    if (line.handle == platform::kInvalidSocket || line.insidePacket || line.owed > 0) continue;
    if (now - line.lastWriteMs < kEveryMs) continue;
    // A stream that failed is left to the main thread, whose own send finds it so.
    if (line.StartKeepAlive() == platform::kSocketError) line.insidePacket = true;
    line.lastWriteMs = now;
  }
}
