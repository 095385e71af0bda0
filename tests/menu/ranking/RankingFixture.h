#pragma once
// The ranking boards over the sample "ranking" package, bound from memory behind the recording
// device; the session's ranking tables filled with their defaults.
#include <gtest/gtest.h>

#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/DeviceFixture.h"
#include "scene/GameContext.h"
#include "tests/menu/ranking/SampleRankings.h"
#include "tools/datagen/RankingContent.h"

class RankingTest : public DeviceTest {
 protected:
  void SetUp() override {
    SpriteManager::Instance().Start(nullptr);
    BindSampleRankings(package);
  }
  void TearDown() override {
    package.Release();
    GameContext::Instance().screenMode = 0;
    SpriteManager::Instance().Stop();
  }

  // The frame a node's own sprite stands on.
  static int Frame(const LayoutNode* node) {
    if (node == nullptr || node->GetSprite() == nullptr) return -1;
    return node->GetSprite()->GetTrack(kTrackTexture).frame >> 16;
  }
  static bool Hidden(const LayoutNode* node) { return node != nullptr && (node->GetFlags() & kNodeHidden) != 0; }
  static bool Frozen(const LayoutNode* node) {
    return node != nullptr && node->GetSprite() != nullptr && (node->GetSprite()->GetFlags() & kSpritePaused) != 0;
  }

  SpritePackage package;
};
