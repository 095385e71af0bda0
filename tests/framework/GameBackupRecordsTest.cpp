// The game's own start-up check of its backup folder, over the list of records main passes, and
// the saves a run of the game's records makes on a small disk just at and just under the room
// the check asks.
#include <gtest/gtest.h>

#include <string>

#include "arcade/bookkeeping/BookkeepingRecord.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "framework/GameBackupRecords.h"
#include "scene/GameContext.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"
#include "support/SmallDisk.h"

// A named namespace: the folder's sources may be compiled together in one file.
namespace game_backup_records {

// The game's files: the settings, 256 + 12 bytes, take one 4 KiB block; the bookkeeping,
// 6144 + 12, two blocks (8192); each of the three local rankings, 2048 + 12, one block. Three
// generations of each: 3 x (4096 + 8192 + 3 x 4096) = 73728. The largest save beside them is the
// bookkeeping's, 6144 + 10252 = 16396: 73728 + 16396 = 90124.
constexpr uint64_t kFigure = 90124;
constexpr uint64_t kOneSave = 16396;

std::string Refusal(uint64_t free, uint64_t needed) {
  return std::to_string(free) + " bytes free, a save of every record needs " +
         std::to_string(needed);
}

// A run of the game's records on the backup folder: the first start loads the settings and the
// bookkeeping (saving their defaults) and the local rankings (saving theirs); then four rounds
// of the settings saved, each ranking table saved and five coins, each saved as it comes. Each
// save comes a second after the one before, as a new generation.
class GameRecordsRun {
 public:
  explicit GameRecordsRun(BackupFolder& folder) : folder_(folder) {}

  // The first save that failed ("coin 6", "settings 2", ...), or empty when all were saved.
  std::string Play() {
    Step("first start", [this] {
      return config_.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1 &&
             book_.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1;
    });
    Step("first start", [this] {
      context_.LoadLocalRankings();
      return !context_.scoreTable.IsHeld() && !context_.timeTable.IsHeld() &&
             !context_.winsTable.IsHeld();
    });
    int coin = 0;
    for (int round = 1; round <= 4; ++round) {
      Step("settings " + std::to_string(round), [this] {
        return config_.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true) == 1;
      });
      LocalRankingTable* const tables[] = {&context_.scoreTable, &context_.timeTable,
                                           &context_.winsTable};
      for (LocalRankingTable* table : tables) {
        Step("rankings " + std::to_string(round), [table] { return table->Save() == 1; });
      }
      for (int i = 0; i < 5; ++i) {
        ++coin;
        Step("coin " + std::to_string(coin), [this] {
          ++book_.totals.counters[kCoins1P];
          return book_.Save(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension,
                            true) == 1;
        });
      }
    }
    return failed_;
  }

 private:
  template <typename Save>
  void Step(const std::string& name, Save save) {
    folder_.Clock().Advance(1);
    if (!save() && failed_.empty()) failed_ = name;
  }

  BackupFolder& folder_;
  ConfigRecord config_;
  BookkeepingRecord book_;
  GameContext context_;
  std::string failed_;
};

uint32_t StoredCoins1P() {
  BookkeepingRecord stored;
  if (stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) != 1) return 0;
  return stored.totals.counters[kCoins1P];
}

// Main's check asks room for three generations of each of the five records. At that figure a
// run's saves all succeed and every coin is stored, three generations of each record stay in
// the folder. One byte under, the check refuses, and the run loses its sixth coin: by then the
// settings and the rankings were saved twice more and the coins took the bookkeeping to three
// generations, 73728 bytes, which leave 90123 - 73728 = 16395 free, one byte short of 16396.
TEST(GameBackupRecords, TheStartUpCheckAsksRoomForEveryGenerationOfTheGamesRecords) {
  struct Case {
    const char* name;
    uint64_t disk;
    std::string why;  // empty: the check passes
    std::string firstFailed;
  };
  const Case cases[] = {
      {"one byte short", kFigure - 1, Refusal(kFigure - 1, kFigure), "coin 6"},
      {"just enough", kFigure, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    SmallDisk disk(folder, c.disk);
    std::string why;
    EXPECT_EQ(CheckGameBackupDrive(&why), c.why.empty());
    EXPECT_EQ(why, c.why);
    GameRecordsRun run(folder);
    EXPECT_EQ(run.Play(), c.firstFailed) << "the check's answer is what the saves meet";
    if (!c.firstFailed.empty()) continue;
    EXPECT_EQ(StoredCoins1P(), 20u);
    EXPECT_EQ(folder.Files().size(), 15u) << "three generations of five records";
  }
}

// A folder that holds three generations of every record the game saves needs only the room of
// the largest save beside them: the list names the files the game's records make.
TEST(GameBackupRecords, AFolderHoldingEveryGenerationNeedsOnlyOneSaveFree) {
  BackupFolder folder;
  {
    GameRecordsRun run(folder);
    ASSERT_EQ(run.Play(), "");
  }
  FailingDrive drive;
  std::string why;
  drive.freeBytes = kOneSave;
  EXPECT_TRUE(CheckGameBackupDrive(&why)) << why;
  drive.freeBytes = kOneSave - 1;
  EXPECT_FALSE(CheckGameBackupDrive(&why));
  EXPECT_EQ(why, Refusal(kOneSave - 1, kOneSave));
}

// The saves that do not prune stay within the figure too. Every generation of the game's records
// is stored, and then the cabinet clock goes back a day: each record's first read finds its
// files dated after the clock and writes the newest again under the current time, without
// pruning, before the future-dated files go. On a disk of the figure (73728 bytes of files and
// 16396 free) the run that follows saves everything, and each record keeps three generations.
TEST(GameBackupRecords, RecordsWrittenAgainAfterTheClockWentBackStayWithinTheFigure) {
  BackupFolder folder;
  {
    GameRecordsRun run(folder);
    ASSERT_EQ(run.Play(), "");
  }
  folder.Clock().Advance(-24 * 60 * 60);
  SmallDisk disk(folder, kFigure);
  std::string why;
  EXPECT_TRUE(CheckGameBackupDrive(&why)) << why;
  GameRecordsRun run(folder);
  EXPECT_EQ(run.Play(), "");
  EXPECT_EQ(StoredCoins1P(), 40u) << "twenty coins of each run";
  EXPECT_EQ(folder.Files().size(), 15u);
}

}  // namespace game_backup_records
