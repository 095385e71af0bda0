// Power-on to the first frame of the title screen: the boot (board check, the LAN master's
// search of its group), the two notices, the two logos and the opening movie, run by the whole
// program on the simulated cabinet with pacing off. Counted in frames (the screens' own waits are
// 1 + 1 + 2 frames of boot steps, the master's 630-frame search window, 300 boot frames, 240 for
// each notice, 160 for each logo, 20 for the opening's fade, and a few frames of loading between
// screens) and in wall time. The opening movie runs by its own clock (5 s of the first movie),
// however fast the frames go, so with pacing off it takes most of the frames and sets a floor
// under the wall time: the screens' waits at 60 frames a second plus the movie.
//
// The game configures its heap behind operator new, so it runs in a child process started anew
// (BenchChild.h) that reports the frame count, the nanoseconds taken and, when the title is not
// reached, the scene it was in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "arcade/jvs/JvsLink.h"
#include "bench/BenchChild.h"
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

// Pacing off, a frame of the movie takes well under a millisecond: the limit is in wall time.
constexpr int64_t kFrameLimit = 10000000;
constexpr int64_t kWallLimitSeconds = 120;

// The running scene's id, -1 while none runs.
int32_t RunningScene() {
  SceneManager* manager = GameApp::Instance().GetSceneManager();
  if (manager == nullptr) return -1;
  const SceneSlot* slot = manager->GetSlot(manager->GetCurrent());
  return slot != nullptr && slot->state == kSceneStateRunning ? slot->id : -1;
}

struct Answer {
  int64_t frames;
  int64_t nanoseconds;
  int32_t lastScene;
  int64_t openingFirstFrame;  // the frame the opening first ran, -1 before
  int64_t openingNanoseconds;  // from then to the title
};

int RunToTitle(int, int answers) {
  const std::string runDir =
      std::filesystem::temp_directory_path().string() + "/vorlax-title-" + std::to_string(getpid());
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::Settings().lanPort = 40000 + getpid() % 20000;
  platform::Paths().dataRoot = platform::ExecutableDirectory() + "/game";
  auto* d3d = new platform::RecordingDirect3D;
  platform::SetDirect3DProvider(d3d);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();
  auto* game = new GameLayer;
  auto* services = new ServiceLayer(game);
  auto* platformLayer = new PlatformLayer(services);
  platformLayer->SetBeforePoll(SimCabinet::UpdatePanel);
  const AppParams params = MakeGameParams(platformLayer);
  Application& app = Application::Instance();
  Answer answer{-1, -1, -1, -1, -1};
  auto openingStart = std::chrono::steady_clock::now();
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(kWallLimitSeconds);
  if (app.Initialize(&params) == kOk) {
    // The device's call log would grow with every frame until the heap runs out.
    if (d3d->LastDevice() != nullptr) d3d->LastDevice()->logCalls = false;
    for (int64_t frame = 1; frame <= kFrameLimit; ++frame) {
      if (app.PumpMessages()) break;
      app.Frame();
      answer.lastScene = RunningScene();
      if (answer.lastScene == kSceneOpening && answer.openingFirstFrame < 0) {
        answer.openingFirstFrame = frame;
        openingStart = std::chrono::steady_clock::now();
      }
      if (answer.lastScene == kSceneTitle) {
        answer.frames = frame;
        answer.openingNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now() - openingStart)
                                        .count();
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
    }
  }
  answer.nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  (void)!write(answers, &answer, sizeof answer);
  std::filesystem::remove_all(runDir);
  std::_Exit(0);
}

const bool kRoleRegistered = bench_child::RegisterRole("power-on-to-title", RunToTitle);

void BM_PowerOnToTitle(benchmark::State& state) {
  for (auto _ : state) {
    bench_child::Child child;
    if (!kRoleRegistered || !bench_child::Start("power-on-to-title", &child)) {
      state.SkipWithError("the game's process did not start");
      return;
    }
    Answer answer{-1, -1, -1, -1, -1};
    const bool read = bench_child::ReadAll(child.answers, &answer, sizeof answer);
    bench_child::Finish(&child);
    if (!read || answer.frames < 0) {
      const std::string error = "the title was not reached; last running scene " +
                                std::to_string(answer.lastScene);
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(static_cast<double>(answer.nanoseconds) * 1e-9);
    state.counters["frames"] = static_cast<double>(answer.frames);
    // Before the opening every wait is counted in frames; the opening runs by the movie's clock.
    state.counters["frames_before_opening"] = static_cast<double>(answer.openingFirstFrame - 1);
    state.counters["frames_before_opening_as_seconds"] =
        static_cast<double>(answer.openingFirstFrame - 1) / 60.0;
    state.counters["opening_seconds"] = static_cast<double>(answer.openingNanoseconds) * 1e-9;
  }
}
BENCHMARK(BM_PowerOnToTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
