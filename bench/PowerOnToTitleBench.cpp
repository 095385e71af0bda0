// Power-on to the first frame of the title screen: the boot (board check, the LAN master's
// search of its group), the two notices, the two logos and the opening, run by the whole program
// on the simulated cabinet with pacing off. Counted in frames (the screens' own waits are
// 1 + 1 + 2 frames of boot steps, the master's 630-frame search window, 300 boot frames, 240 for
// each notice, 160 for each logo, about 20 for the opening, and a few frames of loading between
// screens) and in wall time.
//
// The game configures its heap behind operator new, so it runs in a child process that reports
// the frame count and the nanoseconds taken.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "arcade/jvs/JvsLink.h"
#include "framework/Application.h"
#include "framework/GameApp.h"
#include "framework/GameLayer.h"
#include "framework/GameMain.h"
#include "framework/PlatformLayer.h"
#include "framework/ServiceLayer.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/RecordingDirect3D.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "tools/sim/SimCabinet.h"

namespace {

constexpr int64_t kFrameLimit = 6000;

bool TitleRunning() {
  SceneManager* manager = GameApp::Instance().GetSceneManager();
  if (manager == nullptr) return false;
  const SceneSlot* slot = manager->GetSlot(manager->GetCurrent());
  return slot != nullptr && slot->id == kSceneTitle && slot->state == kSceneStateRunning;
}

struct Answer {
  int64_t frames;
  int64_t nanoseconds;
};

[[noreturn]] void RunToTitle(int answers) {
  const std::string runDir =
      std::filesystem::temp_directory_path().string() + "/vorlax-title-" + std::to_string(getpid());
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::Settings().lanPort = 40000 + getpid() % 20000;
  platform::Paths().dataRoot = platform::ExecutableDirectory() + "/game";
  platform::SetDirect3DProvider(new platform::RecordingDirect3D);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();
  auto* game = new GameLayer;
  auto* services = new ServiceLayer(game);
  auto* platformLayer = new PlatformLayer(services);
  platformLayer->SetBeforePoll(SimCabinet::UpdatePanel);
  const AppParams params = MakeGameParams(platformLayer);
  Application& app = Application::Instance();
  Answer answer{-1, -1};
  const auto start = std::chrono::steady_clock::now();
  if (app.Initialize(&params) == kOk) {
    for (int64_t frame = 1; frame <= kFrameLimit; ++frame) {
      if (app.PumpMessages()) break;
      app.Frame();
      if (TitleRunning()) {
        answer.frames = frame;
        break;
      }
    }
  }
  answer.nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  (void)!write(answers, &answer, sizeof answer);
  std::filesystem::remove_all(runDir);
  std::_Exit(0);
}

void BM_PowerOnToTitle(benchmark::State& state) {
  for (auto _ : state) {
    int answers[2];
    if (pipe(answers) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(answers[0]);
      RunToTitle(answers[1]);
    }
    close(answers[1]);
    Answer answer{-1, -1};
    const bool read = ::read(answers[0], &answer, sizeof answer) == sizeof answer;
    close(answers[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || answer.frames < 0) {
      state.SkipWithError("the title was not reached");
      return;
    }
    state.SetIterationTime(static_cast<double>(answer.nanoseconds) * 1e-9);
    state.counters["frames"] = static_cast<double>(answer.frames);
    state.counters["frames_as_seconds"] = static_cast<double>(answer.frames) / 60.0;
  }
}
BENCHMARK(BM_PowerOnToTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
