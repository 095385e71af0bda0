// One player's arcade game on the built vorlax4 that ends in the cabinet's own rankings, played
// only by the panel script beside this test: the player loses (or draws) the single round
// against the computer, the game is over at once (no continue is offered) and the score places
// in the score ranking, so the ranking name entry shows on the credit line; the player enters
// three letters on its wheel and confirms, and the ranking stores the entered name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/runs/HeadlessGameRun.h"
#include "platform/system/LaunchSettings.h"
#include "scene/LocalRankingTable.h"

namespace {

const char kNameEntryScript[] = "tests/framework/runs/scripts/arcade-name-entry.txt";

// Saves or loads a ranking table in a cabinet's backup folder, as the game does in its own.
class CabinetBackup {
 public:
  explicit CabinetBackup(const std::string& folder) : kept_(platform::Settings().backupDir) {
    platform::Settings().backupDir = folder;
  }
  ~CabinetBackup() { platform::Settings().backupDir = kept_; }

 private:
  std::string kept_;
};

}  // namespace

TEST(NameEntryRun, AScoreThatPlacesShowsTheNameEntryAndTheRankingKeepsTheEnteredName) {
  HeadlessGameRun run(kNameEntryScript, "name-entry");
  ASSERT_TRUE(run.HasScript()) << run.ScriptPath();
  run.StoreSettings(ShortLostGameSettings(0));
  {
    // A cabinet whose score ranking holds a single entry: any score places second.
    CabinetBackup backup(run.BackupFolder());
    ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
    scores.Init();
    scores.Insert(ScoreEntry(3, u"ＶＸ４", 30000, 0));
    ASSERT_EQ(scores.Save(), 1);
  }
  // The battle, the flow's game-over step and the ranking page it opens, with four more
  // snapshots of that page.
  const std::vector<std::string> end = {"15 ArcadeBattle 0", "12 ArcadeFlow 4",
                                        "8 LocalRankingEvent 4"};
  ASSERT_EQ(run.Run(end, 4, 14000, 100, 3300.0), 0) << run.Log();
  const std::string log = run.Log();
  ExpectCleanLog(log);

  // The title, the mode select, the arcade flow's new game, the character select, the versus
  // screen, the battle, the flow's game-over step and the ranking page of the new entry.
  const std::vector<std::string> expected = {
      "6 Title 0",         "11 ModeSelect 0",   "12 ArcadeFlow 0", "13 ArcadeSelect 0",
      "14 ArcadeLoading 0", "15 ArcadeBattle 0", "12 ArcadeFlow 4", "8 LocalRankingEvent 4"};
  EXPECT_EQ(run.StartsFromTitle(expected.size()), expected) << log;

  // The stored ranking: the earlier entry, then the player's under the name entered.
  CabinetBackup backup(run.BackupFolder());
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  scores.Init();
  ASSERT_EQ(scores.Load(), 1);
  ASSERT_EQ(scores.GetCount(), 2);
  EXPECT_EQ(std::u16string(static_cast<const ScoreEntry*>(scores.GetEntry(0))->name), u"ＶＸ４");
  EXPECT_EQ(std::u16string(static_cast<const ScoreEntry*>(scores.GetEntry(1))->name), u"ＡＣＥ");
}
