#pragma once
// The game's callback chain run in a child process: configuring the game's heap replaces the
// process heap behind operator new, and the chain gives the arena back at shut-down, so the
// chain never runs inside the test runner itself. A child runs the body of a death test in the
// re-executing style; its checks print to stderr and count into its exit code, and everything
// they keep lives in static storage, which outlives the arena.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <source_location>
#include <string>

#include <unistd.h>

#include "arcade/jvs/JvsLink.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "framework/GameLayer.h"
#include "framework/GameMain.h"
#include "framework/PlatformLayer.h"
#include "framework/ServiceLayer.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/RecordingDirect3D.h"
#include "tools/sim/SimCabinet.h"
#include "tools/sim/SimJvsBoard.h"

namespace chain {

inline int failures = 0;

inline void Check(bool ok, const char* what,
                  std::source_location where = std::source_location::current()) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "%s:%u: check failed: %s\n", where.file_name(),
               static_cast<unsigned>(where.line()), what);
}

// The steps the layers named, with the moments the device appeared and went.
struct StepLog {
  static constexpr int kCapacity = 8192;
  const char* steps[kCapacity];
  int count = 0;
  bool hadDevice = false;
};
inline StepLog log;

inline void Add(const char* step) {
  if (log.count < StepLog::kCapacity) log.steps[log.count++] = step;
}

inline void Observe(const char* step) {
  const bool device = Application::Instance().GetDevice() != nullptr;
  if (device != log.hadDevice) Add(device ? "(device created)" : "(device released)");
  log.hadDevice = device;
  Add(step);
}

// Index of the first step named `step` at or after `from`, or -1.
inline int Find(const char* step, int from = 0) {
  for (int i = from; i < log.count; ++i) {
    if (std::strcmp(log.steps[i], step) == 0) return i;
  }
  return -1;
}

inline int Count(const char* step) {
  int count = 0;
  for (int i = 0; i < log.count; ++i) count += std::strcmp(log.steps[i], step) == 0 ? 1 : 0;
  return count;
}

// Checks that the steps from `from` on are exactly `expected`; prints both on a mismatch.
inline void CheckSteps(int from, std::initializer_list<const char*> expected,
                       std::source_location where = std::source_location::current()) {
  bool same = log.count - from == static_cast<int>(expected.size());
  int i = from;
  for (const char* step : expected) {
    if (!same) break;
    same = std::strcmp(log.steps[i++], step) == 0;
  }
  if (same) return;
  ++failures;
  std::fprintf(stderr, "%s:%u: steps differ\n  expected:", where.file_name(),
               static_cast<unsigned>(where.line()));
  for (const char* step : expected) std::fprintf(stderr, " %s,", step);
  std::fprintf(stderr, "\n  actual:  ");
  for (int k = from; k < log.count; ++k) std::fprintf(stderr, " %s,", log.steps[k]);
  std::fprintf(stderr, "\n");
}

// A game layer whose resume answer the test gives (the arcade system decides it in the game).
class TestGameLayer : public GameLayer {
 public:
  int32_t resumeAnswer = 0;
  int32_t queries = 0;
  Result lastCode = kOk;

  int32_t QueryResume(Result exitCode) override {
    GameLayer::QueryResume(exitCode);
    ++queries;
    lastCode = exitCode;
    return resumeAnswer;
  }
};

// The three layers over the recording device, with a simulated cabinet on the serial port. Lives
// in static storage of the child and is never destroyed: the child ends with _Exit.
class Run {
 public:
  // The JVS link's pauses are shortened; a null board leaves the serial port without anything
  // behind it.
  explicit Run(SimJvsBoard* board) : board_(board) {
    scratch_ = std::filesystem::temp_directory_path().string() + "/vorlax-chain-" +
               std::to_string(::getpid());
    std::filesystem::create_directories(scratch_);
    platform::Settings().headless = true;
    platform::Settings().pacing = false;
    platform::Settings().runDir = scratch_;
    platform::SetDirect3DProvider(&d3d_);
    JvsLink::SetTiming(5, 1);
    if (board_ != nullptr) board_->InstallAsSerialProvider();
    SetChainObserver(Observe);
  }

  Result Start() {
    AppParams params = MakeGameParams(&platform_);
    return Application::Instance().Initialize(&params);
  }

  // One pass of the game main's loop; true when the pump reported quit. The device's log keeps
  // only the calls of this pass, so long waits do not grow it without bound (and run out of the
  // heap's handles) however fast the frames go.
  bool Pass() {
    if (platform::RecordingDevice* device = d3d_.LastDevice()) device->ClearLog();
    Application& app = Application::Instance();
    if (app.PumpMessages()) return true;
    app.Frame();
    return false;
  }

  // Passes until `condition` holds, at most `passes` of them. Each pass first lets the bus end
  // the exchange the last one asked for, as the launcher does for the simulated cabinet, so that
  // every pass exchanges once with the board whatever the machine's speed: a switch or a coin on
  // the board reaches the game in a number of passes, not of milliseconds. Each pass also lasts
  // at least 2 ms, so that a bound in passes stands for a time as well for what other threads
  // do meanwhile (the loader, the sound output, a LAN search that waits frames and their time).
  template <typename Condition>
  bool PassUntil(Condition condition, int passes = 400) {
    for (int i = 0; i < passes; ++i) {
      if (condition()) return true;
      SimCabinet::FinishExchange();
      Pass();
      ::usleep(2000);
    }
    return condition();
  }

  void Finish() {
    Application::Instance().Finalize();
    SetChainObserver(nullptr);
  }

  // Ends the child with the number of failed checks.
  [[noreturn]] void Exit() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
    std::fflush(stderr);
    std::_Exit(failures);
  }

  TestGameLayer& Game() { return game_; }
  platform::RecordingDirect3D& Direct3D() { return d3d_; }

 private:
  SimJvsBoard* board_;
  std::string scratch_;
  platform::RecordingDirect3D d3d_;
  TestGameLayer game_;
  ServiceLayer service_{&game_};
  PlatformLayer platform_{&service_};
};

}  // namespace chain
