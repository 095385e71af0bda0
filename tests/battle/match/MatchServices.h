#pragma once
// The services a whole battle runs on in a test, as the program's service layer provides them:
// the file system over the built sample tree, the script heap for the stage's scripts, the sound
// manager over the fake sound card, and the battle system with the program's own module
// registrations. A fixture starts them before its battle and stops them after it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleModuleFactories.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/FakeDirectSound.h"
#include "script/ScriptHostPool.h"
#include "sound/SoundManager.h"
#include "support/BuiltSampleTree.h"
#include "tests/script/ScriptTestSupport.h"

class MatchServices {
 public:
  void Start() {
    platform::Paths().dataRoot = BuiltSampleTree();
    SetScriptHeap(&ScriptTestHeap());
    const FileSystemCounts counts = {256, 256, 256};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
    BattleSystem& battle = BattleSystem::Instance();
    battle.Initialize();
    InstallBattleModuleFactories(battle);
  }

  // The builder holds the match's file requests: it is reset once the battle is over, as the
  // game's player setup does.
  void Stop(BattleSetupBuilder& builder) {
    BattleSystem& battle = BattleSystem::Instance();
    battle.Stop();
    battle.End();
    builder.Reset();
    battle.Shutdown();
    // The registered modules go; the HUD is the battle system's own and stays.
    for (int32_t i = 0; i < kBattleModuleCount; ++i) {
      if (i != kModuleHud) battle.SetModuleFactory(i, nullptr);
    }
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    CharacterDataManager::Instance()->Shutdown();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    ScriptHostPool::Instance().DestroyAll();
    SetScriptHeap(nullptr);
    FileSystem::Instance().Stop();
  }

  // Sets the battle up from the builder, steps its loading and starts it; false when the setup
  // or a load fails.
  static bool LoadAndStart(BattleSetupBuilder& builder) {
    BattleSystem& battle = BattleSystem::Instance();
    if (battle.Setup(&builder) < 0) return false;
    for (int32_t i = 0; i < 60000; ++i) {
      const int32_t step = battle.LoadStep();
      if (step < 0) return false;
      if (step == 1) {
        battle.Start();
        return true;
      }
      // The program's service layer steps these every frame: the file loader and the sound
      // kit, which mounts the sound banks' stream archives.
      FileSystem::Instance().Kick();
      platform::CriKitUpdate();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
};
