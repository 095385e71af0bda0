#pragma once
// A cabinet of the LAN tests, run as its own process: a forked child pins its loopback address,
// broadcast target and port, starts the transport and the match session with a task list of its
// own, and steps frames. The cabinets of one test step in lockstep (see Lockstep), so a wait
// counted in one cabinet's frames spans as many frames of every other, however busy the machine.
// The child's exit code is its verdict; what it must hand back goes into files of a scratch folder.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "platform/system/LaunchSettings.h"
#include "scene/GameContext.h"

namespace lantest {

// The cabinets of one test share a board in memory that every forked cabinet sees: none starts
// frame n + 1 before each other cabinet still running has ended frame n. What a cabinet sent in a
// frame has reached the loopback before the others begin their next one, and a cabinet that the
// machine does not schedule for a while holds the others instead of falling behind them.
class Lockstep {
 public:
  static constexpr int kMaxCabinets = 4;
  // A safety net only: a cabinet that waits this long for another one gives up and says which.
  static constexpr int kGiveUpSeconds = 60;
  static constexpr int kGaveUp = 99;  // the exit code of a cabinet that gave up
  static constexpr int kOffBoardFrameMs = 8;

  // Sets the board for `count` cabinets, in the test process before it forks them.
  static void Prepare(int count) {
    Board& board = Shared();
    for (int i = 0; i < kMaxCabinets; ++i) {
      board.ended[i].store(0);
      board.running[i].store(i < count ? 1 : 0);
    }
  }

  // In a cabinet: which slot of the board it is, and that it stops stepping.
  static void Join(int slot) { slot_ = slot; }
  static void Leave() {
    if (slot_ >= 0) Shared().running[slot_].store(0);
    slot_ = -1;
  }

  // Ends the cabinet's frame and waits until every other running cabinet has ended as many.
  static void EndFrame() {
    if (slot_ < 0) {
      // Off the board (a battle cabinet paced by the other's inputs), a frame stands for a little
      // wall time instead, so that a wait counted in its frames leaves the other process time to
      // answer on a busy machine.
      std::this_thread::sleep_for(std::chrono::milliseconds(kOffBoardFrameMs));
      return;
    }
    Board& board = Shared();
    const int64_t frame = board.ended[slot_].fetch_add(1) + 1;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
    for (int other = 0; other < kMaxCabinets; ++other) {
      while (other != slot_ && board.running[other].load() != 0 && board.ended[other].load() < frame) {
        if (std::chrono::steady_clock::now() > giveUp) {
          std::fprintf(stderr, "cabinet %d waited %d s for cabinet %d to end its frame %lld\n", slot_,
                       kGiveUpSeconds, other, static_cast<long long>(frame));
          std::_Exit(kGaveUp);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
  }

  // The frames this cabinet has ended: the same count in every cabinet of the test.
  static int64_t Frame() { return slot_ < 0 ? 0 : Shared().ended[slot_].load(); }

 private:
  struct Board {
    std::atomic<int64_t> ended[kMaxCabinets];
    std::atomic<int32_t> running[kMaxCabinets];
  };
  static_assert(std::atomic<int64_t>::is_always_lock_free, "shared between processes");

  // Made once, before the first fork, so that every cabinet maps the same memory.
  static Board& Shared() {
    static Board* board = static_cast<Board*>(
        mmap(nullptr, sizeof(Board), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    return *board;
  }
  static inline int slot_ = -1;
};

struct CabinetSpec {
  const char* address;      // "127.0.0.2"
  const char* broadcast;    // "127.255.255.255"
  int port;                 // the LAN port of this test
  int32_t peerType;         // LanPeerType
  int32_t group;
  int32_t matchType;
};

class Cabinet {
 public:
  explicit Cabinet(const CabinetSpec& spec) {
    platform::Settings().lanAddress = spec.address;
    platform::Settings().lanBroadcast = spec.broadcast;
    platform::Settings().lanPort = spec.port;
    NetworkSystem::Instance().Start();
    MatchSession::Instance().Init();
    GameContext::Instance().CreateSession();
    update_ = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
    render_ = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
    params_ = MatchSessionParams{spec.group, spec.peerType, spec.matchType, update_, render_};
  }

  // The session and the role, as the boot scene starts them; false when there is no address.
  bool StartSession() {
    MatchSession::Instance().Start(params_);
    MatchRole* role = MatchSession::Instance().GetRole();
    if (role == nullptr) return false;
    role->Start();
    return true;
  }

  // One frame: receive, the session's tasks, then what the frame queued goes out; then the
  // other cabinets end the same frame.
  void Frame() {
    NetworkSystem::Instance().Poll();
    update_->Run();
    NetworkSystem::Instance().Update();
    Lockstep::EndFrame();
  }

  // At most `frames` frames until `done`.
  bool RunUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }

  MatchRole* Role() const { return MatchSession::Instance().GetRole(); }
  LanMatch* Match() const { return MatchSession::Instance().GetMatch(); }
  TaskList* UpdateList() const { return update_; }
  int32_t Members() const { return MatchSession::Instance().GetMemberCount(); }
  bool Established() const {
    return Role() != nullptr && Role()->GetState() == 0 &&
           Role()->GetResult() == kRoleEstablished;
  }

 private:
  TaskList* update_ = nullptr;
  TaskList* render_ = nullptr;
  MatchSessionParams params_{};
};

// Runs each body in a cabinet process of its own, the cabinets in lockstep; a child exits with
// its body's result and dies with the test. The process ids, in the order of the bodies.
inline std::vector<pid_t> SpawnCabinets(const std::vector<std::function<int()>>& bodies) {
  Lockstep::Prepare(static_cast<int>(bodies.size()));
  std::vector<pid_t> pids;
  for (size_t slot = 0; slot < bodies.size(); ++slot) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Lockstep::Join(static_cast<int>(slot));
      const int verdict = bodies[slot]();
      Lockstep::Leave();
      std::_Exit(verdict);
    }
    pids.push_back(pid);
  }
  return pids;
}

// The child's exit code, or -1 when it did not end within the time (a safety net: it is then
// killed, and the test's output says so).
inline int Join(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "the cabinet process %d did not end within %d s and was killed\n",
               static_cast<int>(pid), timeoutMs / 1000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A failed check in a child: the message to stderr and the step as the exit code.
inline int Fail(int step, const char* what) {
  std::fprintf(stderr, "cabinet check %d failed: %s\n", step, what);
  return step;
}

// A battle setup both players of which can be matched: characters, stage and music in range.
inline void FillMatchableSetup(int32_t character, int32_t seed) {
  GameContext& context = GameContext::Instance();
  BattleSetupBuilder& b = *context.battleSetup;
  b.SetPlayerCount(2);
  b.SetStage(3);
  b.SetMusicId(3);
  b.SetRandomSeed(seed);
  for (int p = 0; p < 2; ++p) {
    b.SetCharacterId(p, character);
    b.SetCostume(p, 0);
    b.SetColour(p, 1);
    b.SetPlayerKind(p, 0);
    b.SetPadIndex(p, 0);
    for (int g = 0; g < 10; ++g) b.SetGaugeWord(p, g, -(1 << 16));
  }
  context.localSide = 0;
}

}  // namespace lantest
