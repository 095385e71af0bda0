// "VFX MAIN" with 32 live model effects (hit sparks of the sample bank): one run of the effects'
// update task and of their render task recording into the renderer's command list, on the
// recording device. Effects that end are spawned again outside the timing, so every measured
// frame has 32 live effects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "battle/BattleSetup.h"
#include "battle/vfx/BattleVfxManager.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "core/Random.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "graphics/view/Camera.h"
#include "platform/system/HostPath.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/VfxContent.h"

namespace {

// Writes the common effect tree and table as files under a temporary data root, brings up shaders,
// materials and command buffers on a local recording device, and points the effect links at
// file-level objects. It then loads a battle effect manager for a two-player setup. In each
// iteration the live effects are topped up and the current command list rewound with timing
// paused, so only one RunUpdate and one RunRender are measured. Teardown undoes the setup in
// roughly reverse order and removes the temporary tree.
constexpr int kLiveEffects = 32;

// Seeded with 7, so the effects' random choices repeat from run to run; reached through
// links.random.
Random benchRandom(7);
// File-scope pointers because the lambdas stored in the links capture nothing and can reach them
// only this way.
Camera* benchCamera = nullptr;
BattleVfxManager* benchManager = nullptr;

void SpawnSpark(int i) {
  VfxSpawnParams params;
  params.Init();
  // An 8-wide grid: x = (i % 8) * 0.4 - 1.4 runs from -1.4 to 1.4, and y rises 0.3 per row of
  // eight from 0.5; e.g. i = 9 gives x = -1.0, y = 0.8. next never wraps, so respawned effects sit
  // on ever higher rows.
  params.position = Vec4{static_cast<float>(i % 8) * 0.4f - 1.4f, 0.5f + static_cast<float>(i / 8) * 0.3f, 0, 1};
  // The effect id cycles through (i % 3) << 8, that is 0, 0x100 and 0x200.
  benchManager->SpawnEffect(static_cast<uint32_t>((i % 3) << 8), &params);
}

void BM_VfxMain32ModelEffects(benchmark::State& state) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vorlax-bench-vfx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  platform::Paths().dataRoot = root.string();
  datagen::DataTree tree(root.string());
  tree.Write("Battle\\Vfx\\Common\\CMN.emz", datagen::WriteEmz(datagen::CommonVfxTree()));
  tree.Write("Battle\\Vfx\\Common\\CMN.bvs", datagen::WriteBvs(datagen::CommonVfxTable()));

  platform::RecordingDevice device;
  device.logCalls = false;
  Renderer::Instance().device = &device;
  VertexDeclarationTable::Instance().CreateBuiltin();
  AddBuiltinVertexShaders(VertexShaderTable::Instance());
  AddBuiltinPixelShaders(PixelShaderTable::Instance());
  ShaderLibrary::Instance().AddBuiltinPrograms();
  MaterialLibrary::BuildProgramMaterials();
  RenderCore& core = Renderer::Instance().Core();
  core.CreateCommandBuffers();

  VfxResourceBank* bank = VfxResourceBank::Instance();
  bank->Initialize();
  VfxBattleLinks& links = VfxLinks();
  benchCamera = new Camera;
  links.random = [] { return &benchRandom; };
  links.camera = [] { return benchCamera; };
  // A step of kFixedOne for the game and for each player, so every update advances the effects by
  // one whole frame.
  links.frameStep = [] { return kFixedOne; };
  links.playerFrameStep = [](int32_t) { return kFixedOne; };
  links.manager = []() -> VfxManager* { return benchManager; };
  // No characters and no light manager are given to the effects.
  links.character = [](int32_t) -> BattleEntity* { return nullptr; };
  links.lightManager = []() -> LightManager* { return nullptr; };
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  benchManager = new BattleVfxManager;
  benchManager->Load(&setup);
  VfxModelContainer& models = *benchManager->GetModelContainer();

  int next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    while (models.LiveCount() < kLiveEffects) SpawnSpark(next++);
    RenderContext& context = core.GetCurrentContext();
    // Rewinding the list and restarting the writer before each measured pass keeps the recorded
    // commands from piling up across iterations.
    context.List().Rewind();
    context.Writer().Begin();
    state.ResumeTiming();
    benchManager->RunUpdate();
    benchManager->RunRender();
  }
  state.counters["live"] = kLiveEffects;

  // The manager is unloaded and freed before the default links are restored, while links.manager
  // still returns it.
  benchManager->Unload();
  delete benchManager;
  benchManager = nullptr;
  benchCamera->Delete();
  VfxRestoreDefaultLinks();
  bank->Shutdown();
  core.ReleaseCommandBuffers();
  MaterialLibrary::DefaultInstance().Release();
  ShaderLibrary::Instance().Clear();
  VertexShaderTable::Instance().Clear();
  PixelShaderTable::Instance().Clear();
  VertexDeclarationTable::Instance().Clear();
  // Cleared before the local device goes out of scope at the end of the function.
  Renderer::Instance().device = nullptr;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_VfxMain32ModelEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
