#pragma once
// What the benchmarks of a whole battle share: the sample data tree, the stage scripts' heap, the
// services the program's frame steps beside the battle, and a computer-against-computer fight
// with every battle module the program registers, started and ended as the game does.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "core/Heap.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/system/ExecutableDirectory.h"
#include "platform/system/HostPath.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptHostPool.h"
#include "tools/datagen/SampleTree.h"

namespace com_fight_bench {

// The sample data tree beside the benchmark, or one built for the run.
class SampleData {
 public:
  SampleData() {
    const std::string beside = platform::ExecutableDirectory() + "/game";
    if (std::filesystem::exists(beside + "/Battle/System/BTL_CMN.csb")) {
      platform::Paths().dataRoot = beside;
      return;
    }
    built_ = std::filesystem::temp_directory_path() / ("vorlax-bench-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(built_);
    datagen::BuildSampleTree(built_.string());
    platform::Paths().dataRoot = built_.string();
  }
  ~SampleData() {
    if (!built_.empty()) std::filesystem::remove_all(built_);
  }

 private:
  std::filesystem::path built_;
};

// The stage's scripts run in a heap of their own, as in the stage's benchmark.
inline Heap& ScriptHeap() {
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{64u << 20, 1u << 17, 0, 0, nullptr};
    made->Configure(&config);
    return made;
  }();
  return *heap;
}

// The services the program's frame steps besides the battle: the file loader and the sound kit,
// which mounts the sound banks' stream archives.
inline void StepServices() {
  FileSystem::Instance().Kick();
  platform::CriKitUpdate();
}

// The fight: sample characters 3 and 5 by default, both played by the computer, on a stage with
// its own tune.
struct FightChoice {
  int32_t ids[2] = {3, 5};
  int32_t stage = 2;
  int32_t seed = 97531;
  int32_t colours[2] = {0, 0};
};

// Loads and starts the fight, then runs `frame` until the fight phase. The builder holds the
// battle's file requests for as long as the battle runs, as the game's player setup does.
inline bool StartComFight(BattleSystem& battle, BattleSetupBuilder& builder, const FightChoice& choice,
                          const std::function<void()>& frame) {
  SetScriptHeap(&ScriptHeap());
  battle.Initialize();
  InstallBattleModuleFactories(battle);
  builder.SetBattleMode(0);
  builder.SetStage(choice.stage);
  builder.SetMusicId(choice.stage);
  builder.SetRandomSeed(choice.seed);
  for (int32_t p = 0; p < 2; ++p) {
    builder.SetCharacterId(p, choice.ids[p]);
    builder.SetCostume(p, 0);
    builder.SetColour(p, choice.colours[p]);
    builder.SetPlayerKind(p, 2);
    builder.SetPadIndex(p, p);
  }
  if (battle.Setup(&builder) < 0) return false;
  int32_t step = 0;
  for (int32_t i = 0; i < 60000 && step != 1; ++i) {
    step = battle.LoadStep();
    if (step < 0) return false;
    if (step != 1) {
      StepServices();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (step != 1) return false;
  battle.Start();
  for (int32_t i = 0; i < 3000 && !battle.IsFighting(); ++i) frame();
  return battle.IsFighting() != 0;
}

// Ends the fight and puts the battle system back as the program registered it; the HUD's
// registration is the battle system's own and stays.
inline void EndComFight(BattleSystem& battle, BattleSetupBuilder& builder) {
  battle.Stop();
  battle.End();
  builder.Reset();
  battle.Shutdown();
  for (int32_t i = 0; i < kBattleModuleCount; ++i) {
    if (i != kModuleHud) battle.SetModuleFactory(i, nullptr);
  }
  ResourceModuleRegistry::Instance().RestoreDefaultEntries();
  CharacterDataManager::Instance()->Shutdown();
  ScriptHostPool::Instance().DestroyAll();
  SetScriptHeap(nullptr);
  // The battle's files are closed by the loader thread, which the program's frame wakes every
  // frame: it runs here until every close was served, so that the next fight finds the request
  // pool free again instead of refusing its files.
  for (int32_t i = 0; i < 10000 && FileSystem::Instance().GetCommandsInUse() > 0; ++i) {
    StepServices();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace com_fight_bench
