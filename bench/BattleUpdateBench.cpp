// "BATTLE UPDATE CHARACTERS" of a fight: one run of the battle's update list (command input, the
// character tasks with their worker jobs, the collision passes, the round flow and judge) with both
// sample characters active, over 3000 frames of a scripted sparring match. Reports the median
// and the worst frame besides the mean. "BATTLE UPDATE" below runs the whole program's set of
// modules with the computer playing both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/ComFightBench.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/hud/BattleHud.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "battle/modules/CommandManager.h"
#include "core/Heap.h"
#include "core/TaskList.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptHostPool.h"
#include "sound/SoundManager.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/SampleTree.h"
#include "tests/support/ScriptedNetInput.h"

namespace {

int32_t gFrame = 0;

// Walk in, jab, crouch and step back, in a pattern of 90 frames.
uint32_t SparringWord(int32_t player, int32_t f) {
  const int32_t phase = f % 90;
  if (player == 0) return phase < 40 ? 0x8u : (phase == 45 || phase == 60 ? 0x10u : (phase > 70 ? 0x4u : 0u));
  return phase < 30 ? 0x4u : (phase == 50 ? 0x10u : (phase > 60 && phase < 75 ? 0x2u : 0u));
}

uint32_t SparringInput(int32_t player) { return SparringWord(player, gFrame); }

class FightFiles {
 public:
  FightFiles() {
    root_ = std::filesystem::temp_directory_path() / ("vorlax-bench-fight-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    platform::Paths().dataRoot = root_.string();
    datagen::DataTree tree(root_.string());
    for (int32_t id : {3, 5}) {
      char path[256];
      MakeCommonPath(path, sizeof path, id);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id), 6));
      MakeCostumePath(path, sizeof path, id, 0);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, 0), 6));
      MakeColourPath(path, sizeof path, id, 0, 0);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, 0, 0), 6));
      MakeVoicePath(path, sizeof path, id);
      tree.Write(path, datagen::BuildCharacterVoice(id));
    }
  }
  ~FightFiles() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

bool StartFight(BattleSystem& battle) {
  ResourceModuleRegistry::Instance().SetEntry(2, []() -> ResourceModule* { return nullptr; });
  ResourceModuleRegistry::Instance().SetEntry(4, []() -> ResourceModule* { return nullptr; });
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
  battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
  battle.SetModuleFactory(kModuleNetSync, []() -> BattleModule* { return new ScriptedNetInput(&SparringInput); });
  battle.Initialize();
  BattleSetupBuilder builder;
  builder.SetBattleMode(0);
  builder.SetStage(2);
  builder.SetRandomSeed(4321);
  const int32_t ids[2] = {3, 5};
  for (int32_t p = 0; p < 2; ++p) {
    builder.SetCharacterId(p, ids[p]);
    builder.SetCostume(p, 0);
    builder.SetColour(p, 0);
    builder.SetPlayerKind(p, 0);
    builder.SetPadIndex(p, p);
  }
  // The files are read at once; the battle's own requests then find them loaded.
  for (int32_t p = 0; p < 2; ++p) {
    ResourceRequest request(kRequestCharacter);
    request.words[1] = ids[p];
    request.words[2] = 0;
    request.words[3] = 0;
    CharacterDataManager::Instance()->Request(request, 1);
  }
  if (battle.Setup(&builder) < 0) return false;
  for (int32_t i = 0; i < 20000; ++i) {
    const int32_t step = battle.LoadStep();
    if (step < 0) return false;
    if (step == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  battle.Start();
  for (int32_t i = 0; i < 3000 && !battle.IsFighting(); ++i) {
    battle.RunUpdate();
    battle.RunRender();
  }
  return battle.IsFighting() != 0;
}

void BM_BattleUpdate(benchmark::State& state) {
  FightFiles files;
  BattleSystem& battle = BattleSystem::Instance();
  if (!StartFight(battle)) {
    state.SkipWithError("the fight did not start");
    return;
  }
  std::vector<double> frames;
  frames.reserve(4000);
  gFrame = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    battle.RunUpdate();
    const auto end = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    ++gFrame;
  }
  std::sort(frames.begin(), frames.end());
  if (!frames.empty()) {
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
    state.counters["worst_ms"] = frames.back();
  }
  state.counters["fighting"] = battle.IsFighting();
  battle.Stop();
  battle.End();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
  battle.SetModuleFactory(kModuleHud, &BattleHud::Create);  // the battle system's own
  ResourceModuleRegistry::Instance().RestoreDefaultEntries();
  CharacterDataManager::Instance()->Shutdown();
}
BENCHMARK(BM_BattleUpdate)->Name("BATTLE UPDATE CHARACTERS")->Iterations(3000)->Unit(benchmark::kMicrosecond);

// ---- the computer against itself with every module ----

// "BATTLE UPDATE" of a computer-against-computer fight with every battle module of the program
// (stage, effects, HUD, camera, lights, sound over the fake card, effect objects, the computer
// opponent): 3000 frames from the fight's start, whatever the round flow does in them.
void BM_BattleUpdateAllModules(benchmark::State& state) {
  using namespace com_fight_bench;
  SampleData data;
  const FileSystemCounts counts = {256, 256, 256};
  if (FileSystem::Instance().Start(&counts) != kOk) {
    state.SkipWithError("no file loader");
    return;
  }
  platform::FakeDirectSound card;
  platform::SetDirectSoundProvider(&card);
  std::vector<uint8_t> work(SoundManager::kWorkSize);
  if (SoundManager::Initialize(work.data()) != kOk) {
    state.SkipWithError("no sound manager");
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    return;
  }
  BattleSystem& battle = BattleSystem::Instance();
  BattleSetupBuilder builder;
  FightChoice choice;
  choice.stage = static_cast<int32_t>(state.range(0));
  const auto frame = [&battle] {
    StepServices();
    battle.RunUpdate();
    battle.RunRender();
  };
  if (!StartComFight(battle, builder, choice, frame)) {
    state.SkipWithError("the fight did not start");
  } else {
    std::vector<double> frames;
    frames.reserve(4000);
    for (auto _ : state) {
      // Only the battle's update list is timed; the services and the draw list run beside it as
      // in the program's frame.
      state.PauseTiming();
      StepServices();
      state.ResumeTiming();
      const auto begin = std::chrono::steady_clock::now();
      battle.RunUpdate();
      const auto end = std::chrono::steady_clock::now();
      frames.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
      state.PauseTiming();
      battle.RunRender();
      state.ResumeTiming();
    }
    // The frame of the worst time, to tell a steady cost from a one-off (a round's change).
    if (!frames.empty()) {
      state.counters["worst_frame"] =
          static_cast<double>(std::max_element(frames.begin(), frames.end()) - frames.begin());
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
      state.counters["median_ms"] = frames[frames.size() / 2];
      state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
      state.counters["worst_ms"] = frames.back();
    }
    state.counters["phase"] = battle.GetPhase();
  }
  EndComFight(battle, builder);
  SoundManager::Finalize();
  platform::SetDirectSoundProvider(nullptr);
  FileSystem::Instance().Stop();
}
// On stages of different looks, each with its full set of objects, reactions, forces and sounds.
BENCHMARK(BM_BattleUpdateAllModules)
    ->Name("BATTLE UPDATE")
    ->ArgName("stage")
    ->Arg(2)
    ->Arg(0)
    ->Arg(7)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
