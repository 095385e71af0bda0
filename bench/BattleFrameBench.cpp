// "BATTLE FRAME" of a fight at 1280 x 720: one whole battle frame on the main thread, that is the
// battle's update list (input, characters, computer opponents, camera, stage with its scripts,
// effects, HUD, sound) and its render list recorded into the game's render core, the frame's
// list closed and played through the command player onto the headless OpenGL device. Two
// sample characters fight on a full sample stage with every battle module the program
// registers, the computer playing both sides. Timing starts at the first fight frame.
//
// The figures are the main thread's CPU time per frame (CLOCK_THREAD_CPUTIME_ID, so the
// software rasteriser's own threads are not counted): median, 99th percentile and worst of the
// per-frame samples. wall_median_ms is the same frame by the wall clock, still without waiting
// for the device; the device is drained with glFinish after each sample, outside the timing,
// so that queued frames do not pile up. The medians of the frame's steps (update, recording,
// playing the list) show where the time goes; waits_per_frame is the mean number of times a
// frame's main thread blocked (its voluntary context switches: waits for the driver's
// rasteriser threads, the file loader, locks). fight_frames counts the sampled frames the
// battle was still in its fight phase, moving_frames those in which a fighter moved on the
// floor, peak_particles the most live particles in a frame.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/ComFightBench.h"
#include "bench/HeadlessDevice.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/NetSyncManager.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "core/Heap.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/shader/ShaderSetup.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/Direct3D.h"
#include "platform/video/GlDevice.h"
#include "platform/video/SdlVideo.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptHostPool.h"
#include "sound/SoundManager.h"
#include "tools/datagen/SampleTree.h"

namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

// Times the calling thread gave up the processor to wait for something.
int64_t ThreadWaits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

double ThreadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The headless device at the battle's size and the services a battle draws and loads through,
// started in the order the program's service and game layers start them.
class FrameServices {
 public:
  FrameServices() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    device_ = gl_.Get();
    if (device_ == nullptr) return;
    Renderer& renderer = Renderer::Instance();
    renderer.CreateCommandBuffers();
    renderer.backBufferWidth = kWidth;
    renderer.backBufferHeight = kHeight;
    renderer.device = device_;
    RenderCommandPlayer::Instance().SetDevice(device_);
    LoadBuiltinShaderSet();
    const FileSystemCounts counts = {64, 64, 64};
    fileSystem_ = FileSystem::Instance().Start(&counts) == kOk;
    platform::SetDirectSoundProvider(&card_);
    sound_ = SoundManager::Initialize(work_.data()) == kOk;
    TextureCreateQueue::Instance().SetMode(kCreateAtOnce);
    SpriteManager::Instance().Start(nullptr);
    SpriteManager::Instance().SetScreenForDisplay(kWidth, kHeight);
    particleBlock_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock_);
    shaders_ = LoadGameShaderSet() == kOk;
    MaterialLibrary::BuildProgramMaterials();
    PostEffectRenderer::Instance().ResolveTechniques();
  }

  ~FrameServices() {
    if (device_ == nullptr) return;
    PostEffectRenderer::Instance().DeleteTargets();
    ParticleEngine::Instance().ReleasePools();
    std::free(particleBlock_);
    SpriteManager::Instance().Stop();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    ClearShaderSet();
    MaterialLibrary::DefaultInstance().Release();
    RenderCommandPlayer::Instance().SetDevice(nullptr);
    Renderer::Instance().Core().ReleaseCommandBuffers();
    Renderer::Instance().device = nullptr;
  }

  const char* Failure() const {
    if (device_ == nullptr) return "no OpenGL device";
    if (!fileSystem_) return "the file system did not start";
    if (!sound_) return "no sound manager";
    if (!shaders_) return "the game's shader set did not load";
    return nullptr;
  }

 private:
  HeadlessDevice gl_{kWidth, kHeight};
  platform::Device* device_ = nullptr;
  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  void* particleBlock_ = nullptr;
  bool fileSystem_ = false;
  bool sound_ = false;
  bool shaders_ = false;
};

// Main-thread milliseconds of the three steps of a frame.
struct FrameSplit {
  double update = 0;
  double record = 0;
  double play = 0;
};

// One frame as the program runs it: particles swept, the battle updated, then the frame's
// render list begun (layers, shader parameters, prologue), the battle recorded into it, the
// list closed and played on the device.
FrameSplit RunFrame(BattleSystem& battle) {
  FrameSplit split;
  const double begin = ThreadMs();
  ParticleEngine::Instance().Sweep();
  platform::CriKitUpdate();
  battle.RunUpdate();
  const double updated = ThreadMs();
  RenderCore& core = Renderer::Instance().Core();
  core.shaderParams.renderWidth = kWidth;
  core.shaderParams.renderHeight = kHeight;
  core.shaderParams.SetScreenSize(kWidth, kHeight);
  core.GetCurrentContext().BeginFrame();
  PostEffectRenderer::Instance().BindLayers(core);
  core.shaderParams.Upload();
  core.WriteFramePrologue(0, 0, kWidth, kHeight);
  battle.RunRender();
  RenderCommandList* list = core.EndFrame();
  const double recorded = ThreadMs();
  if (list != nullptr) RenderCommandPlayer::Instance().Play(*list);
  split.update = updated - begin;
  split.record = recorded - updated;
  split.play = ThreadMs() - recorded;
  return split;
}

// How far both fighters moved on the floor in a frame, summed.
class Travel {
 public:
  explicit Travel(BattleSystem& battle)
      : characters_(static_cast<BattleCharacterManager*>(battle.GetModule(kModuleCharacters))) {
    Sample();
  }

  float Step() {
    const Vec4 before[2] = {last_[0], last_[1]};
    Sample();
    float moved = 0;
    for (int32_t p = 0; p < 2; ++p) moved += std::fabs(last_[p].x - before[p].x) + std::fabs(last_[p].z - before[p].z);
    return moved;
  }

 private:
  void Sample() {
    for (int32_t p = 0; p < 2; ++p) {
      BattleCharacter* c = characters_ != nullptr ? characters_->GetBattleCharacter(p) : nullptr;
      if (c != nullptr) last_[p] = *c->GetWorldPosition();
    }
  }

  BattleCharacterManager* characters_;
  Vec4 last_[2] = {};
};

double At(const std::vector<double>& sorted, size_t percent) {
  return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

void BM_BattleFrame(benchmark::State& state) {
  using namespace com_fight_bench;
  SampleData data;
  FrameServices services;
  if (const char* failure = services.Failure()) {
    state.SkipWithError(failure);
    return;
  }
  BattleSystem& battle = BattleSystem::Instance();
  BattleSetupBuilder builder;
  FightChoice choice;
  choice.seed = 24680;
  choice.colours[1] = 1;
  const auto frame = [&battle] {
    RunFrame(battle);
    glFinish();
  };
  if (!StartComFight(battle, builder, choice, frame)) {
    state.SkipWithError("the fight did not start");
  } else {
    std::vector<double> cpu, wall, update, record, play;
    for (auto* v : {&cpu, &wall, &update, &record, &play}) v->reserve(4000);
    int64_t fighting = 0;
    int64_t movingFrames = 0;
    int64_t waits = 0;
    int32_t peakParticles = 0;
    Travel travel(battle);
    for (auto _ : state) {
      const int64_t waitsBegin = ThreadWaits();
      const double cpuBegin = ThreadMs();
      const auto begin = std::chrono::steady_clock::now();
      const FrameSplit split = RunFrame(battle);
      const auto end = std::chrono::steady_clock::now();
      waits += ThreadWaits() - waitsBegin;
      cpu.push_back(ThreadMs() - cpuBegin);
      wall.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
      update.push_back(split.update);
      record.push_back(split.record);
      play.push_back(split.play);
      fighting += battle.IsFighting() ? 1 : 0;
      movingFrames += travel.Step() > 0.0f ? 1 : 0;
      peakParticles = std::max(peakParticles, ParticleEngine::Instance().LiveCount(3));
      state.PauseTiming();
      glFinish();
      state.ResumeTiming();
    }
    for (auto* v : {&cpu, &wall, &update, &record, &play}) std::sort(v->begin(), v->end());
    if (!cpu.empty()) {
      state.counters["cpu_median_ms"] = At(cpu, 50);
      state.counters["cpu_p99_ms"] = At(cpu, 99);
      state.counters["cpu_worst_ms"] = cpu.back();
      state.counters["wall_median_ms"] = At(wall, 50);
      state.counters["update_median_ms"] = At(update, 50);
      state.counters["record_median_ms"] = At(record, 50);
      state.counters["play_median_ms"] = At(play, 50);
      state.counters["waits_per_frame"] = static_cast<double>(waits) / static_cast<double>(cpu.size());
    }
    state.counters["fight_frames"] = static_cast<double>(fighting);
    state.counters["moving_frames"] = static_cast<double>(movingFrames);
    state.counters["peak_particles"] = peakParticles;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  }
  EndComFight(battle, builder);
}
BENCHMARK(BM_BattleFrame)->Name("BATTLE FRAME 1280x720")->Iterations(1500)->Unit(benchmark::kMicrosecond);

}  // namespace
