// One player's arcade game on the built vorlax4, headless, with the factory's best of three
// against the computer: the player walks in and attacks through every round, knocks the computer
// out, and the game goes on past the match to the next battle. A fighter left lying after a
// knock-out, or a round that never ends at time over, holds the run in its first battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"

namespace {

const char kKnockOutScript[] = "tests/framework/runs/scripts/arcade-knock-out.txt";

// The factory's rounds (best of three), on a cabinet that plays alone, so the boot does not
// search the LAN for a master. The battle's random seed follows the frames counted since
// power-on, which the boot's loading times change from run to run, and with it the computer's
// play: on the factory's difficulty a player who only walks in and attacks loses to some seeds
// or trades time-over rounds. The easiest computer and the heaviest damage lose to that player
// whatever the seed.
ConfigRecord FactoryRoundsAlone() {
  ConfigRecord config;
  config.peerType = kPeerNoLan;
  config.difficulty = 0;
  config.damageLevel = 3;
  return config;
}

}  // namespace

TEST(ArcadeKnockOutRun, TheMatchWonByKnockOutGoesOnToTheNextBattle) {
  HeadlessGameRun run(kKnockOutScript, "arcade-knock-out");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.StoreSettings(FactoryRoundsAlone());
  const std::vector<std::string> end = {"12 ArcadeFlow 3", "14 ArcadeLoading 0", "15 ArcadeBattle 0"};
  ASSERT_EQ(run.Run(end, 2, 20000, 300, 3300.0), 0) << run.Log();
  ExpectCleanLog(run.Log());

  // The first battle is won, the flow's next-battle step follows and the second battle starts.
  const std::vector<std::string> expected = {
      "6 Title 0",          "11 ModeSelect 0",   "12 ArcadeFlow 0", "13 ArcadeSelect 0",
      "14 ArcadeLoading 0", "15 ArcadeBattle 0", "12 ArcadeFlow 3", "14 ArcadeLoading 0",
      "15 ArcadeBattle 0"};
  EXPECT_EQ(run.StartsFromTitle(expected.size()), expected) << run.Log();
}
