// Two players' versus game on the built vorlax4, headless, played only by the panel script beside
// this test: from power-on a coin on each side, 1P starts at the title and 2P presses START while
// 1P chooses the mode, so the two play a versus game: both choose a character, the versus screen
// leads into the battle, 1P walks up and attacks while 2P answers now and then, and the match
// ends with the versus flow's game over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"

namespace {

const char kVersusScript[] = "tests/framework/runs/scripts/versus-two-players.txt";

// The cabinet serves both sides (no LAN); a versus match of the factory's best of three with the
// heaviest damage and the fastest clock.
ConfigRecord VersusSettings() {
  ConfigRecord config;
  config.peerType = kPeerNoLan;
  config.damageLevel = 3;
  config.timeSpeed = 3;
  return config;
}

}  // namespace

TEST(VersusRun, TwoPlayersStartAVersusGameAndPlayItToItsEnd) {
  HeadlessGameRun run(kVersusScript, "versus");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.StoreSettings(VersusSettings());
  // The battle, the flow's step after the match and the game over it asks for, with three more
  // snapshots of what follows.
  const std::vector<std::string> end = {"29 VersusBattle 0", "26 VersusFlow 1", "33 GameOver 2"};
  ASSERT_EQ(run.Run(end, 3, 12000, 100, 3300.0), 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);

  // The title, the mode select (left for the versus flow by 2P's START), the versus flow's new
  // game, the character select, the versus screen while the battle loads, the battle, the
  // flow's step after the match and the game over.
  const std::vector<std::string> expected = {
      "6 Title 0",         "11 ModeSelect 0",   "26 VersusFlow 0", "27 VersusSelect 0",
      "28 VersusLoading 0", "29 VersusBattle 0", "26 VersusFlow 1", "33 GameOver 2"};
  EXPECT_EQ(run.StartsFromTitle(expected.size()), expected) << log;
  EXPECT_GE(run.Snapshots().size(), 30u);
}
