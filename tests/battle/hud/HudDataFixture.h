#pragma once
// The sample HUD data loaded for real: the content generator writes "Battle\Hud\" into a fresh
// data root, the file system's loader thread reads what the HUD resource table requests for a
// two-player setup, and the sprite manager runs. The caller supplies the device.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "battle/BattleSetup.h"
#include "battle/ResourceRequest.h"
#include "battle/hud/HudPart.h"
#include "battle/hud/HudResourceTable.h"
#include "graphics/2d/SpriteList.h"
#include "graphics/2d/SpriteManager.h"
#include "io/FileSystem.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/HudContent.h"

class HudData {
 public:
  // Writes the HUD content into the given root and returns it.
  static TempDataRoot& Build(TempDataRoot& into) {
    datagen::DataTree tree = into.Tree();
    datagen::BuildHudContent(tree);
    EXPECT_EQ(tree.Failures(), 0);
    return into;
  }
  // The content is generated once per test program into a data root that lives until its end.
  static TempDataRoot& SharedRoot() {
    static TempDataRoot shared;
    static TempDataRoot& built = Build(shared);
    return built;
  }

  HudData() : HudData(SharedRoot()) {}
  // Over a root of the caller's that already holds the HUD content (Build).
  explicit HudData(TempDataRoot& built) : root(built) {
    const FileSystemCounts counts = {64, 64, 64};
    EXPECT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    setup.Reset();
    setup.playerCount = 2;
    setup.rounds = 3;
    setup.roundTime = 99 << 16;
    setup.battleMode = 0;
    for (int p = 0; p < 2; ++p) {
      BattlePlayerSetup& player = setup.players[p];
      player.characterId = p == 0 ? 0 : 3;
      player.playerKind = p == 0 ? 0 : 2;
      player.padIndex = p;
      player.vitality = player.vitalityMax = 1000 << 16;
      player.recoverableVitality = player.recoverableVitalityMax = 1000 << 16;
      player.superGauge = 0;
      player.superGaugeMax = 1000 << 16;
      player.revengeGauge = 0;
      player.revengeGaugeMax = 400 << 16;
      player.options[42] = 1;
    }
  }
  ~HudData() {
    HudResourceTable::Instance()->Shutdown();
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
  }

  // Requests the common slots, both characters and the comments, and waits until they load.
  bool Load() {
    HudResourceTable& table = *HudResourceTable::Instance();
    if (table.Initialize() != 0) return false;
    ResourceRequest common(kRequestCommon);
    ResourceRequest first(kRequestCharacter);
    first.words[1] = setup.players[0].characterId;
    ResourceRequest second(kRequestCharacter);
    second.words[1] = setup.players[1].characterId;
    ResourceRequest whole(kRequestWholeSetup);
    whole.setup = &setup;
    const ResourceRequest* requests[] = {&common, &first, &second, &whole};
    for (const ResourceRequest* request : requests) table.Request(*request, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      bool ready = true;
      for (const ResourceRequest* request : requests) ready = ready && table.IsReady(*request);
      if (ready) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  TempDataRoot& root;
  BattleSetup setup;
};

// Whether the node is one of the part's list entries (null never is).
inline bool IsListed(const HudPart* part, const LayoutNode* node) {
  bool found = false;
  part->GetList()->ForEachSelected(0, kMatchAll, [&](LayoutNode* entry) { found = found || (node != nullptr && entry == node); });
  return found;
}
