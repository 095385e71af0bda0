// One idle frame of the whole program on the main thread: the pump (present, messages, the idle
// step with the JVS poll, the heap check, the input devices and the file loader's kick) and the
// frame (timer, the game's update, the recording of both prologues, sort, submission and play),
// with no scene running. On the recording device (its log off) the figure is the program's own
// work; on the OpenGL device (headless, software rendering) it includes the driver's.
//
// The game configures its heap behind operator new, which must not happen in the benchmark
// process itself (the other benchmarks would then allocate from it): the game runs in a child
// process started anew (BenchChild.h) that times each frame the parent asks for and answers with
// the nanoseconds it took.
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
#include "framework/GameMain.h"
#include "framework/GameLayer.h"
#include "framework/PlatformLayer.h"
#include "framework/ServiceLayer.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/RecordingDirect3D.h"
#include "tools/sim/SimCabinet.h"

namespace {

using bench_child::ReadAll;
using bench_child::WriteAll;

// The child: starts the game and runs one pass per request byte; a closed pipe ends it.
int ServeFrames(int requests, int answers, bool recording) {
  const std::string runDir =
      std::filesystem::temp_directory_path().string() + "/vorlax-bench-" + std::to_string(getpid());
  std::filesystem::create_directories(runDir);
  platform::Settings().headless = true;
  platform::Settings().pacing = false;
  platform::Settings().runDir = runDir;
  platform::RecordingDirect3D* d3d = recording ? new platform::RecordingDirect3D : nullptr;
  platform::SetDirect3DProvider(d3d);
  JvsLink::SetTiming(5, 1, 250);
  SimCabinet::Install();

  auto* game = new GameLayer;
  auto* services = new ServiceLayer(game);
  auto* platformLayer = new PlatformLayer(services);
  platformLayer->SetBeforePoll(SimCabinet::UpdatePanel);
  const AppParams params = MakeGameParams(platformLayer);
  Application& app = Application::Instance();
  int64_t status = app.Initialize(&params) == kOk ? 0 : -1;
  if (d3d != nullptr && d3d->LastDevice() != nullptr) d3d->LastDevice()->logCalls = false;
  // A few frames first, so that the bus and the lists are warm.
  for (int i = 0; i < 60 && status == 0; ++i) {
    if (app.PumpMessages()) status = -1;
    app.Frame();
  }
  std::filesystem::remove_all(runDir);
  uint8_t request = 0;
  while (ReadAll(requests, &request, 1)) {
    const auto start = std::chrono::steady_clock::now();
    if (status == 0 && !app.PumpMessages()) app.Frame();
    const auto end = std::chrono::steady_clock::now();
    const int64_t taken = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    const int64_t answer = status != 0 ? -1 : taken;
    if (!WriteAll(answers, &answer, sizeof answer)) break;
  }
  std::_Exit(0);
}

int ServeRecordingFrames(int requests, int answers) { return ServeFrames(requests, answers, true); }
int ServeOpenGlFrames(int requests, int answers) { return ServeFrames(requests, answers, false); }
const bool kRolesRegistered = bench_child::RegisterRole("idle-frames-recording", ServeRecordingFrames) &&
                              bench_child::RegisterRole("idle-frames-opengl", ServeOpenGlFrames);

void RunFrames(benchmark::State& state, const char* role) {
  bench_child::Child child;
  if (!kRolesRegistered || !bench_child::Start(role, &child)) {
    state.SkipWithError("the game's process did not start");
    return;
  }
  for (auto _ : state) {
    const uint8_t request = 1;
    int64_t nanoseconds = -1;
    const bool answered = WriteAll(child.requests, &request, 1) &&
                          ReadAll(child.answers, &nanoseconds, sizeof nanoseconds);
    if (!answered || nanoseconds < 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
  }
  bench_child::Finish(&child);
}
void BM_GameIdleFrame(benchmark::State& state) { RunFrames(state, "idle-frames-recording"); }
BENCHMARK(BM_GameIdleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GameIdleFrameOpenGl(benchmark::State& state) { RunFrames(state, "idle-frames-opengl"); }
BENCHMARK(BM_GameIdleFrameOpenGl)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
