#pragma once
// Keeps the cabinet's streams alive while its main thread stands still. A frame that loads for
// several seconds sends nothing, and a peer that hears nothing for 8 s closes the link; so while
// no NetworkSystem::Poll has run for a second, a watcher thread writes the empty keep-alive
// packet on every connected stream, once a second. It writes only between whole packets: each
// stream's sends run under the stream's own lock, and a batch the stream took only in part marks
// the stream as standing inside a packet until its tail has gone. A keep-alive the stream took
// only in part is owed in turn: its other byte goes before anything else, from the watcher's next
// look or the main thread's next send, whichever comes first. A main thread silent for half a
// minute is taken for hung, and the watcher lets its peers time out as usual.
#include <atomic>
#include <cstdint>

#include "platform/system/Clock.h"
#include "platform/system/CriticalSection.h"
#include "platform/system/Event.h"
#include "platform/system/Socket.h"
#include "platform/system/Thread.h"

// One stream the watcher may write to.
class LanStreamLine {
 public:
  platform::CriticalSection& Lock() { return lock_; }
  // Under the lock: the connected stream's handle (invalid while not connected), and whether
  // the stream stands inside a packet.
  platform::SocketHandle handle = platform::kInvalidSocket;
  bool insidePacket = false;
  int64_t lastWriteMs = 0;
  int32_t owed = 0;  // bytes of a keep-alive still to write, 0 to 2

  // Under the lock: starts a keep-alive, then writes what is owed of it without waiting. 1 when
  // nothing is owed any more, 0 when some stays owed (the stream took no more for now),
  // platform::kSocketError when the stream failed.
  int32_t StartKeepAlive();
  int32_t WriteOwed();

 private:
  platform::CriticalSection lock_;
};

class LanStallKeepAlive {
 public:
  static constexpr int32_t kLineCount = 8;
  static constexpr int64_t kStallMs = 1000;   // no poll for this long: the main thread stalls
  static constexpr int64_t kEveryMs = 1000;   // a keep-alive per stream this often meanwhile
  static constexpr int64_t kHungMs = 30000;   // a stall this long is a hang: the peers may go

  // Milliseconds of a monotonic clock.
  using Clock = int64_t (*)();

  LanStallKeepAlive() = default;
  ~LanStallKeepAlive() { Stop(); }
  LanStallKeepAlive(const LanStallKeepAlive&) = delete;
  LanStallKeepAlive& operator=(const LanStallKeepAlive&) = delete;

  void Start();
  void Stop();
  // The main thread polled the network now.
  void Beat();
  // One look of the watcher, which its thread takes four times a second: writes the keep-alive
  // where the main thread stalls and a line is due.
  void Watch();
  LanStreamLine* Line(int32_t index) { return &lines_[index]; }
  // The clock of Beat and Watch: the machine's own (how long the program really stood still)
  // unless a test sets another; set it before Start.
  void SetClock(Clock clock) { clock_ = clock; }

 private:
  static uint32_t Run(void* self);
  void FinishOwed();
  void KeepLinesAlive(int64_t now);

  Clock clock_ = &platform::SteadyMilliseconds;
  LanStreamLine lines_[kLineCount];
  std::atomic<int64_t> lastBeatMs_{0};
  platform::Event stop_{platform::Event::Mode::kManual, false};
  platform::Thread thread_;
  bool running_ = false;
};
