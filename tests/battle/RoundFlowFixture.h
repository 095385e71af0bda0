#pragma once
// A battle of the test world run through its round flow: the battle begun from the world's
// setup, frames run until a phase, knock-outs at the start of a fight, and the phases the flow
// went through with the frames it entered them on.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "BattleTestWorld.h"

using PhaseAt = std::pair<int64_t, int32_t>;

class RoundFlowFixture : public ::testing::Test {
 protected:
  void Begin(const std::function<void(BattleSetupBuilder*)>& adjust = nullptr) {
    world.FillBuilder(&builder);
    if (adjust) adjust(&builder);
    ASSERT_TRUE(world.StartBattle(&builder));
  }
  bool RunUntilPhase(int32_t phase, int32_t limit = 5000) {
    return world.RunUntil([&] { return world.battle.GetPhase() == phase; }, limit);
  }
  // Knocks a player out at the start of the next fight.
  void KnockoutNextFight(int32_t loser, uint32_t flags = 0) {
    ASSERT_TRUE(world.RunUntil([&] { return !world.battle.IsFighting(); }));
    ASSERT_TRUE(RunUntilPhase(kPhaseFight));
    world.Chara(loser)->Knockout(flags);
  }
  std::vector<PhaseAt> Phases() const {
    std::vector<PhaseAt> out;
    for (size_t i = 0; i < world.phases.size(); ++i) out.emplace_back(world.phaseFrames[i], world.phases[i]);
    return out;
  }
  // The frame on which the flow entered a phase for the n-th time (from 0), -1 when never.
  int64_t Entered(int32_t phase, int32_t n = 0) const {
    for (size_t i = 0; i < world.phases.size(); ++i) {
      if (world.phases[i] == phase && n-- == 0) return world.phaseFrames[i];
    }
    return -1;
  }

  BattleTestWorld world;
  BattleSetupBuilder builder;
};
