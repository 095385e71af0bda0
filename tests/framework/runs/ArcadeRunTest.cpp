// One player's arcade game on the built vorlax4, headless, played only by the panel script beside
// this test: from power-on a coin and a start at the title lead through the mode select, the
// character select and the versus screen into a battle against the computer; the player walks
// up to the opponent and loses the single round, refuses the continue, and game over and the
// thanks page follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"

namespace {

const char kArcadeScript[] = "tests/framework/runs/scripts/arcade-against-computer.txt";

}  // namespace

TEST(ArcadeRun, ACoinAndAStartPlayAGameAgainstTheComputerToGameOver) {
  HeadlessGameRun run(kArcadeScript, "arcade");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.StoreSettings(ShortLostGameSettings(1));
  // After the battle the flow's game-over step sends the cabinet, its credit spent, back to the
  // attract loop; two more snapshots show it.
  const std::vector<std::string> end = {"15 ArcadeBattle 0", "12 ArcadeFlow 4", "3 LogoMorbek 0"};
  ASSERT_EQ(run.Run(end, 2, 12000, 100, 3300.0), 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);

  // The title, the mode select, the arcade flow's new game, the character select, the versus
  // screen while the battle loads, the battle, the flow's game-over step and the attract loop.
  const std::vector<std::string> expected = {
      "6 Title 0",        "11 ModeSelect 0",   "12 ArcadeFlow 0",   "13 ArcadeSelect 0",
      "14 ArcadeLoading 0", "15 ArcadeBattle 0", "12 ArcadeFlow 4", "3 LogoMorbek 0"};
  EXPECT_EQ(run.StartsFromTitle(expected.size()), expected) << log;
  EXPECT_GE(run.Snapshots().size(), 50u);
}
