// One frame of the battle HUD's cockpit on the main thread: both players' panels with every
// gauge moving (vitality, recoverable part, super-combo parts, revenge), the timer counting,
// the score counting, then the cockpit's two draws recorded into a render context and the list
// sorted. The sample HUD data is generated and loaded once; the recording device makes the
// textures. The goal is under 0.3 ms per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "battle/BattleSetup.h"
#include "battle/ResourceRequest.h"
#include "battle/hud/BattleHud.h"
#include "battle/hud/HudCockpitPart.h"
#include "battle/hud/HudResourceTable.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "io/FileSystem.h"
#include "platform/system/HostPath.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/HudContent.h"

namespace {

void BM_HudCockpitFrame(benchmark::State& state) {
  // The folder is named by process id, so simultaneous runs write separate sample data; the
  // remove_all below clears anything left under the same name before the content is generated.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vorlax-hud-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  // The path settings are copied here and written back after the run, so dataRoot points at the
  // temporary folder only while this benchmark runs.
  const platform::PathSettings saved = platform::Paths();
  platform::Paths().dataRoot = root.string();
  datagen::DataTree tree(root.string());
  datagen::BuildHudContent(tree);

  platform::RecordingDevice device;
  // The device is set before the core makes its command buffers and before any texture loads, and
  // it is cleared only after the buffers are released.
  Renderer::Instance().device = &device;
  RenderCore core;
  core.CreateCommandBuffers();
  const FileSystemCounts counts = {64, 64, 64};
  FileSystem::Instance().Start(&counts);
  SpriteManager::Instance().Start(nullptr);
  HudResourceTable& table = *HudResourceTable::Instance();
  table.Initialize();
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  setup.rounds = 3;
  // Quantities here are shifted left by 16: 99 << 16 is 6488064 and 1000 << 16 is 65536000.
  setup.roundTime = 99 << 16;
  setup.battleMode = 0;
  for (int p = 0; p < 2; ++p) {
    // Characters 0 and 5 are the same ids the two character requests below carry in words[1].
    setup.players[p].characterId = p * 5;
    setup.players[p].playerKind = 0;
    setup.players[p].padIndex = p;
    setup.players[p].vitality = setup.players[p].vitalityMax = 1000 << 16;
    setup.players[p].superGaugeMax = 1000 << 16;
    setup.players[p].revengeGaugeMax = 400 << 16;
    setup.players[p].options[42] = 1;
  }
  ResourceRequest common(kRequestCommon);
  ResourceRequest first(kRequestCharacter);
  first.words[1] = 0;
  ResourceRequest second(kRequestCharacter);
  second.words[1] = 5;
  for (const ResourceRequest* r : {&common, &first, &second}) table.Request(*r, 0);
  // Loading advances only when the file system is kicked, so the loop kicks it and sleeps 1 ms
  // until all three requests report ready.
  while (!table.IsReady(common) || !table.IsReady(first) || !table.IsReady(second)) {
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  BattleHud hud;
  hud.Load(&setup);
  RoundStartInfo info = {};
  info.setup = &setup;
  hud.Start(&info);
  HudCockpitPart* cockpit = hud.GetCockpitPart();
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  int frame = 0;
  for (auto _ : state) {
    // phase runs from 0 to 239/240 and wraps every 240 frames. At frame 120 (phase 0.5), player 1
    // gets vitality 1 - 0.5 * 2 * 0.4 = 0.6 and recoverable 0.7, so the recoverable part stays
    // above vitality.
    const float phase = static_cast<float>(frame % 240) / 240.0f;
    for (int p = 0; p < 2; ++p) {
      cockpit->SetGauge(p, kHudGaugeVitality, 1.0f - phase * (p + 1) * 0.4f);
      cockpit->SetGauge(p, kHudGaugeRecoverable, 1.0f - phase * (p + 1) * 0.3f);
      cockpit->SetGauge(p, kHudGaugeSuper, phase);
      cockpit->SetGauge(p, kHudGaugeRevenge, phase * 0.9f);
      cockpit->SetScore(p, frame * 10);
    }
    // Unlike the gauges, the timer is not wrapped: it falls by 0x444 (1092) every frame from 99 <<
    // 16.
    cockpit->SetTimer((99 << 16) - frame * 0x444);
    writer.Begin();
    cockpit->RunUpdate();
    cockpit->RunRender(core);
    writer.End();
    ++frame;
  }
  // Teardown runs in roughly the reverse order of start-up and ends by restoring the saved paths
  // and removing the temporary folder.
  hud.Stop();
  hud.Unload();
  table.Shutdown();
  SpriteManager::Instance().Stop();
  FileSystem::Instance().Stop();
  core.ReleaseCommandBuffers();
  Renderer::Instance().device = nullptr;
  platform::Paths() = saved;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_HudCockpitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
