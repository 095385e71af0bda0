#pragma once
// A cabinet of the LAN tests, run as its own process: a forked child pins its loopback address,
// broadcast target and port, starts the transport and the match session with a task list of its
// own, and steps frames (every 2 ms, so the frame-counted waits of the roles pass quickly). The
// child's exit code is its verdict; what it must hand back goes into files of a scratch folder.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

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

// The least wall time a frame of a wait stands for (a frame itself sleeps 2 ms).
constexpr int kWaitMsPerFrame = 8;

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

  // One frame: receive, the session's tasks, then what the frame queued goes out.
  void Frame() {
    NetworkSystem::Instance().Poll();
    update_->Run();
    NetworkSystem::Instance().Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // The budget is counted in frames, but on a busy machine the other cabinet's process may run
  // far fewer frames in the same time: the wait also lasts at least kWaitMsPerFrame per frame.
  bool RunUntil(const std::function<bool()>& done, int frames) {
    const auto floor =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(frames * kWaitMsPerFrame);
    for (int i = 0; i < frames || std::chrono::steady_clock::now() < floor; ++i) {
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

// Runs body in a child process; the child exits with body's result, and dies with the test.
inline pid_t Spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::_Exit(body());
  }
  return pid;
}

// The child's exit code, or -1 when it did not end within the time (it is then killed).
inline int Join(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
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
