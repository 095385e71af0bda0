#include "net/lan/LanStallKeepAlive.h"

namespace {

constexpr uint32_t kWatchEveryMs = 250;
constexpr uint8_t kKeepAlivePacket[2] = {0, 0};  // channel 0, no payload

// Both bytes of the packet, or nothing usable: a stream that took one byte gets the other
// before anything else may follow.
bool WriteKeepAlive(platform::SocketHandle handle) {
  int32_t sent = 0;
  for (int32_t tries = 0; sent < 2 && tries < 100; ++tries) {
    const int32_t n = platform::SendSocket(handle, kKeepAlivePacket + sent, 2 - sent);
    if (n == platform::kSocketError) return false;
    if (n > 0) sent += n;
    if (sent < 2) platform::Sleep(1);
  }
  return sent == 2;
}

}  // namespace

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
  if (still >= kStallMs && still < kHungMs) KeepLinesAlive(now);
}

uint32_t LanStallKeepAlive::Run(void* self) {
  auto* watcher = static_cast<LanStallKeepAlive*>(self);
  while (!watcher->stop_.Wait(kWatchEveryMs)) watcher->Watch();
  return 0;
}

void LanStallKeepAlive::KeepLinesAlive(int64_t now) {
  for (LanStreamLine& line : lines_) {
    platform::ScopedLock hold(line.Lock());
    if (line.handle == platform::kInvalidSocket || line.insidePacket) continue;
    if (now - line.lastWriteMs < kEveryMs) continue;
    if (!WriteKeepAlive(line.handle)) line.insidePacket = true;  // leave a broken stream alone
    line.lastWriteMs = now;
  }
}
