#pragma once
// What every ranking board test starts from: the sample "ranking" package bound from memory and
// the session's local ranking tables filled with their defaults.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/2d/SpritePackage.h"
#include "scene/GameContext.h"
#include "tools/datagen/RankingContent.h"

inline void BindSampleRankings(SpritePackage& package) {
  static const datagen::Bytes data = datagen::MakeRankingPackage();
  ASSERT_TRUE(package.Bind(data.data(), static_cast<uint32_t>(data.size()), "ranking"));
  GameContext& context = GameContext::Instance();
  context.Initialize();
  context.ClearRankingTables();
  context.timeTable.FillDefaults();
  context.scoreTable.FillDefaults();
  context.winsTable.FillDefaults();
}
