/*
 * Tests of the score, wins, time and usage ranking tables and of how GameContext sessions load,
 * enter and save them. The first group works on tables directly: defaults, ordering, places in a
 * full table, the byte layout of a stored block, and the rejection of bad blocks.
 * SessionRankingTest runs real sessions over a BackupFolder whose clock the tests advance between
 * saves. It counts the saved files, captures the backup store's debug lines and uses FailingDrive
 * to make files unreadable or saves fail. Each session test sets lanPlay to 0 after CreateSession
 * unless it tests LAN play.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/backup/BackupStore.h"
#include "arcade/backup/HeldRecord.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "battle/BattleSetupBuilder.h"
#include "platform/system/DebugOutput.h"
#include "scene/GameContext.h"
#include "scene/LocalRankingTable.h"
#include "support/BackupFolder.h"
#include "support/DamagedBackupFile.h"
#include "support/FailingDrive.h"

namespace {

// Casts the entry at place i to its concrete type; these helpers are used only on tables of that
// type.
const ScoreEntry& ScoreAt(const LocalRankingTable& table, int i) {
  return *static_cast<const ScoreEntry*>(table.GetEntry(i));
}
const TimeEntry& TimeAt(const LocalRankingTable& table, int i) {
  return *static_cast<const TimeEntry*>(table.GetEntry(i));
}

// Serializes the table into a zeroed block of kBlockSize bytes, so bytes past the entries read as
// 0, and expects Serialize to report 1.
std::vector<uint8_t> Block(const LocalRankingTable& table) {
  std::vector<uint8_t> block(LocalRankingTable::kBlockSize, 0);
  BinaryStream writer(block.data(), LocalRankingTable::kBlockSize, BinaryStreamMode::kWrite);
  EXPECT_EQ(table.Serialize(writer), 1);
  return block;
}

// Each default table fills all 20 places. Scores run from 50000 at place 0 down to 12000 at place
// 19, and times run from 20 down to 1.
TEST(LocalRankingTest, DefaultTables) {
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  ScoreRankingTable wins(u"localwins", ScoreRankingTable::kWins);
  TimeRankingTable times(u"localtime");
  for (LocalRankingTable* table : {static_cast<LocalRankingTable*>(&scores),
                                   static_cast<LocalRankingTable*>(&wins),
                                   static_cast<LocalRankingTable*>(&times)}) {
    table->Init();
    table->FillDefaults();
    EXPECT_EQ(table->GetCount(), 20);
  }
  EXPECT_EQ(std::u16string(ScoreAt(scores, 0).name), u"ＭＯＲ");
  EXPECT_EQ(ScoreAt(scores, 0).value, 50000);
  EXPECT_EQ(ScoreAt(scores, 0).character, 15);
  EXPECT_EQ(ScoreAt(scores, 19).value, 12000);
  EXPECT_EQ(std::u16string(ScoreAt(scores, 19).name), u"ＷＯ．");
  EXPECT_EQ(ScoreAt(scores, 19).character, 14);
  // Equal values keep their order: the three 3s, then the 2s from row 3.
  EXPECT_EQ(ScoreAt(wins, 2).value, 3);
  EXPECT_EQ(ScoreAt(wins, 3).value, 2);
  EXPECT_EQ(std::u16string(ScoreAt(wins, 3).name), u"ＴＡＴ");
  EXPECT_EQ(ScoreAt(wins, 19).character, 6);
  EXPECT_EQ(TimeAt(times, 0).time, 20);
  EXPECT_EQ(TimeAt(times, 19).time, 1);
  EXPECT_EQ(TimeAt(times, 17).character, 1);
  EXPECT_EQ(TimeAt(times, 5).score, 100);
}

// The table is full of defaults. A value equal to the last one does not place, so Insert returns
// -1, while 12001 takes place 19 and the old last entry drops out. A new value equal to an
// existing one goes below it: 30000 lands at 11 under the default 30000, and a second 30000 lands
// at 12. The count stays 20.
TEST(LocalRankingTest, PlacesInAFullScoreTable) {
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  scores.Init();
  scores.FillDefaults();
  EXPECT_EQ(scores.Insert(ScoreEntry(1, u"ABC", 12000, 0)), -1);  // equal to the 20th
  EXPECT_EQ(scores.Insert(ScoreEntry(1, u"ABC", 12001, 1)), 19);
  EXPECT_EQ(ScoreAt(scores, 19).value, 12001);
  EXPECT_EQ(ScoreAt(scores, 18).value, 14000);
  EXPECT_EQ(scores.Insert(ScoreEntry(2, u"DEF", 30000, 0)), 11);  // below the old 30000
  EXPECT_EQ(std::u16string(ScoreAt(scores, 10).name), u"Ｕ．Ｏ");
  EXPECT_EQ(std::u16string(ScoreAt(scores, 11).name), u"DEF");
  EXPECT_EQ(scores.Insert(ScoreEntry(3, u"GHI", 30000, 0)), 12);
  EXPECT_EQ(scores.GetCount(), 20);
}

// Expected order: the larger time comes first, so C with 600 leads. Equal times are ordered by the
// fourth argument, larger first, and B and D, fully equal, keep their insertion order. In the
// usage table the larger rate comes first, and with 10.0 tied, character 2 ranks above character
// 5, which was inserted before it.
TEST(LocalRankingTest, TimeAndUsageOrdering) {
  TimeRankingTable times(u"localtime");
  times.Init();
  times.Insert(TimeEntry(0, u"A", 500, 10, 0));
  times.Insert(TimeEntry(0, u"B", 500, 20, 0));
  times.Insert(TimeEntry(0, u"C", 600, 0, 0));
  times.Insert(TimeEntry(0, u"D", 500, 20, 0));
  EXPECT_EQ(std::u16string(TimeAt(times, 0).name), u"C");
  EXPECT_EQ(std::u16string(TimeAt(times, 1).name), u"B");
  EXPECT_EQ(std::u16string(TimeAt(times, 2).name), u"D");
  EXPECT_EQ(std::u16string(TimeAt(times, 3).name), u"A");

  UsageRankingTable usage(u"localusage");
  usage.Init();
  usage.Insert(UsageEntry(5, 10.0f));
  usage.Insert(UsageEntry(2, 10.0f));
  usage.Insert(UsageEntry(7, 30.0f));
  EXPECT_EQ(static_cast<const UsageEntry*>(usage.GetEntry(0))->character, 7);
  EXPECT_EQ(static_cast<const UsageEntry*>(usage.GetEntry(1))->character, 2);
  EXPECT_EQ(static_cast<const UsageEntry*>(usage.GetEntry(2))->character, 5);
}

// Expected layout: a 4-byte version 0x00010000 and a 4-byte entry count, both little-endian. The
// entry at 8 holds a 1-byte character, a 4-byte name unit count of 21 at 9, and 21 UTF-16 units
// (42 bytes) from 13 to 54. A 4-byte value follows at 55 and a 4-byte card flag at 59, so an entry
// is 55 bytes, from 8 to 62.
TEST(LocalRankingTest, StoredBlockLayout) {
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  scores.Init();
  scores.Insert(ScoreEntry(7, u"AB", 0x01020304, 1));
  const std::vector<uint8_t> block = Block(scores);
  const uint8_t expected[] = {0x00, 0x00, 0x01, 0x00,  // version
                              0x01, 0x00, 0x00, 0x00,  // one entry
                              0x07,                    // character
                              21,   0,    0,    0,     // name units
                              'A',  0,    'B',  0};
  EXPECT_EQ(std::memcmp(block.data(), expected, sizeof(expected)), 0);
  // Bytes 17 to 54 are the unused name units after "AB" (which fills 13 to 16) and must be zero.
  for (int i = 17; i < 13 + 42; ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[55], 0x04);  // value
  EXPECT_EQ(block[58], 0x01);
  EXPECT_EQ(block[59], 0x01);  // card flag
  EXPECT_EQ(block[63], 0x00);  // entry ends at 63: 55 bytes
  EXPECT_EQ(block[64], 0x00);

  TimeRankingTable times(u"localtime");
  times.Init();
  times.Insert(TimeEntry(1, u"X", 250, 7, 0));
  times.Insert(TimeEntry(2, u"Y", 100, 7, 0));
  const std::vector<uint8_t> timeBlock = Block(times);
  // Y, with the smaller time, sorts second, so its character byte sits one 59-byte time entry
  // after offset 8.
  EXPECT_EQ(timeBlock[8 + 59], 2);  // the second entry starts 59 bytes after the first
}

// Each damaged copy of a good two-entry block must be rejected whole. The cases are a count of 25,
// larger than the 20 places; a changed version byte; data cut to 8 + 55 + 20 = 83 bytes, which
// ends inside the second entry; and a name unit count of 20 instead of 21.
TEST(LocalRankingTest, BadBlocksAreDroppedWhole) {
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  scores.Init();
  scores.Insert(ScoreEntry(1, u"ONE", 10, 0));
  scores.Insert(ScoreEntry(2, u"TWO", 5, 0));
  std::vector<uint8_t> good = Block(scores);

  std::vector<uint8_t> tooMany = good;
  tooMany[4] = 25;
  std::vector<uint8_t> otherVersion = good;
  otherVersion[2] = 2;
  std::vector<uint8_t> shortData(good.begin(), good.begin() + 8 + 55 + 20);
  std::vector<uint8_t> badName = good;
  badName[9] = 20;
  for (std::vector<uint8_t>* bad : {&tooMany, &otherVersion, &shortData, &badName}) {
    ScoreRankingTable read(u"localscore", ScoreRankingTable::kScores);
    BinaryStream reader(bad->data(), static_cast<int32_t>(bad->size()), BinaryStreamMode::kRead);
    EXPECT_EQ(read.Deserialize(reader), 0);
    EXPECT_EQ(read.GetCount(), 0);  // nothing of a failed block stays
  }
  ScoreRankingTable read(u"localscore", ScoreRankingTable::kScores);
  BinaryStream reader(good.data(), static_cast<int32_t>(good.size()), BinaryStreamMode::kRead);
  ASSERT_EQ(read.Deserialize(reader), 1);
  EXPECT_EQ(read.GetCount(), 2);
  EXPECT_EQ(std::u16string(ScoreAt(read, 1).name), u"TWO");
}

// Each test gets a fresh backup folder and a session created over it, so the tables start from
// defaults saved into that folder.
class SessionRankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.Initialize();
    ASSERT_EQ(context_.CreateSession(), 1);
    context_.lanPlay = 0;  // a cabinet alone: the values come from the player records
  }
  void TearDown() override {
    context_.ReleaseSession();
    context_.Initialize();
  }
  void SetSide(int side, int32_t score, int32_t wins) {
    PlayerSetup& player = context_.players[side];
    player.character = 3;
    CopyName(player.playerName, u"ACE");
    player.score = score;
    player.winCount = wins;
  }
  // Zeroes all kPlayerNameUnits units, then copies the name up to its terminator.
  static void CopyName(char16_t* target, const char16_t* name) {
    for (int i = 0; i < kPlayerNameUnits; ++i) target[i] = 0;
    for (int i = 0; name[i] != 0; ++i) target[i] = name[i];
  }

  BackupFolder folder_;
  GameContext& context_ = GameContext::Instance();
};

// Creating the session saves the score, time and wins tables once each; the usage table gets no
// file.
TEST_F(SessionRankingTest, SessionLoadsDefaultsAndSavesThem) {
  EXPECT_EQ(context_.scoreTable.GetCount(), 20);
  EXPECT_EQ(context_.timeTable.GetCount(), 20);
  EXPECT_EQ(context_.winsTable.GetCount(), 20);
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localscore"), 1);
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localtime"), 1);
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localwins"), 1);
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localusage"), 0);
  EXPECT_EQ(context_.HasRankingPlace(), 0);
}

// 41000 falls between the defaults 42000 and 40000, so it takes place 5. Advancing the clock gives
// the saved file a newer time stamp than the defaults' file, so the next session reads it.
TEST_F(SessionRankingTest, EnteredScoreIsSavedAndReadBackByTheNextSession) {
  SetSide(0, 41000, 0);
  EXPECT_EQ(context_.FindRankingPlace(0), 5);
  EXPECT_EQ(context_.QualifiesForRanking(0), 1);
  context_.EnterRanking(0);
  EXPECT_EQ(context_.scorePlace, 5);
  EXPECT_EQ(context_.winsPlace, -1);  // no wins: no wins entry
  EXPECT_EQ(context_.timePlace, -1);
  EXPECT_EQ(context_.HasRankingPlace(), 1);

  folder_.Clock().Advance(1);
  context_.ReleaseSession();
  ASSERT_EQ(context_.CreateSession(), 1);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 5).value, 41000);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 4).value, 42000);
  EXPECT_EQ(std::u16string(ScoreAt(context_.scoreTable, 5).name), u"ACE");
}

// A remaining time of 30.5 seconds is stored as 3050, in hundredths. With a trial time present
// only the time table is entered, even though 60000 would top the score table.
TEST_F(SessionRankingTest, TrialTimeEntersOnlyTheTimeTable) {
  SetSide(0, 60000, 4);
  context_.matchResult.mode2RemainingTime = FixedFromInt(30) + kFixedOne / 2;  // 30.5 s
  EXPECT_EQ(context_.FindRankingPlace(0), 0);
  context_.EnterRanking(0);
  EXPECT_EQ(context_.timePlace, 0);
  EXPECT_EQ(context_.scorePlace, -1);
  EXPECT_EQ(context_.winsPlace, -1);
  EXPECT_EQ(TimeAt(context_.timeTable, 0).time, 3050);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 0).value, 50000);
}

// A score of 100 places nowhere and gives scorePlace -2, while 5 wins take place 0; with 1 win and
// 100 points the player does not qualify at all.
TEST_F(SessionRankingTest, WinsAloneAndResultsThatPlaceNowhere) {
  SetSide(1, 100, 5);
  EXPECT_EQ(context_.FindRankingPlace(1), 0);
  context_.EnterRanking(1);
  EXPECT_EQ(context_.scorePlace, -2);
  EXPECT_EQ(context_.winsPlace, 0);
  SetSide(1, 100, 1);
  EXPECT_EQ(context_.QualifiesForRanking(1), 0);
}

// With lanPlay 1 the values come from matchResult.players[localSide].setup, so 49000 takes place 1
// under the top default of 50000.
TEST_F(SessionRankingTest, OnALanSideZeroIsThisCabinetsPlayerInTheMatchResult) {
  context_.lanPlay = 1;
  context_.localSide = 1;
  BattlePlayerSetup& mine = context_.matchResult.players[1].setup;
  mine.characterId = 6;
  mine.name[0] = u'Z';
  mine.carriedScore = 49000;
  mine.winStreak = 0;
  mine.cardFlag = 1;
  SetSide(0, 10, 0);  // the player records do not count on a LAN
  EXPECT_EQ(context_.FindRankingPlace(0), 1);
  context_.EnterRanking(0);
  EXPECT_EQ(context_.scorePlace, 1);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 1).character, 6);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 1).cardFlag, 1u);
  EXPECT_EQ(std::u16string(ScoreAt(context_.scoreTable, 1).name), u"Z");
}

// The lines the backup store said about one record.
std::vector<std::string> LinesAbout(const platform::DebugCapture& capture, const char* record) {
  // Keeps each captured debug line that contains the record name.
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find(record) != std::string::npos) lines.push_back(text);
  }
  return lines;
}

// The boot after the test menu loads the tables again. A table the cabinet plays with whose
// newest file cannot be read (another user's file, a failing medium) keeps its entries: the older
// file behind it lacks the latest one. Nothing is saved over the file until a player's entry,
// which saves the entries in use.
TEST_F(SessionRankingTest, ATableInUseKeepsItsEntriesWhenItsNewestFileCannotBeRead) {
  SetSide(0, 41000, 0);
  folder_.Clock().Advance(1);
  context_.EnterRanking(0);  // localscore_20250314120001.rnk
  ASSERT_EQ(context_.scorePlace, 5);

  FailingDrive drive;
  // Only the newest file, written by the entry above, becomes unreadable; the older defaults file
  // stays readable.
  drive.unreadable = "localscore_20250314120001";
  platform::DebugCapture capture;
  context_.ReleaseSession();
  ASSERT_EQ(context_.CreateSession(), 1);
  context_.lanPlay = 0;
  ASSERT_EQ(context_.scoreTable.GetCount(), 20);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 5).value, 41000);
  EXPECT_EQ(std::u16string(ScoreAt(context_.scoreTable, 5).name), u"ACE");
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localscore"), 2) << "nothing saved over the file";
  EXPECT_EQ(LinesAbout(capture, "localscore.rnk"),
            std::vector<std::string>{"backup: localscore.rnk: " +
                                     folder_.Path("localscore_20250314120001.rnk") +
                                     " cannot be read: Permission denied; the record in use is "
                                     "kept\n"});
  // A kept table is not marked as held, so there is nothing pending to save.
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0) << "the end of the run saves nothing either";

  // 43000 goes above the default 42000 at place 4, which pushes 41000 from 5 to 6; the new save
  // writes both entries.
  SetSide(0, 43000, 0);
  folder_.Clock().Advance(1);
  context_.EnterRanking(0);
  EXPECT_EQ(context_.scorePlace, 4);
  drive.Mend();
  ScoreRankingTable stored(u"localscore", ScoreRankingTable::kScores);
  ASSERT_EQ(stored.Load(), 1);
  EXPECT_EQ(ScoreAt(stored, 4).value, 43000);
  EXPECT_EQ(ScoreAt(stored, 6).value, 41000);
}

// A table the cabinet plays with whose newest file was damaged after the boot read it keeps its
// entries through the boot after the test menu: the damaged file is deleted, named with the line,
// and the entries in use are saved again at once, so that the next start reads them rather than
// the older table.
TEST_F(SessionRankingTest, ATableInUseKeepsItsEntriesWhenItsNewestFileIsDamaged) {
  SetSide(0, 41000, 0);
  folder_.Clock().Advance(1);
  context_.EnterRanking(0);  // localscore_20250314120001.rnk
  ASSERT_EQ(context_.scorePlace, 5);
  // Corrupts one byte of the newest file so that its check fails when it is read.
  FlipBackupFileByte(folder_.Path("localscore_20250314120001.rnk"), 12 + 100);

  folder_.Clock().Advance(1);
  platform::DebugCapture capture;
  context_.ReleaseSession();
  ASSERT_EQ(context_.CreateSession(), 1);
  context_.lanPlay = 0;
  ASSERT_EQ(context_.scoreTable.GetCount(), 20);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 5).value, 41000);
  // Not held: the entries in use were saved again at once.
  EXPECT_FALSE(context_.scoreTable.IsHeld());
  EXPECT_EQ(LinesAbout(capture, "localscore.rnk"),
            std::vector<std::string>{"backup: localscore.rnk: " +
                                     folder_.Path("localscore_20250314120001.rnk") +
                                     " is damaged (check value); the record in use is kept\n"});
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("localscore_20250314120001.rnk")));
  ScoreRankingTable stored(u"localscore", ScoreRankingTable::kScores);
  ASSERT_EQ(stored.Load(), 1);
  EXPECT_EQ(ScoreAt(stored, 5).value, 41000);
  EXPECT_EQ(std::u16string(ScoreAt(stored, 5).name), u"ACE");
}

// A start whose stored table cannot be read at all (its every file another user's) shows the
// defaults but does not save them: as a newer file they would outrank the operator's table at the
// next start. The first player's entry saves the table.
TEST_F(SessionRankingTest, DefaultsForATableThatCannotBeReadAreShownButNotSaved) {
  SetSide(0, 41000, 0);
  folder_.Clock().Advance(1);
  context_.EnterRanking(0);
  context_.ReleaseSession();
  context_.Initialize();  // the program starts anew

  FailingDrive drive;
  // The prefix makes every localscore file unreadable, the defaults file included.
  drive.unreadable = "localscore_";
  platform::DebugCapture capture;
  folder_.Clock().Advance(1);
  ASSERT_EQ(context_.CreateSession(), 1);
  context_.lanPlay = 0;
  ASSERT_EQ(context_.scoreTable.GetCount(), 20);
  EXPECT_EQ(ScoreAt(context_.scoreTable, 5).value, 40000) << "the defaults";
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localscore"), 2) << "the defaults are not saved";
  EXPECT_EQ(LinesAbout(capture, "localscore.rnk"),
            std::vector<std::string>{"backup: localscore.rnk: " +
                                     folder_.Path("localscore_20250314120001.rnk") +
                                     " cannot be read: Permission denied\n"});
  EXPECT_EQ(context_.timeTable.GetCount(), 20);
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0) << "nor at the end of the run";

  // The first entry after an unreadable start saves the table, giving a third file.
  SetSide(0, 45000, 0);
  context_.EnterRanking(0);
  EXPECT_EQ(context_.scorePlace, 3);
  EXPECT_EQ(BackupStore::Count(u"rnk", u"localscore"), 3);
}

// A table whose save failed (a full disk) keeps its entry through the boot after the test menu:
// the boot saves it rather than reading the older table on the drive, and holds it again while
// the drive still takes nothing.
TEST_F(SessionRankingTest, AHeldTableIsSavedByTheNextBootRatherThanReadOver) {
  FailingDrive drive;
  // Every file creation now fails with ENOSPC, so the entry's save fails and the table is held.
  drive.createError = ENOSPC;
  SetSide(0, 41000, 0);
  folder_.Clock().Advance(1);
  context_.EnterRanking(0);
  ASSERT_TRUE(context_.scoreTable.IsHeld());

  // On the first pass the drive is still full: the boot keeps the entry and the table stays held.
  // On the second pass the drive has room again: the boot saves the table and it is no longer
  // held.
  for (bool mended : {false, true}) {
    SCOPED_TRACE(mended ? "room again" : "still full");
    if (mended) drive.Mend();
    folder_.Clock().Advance(1);
    context_.ReleaseSession();
    ASSERT_EQ(context_.CreateSession(), 1);
    ASSERT_EQ(context_.scoreTable.GetCount(), 20);
    EXPECT_EQ(ScoreAt(context_.scoreTable, 5).value, 41000);
    EXPECT_EQ(context_.scoreTable.IsHeld(), !mended);
  }
  ScoreRankingTable stored(u"localscore", ScoreRankingTable::kScores);
  ASSERT_EQ(stored.Load(), 1);
  EXPECT_EQ(ScoreAt(stored, 5).value, 41000);
}

// With no usage recorded, all 19 entries have rate 0 and sit in character order. With counts of 3
// and 1 out of 4, the rates are 3/4 = 75% and 1/4 = 25%; the characters at zero follow, starting
// with character 0.
TEST_F(SessionRankingTest, UsageRatesFromTheBookkeeping) {
  Bookkeeping& book = Bookkeeping::Instance();
  book.ResetState();
  context_.UpdateUsageRanking();
  ASSERT_EQ(context_.usageTable.GetCount(), 19);
  for (int i = 0; i < 19; ++i) {
    const UsageEntry* entry = static_cast<const UsageEntry*>(context_.usageTable.GetEntry(i));
    EXPECT_EQ(entry->character, i);
    EXPECT_EQ(entry->rate, 0.0f);
  }
  book.Record().totals.usage[4] = 3;
  book.Record().totals.usage[9] = 1;
  context_.UpdateUsageRanking();
  const UsageEntry* first = static_cast<const UsageEntry*>(context_.usageTable.GetEntry(0));
  const UsageEntry* second = static_cast<const UsageEntry*>(context_.usageTable.GetEntry(1));
  EXPECT_EQ(first->character, 4);
  EXPECT_FLOAT_EQ(first->rate, 75.0f);
  EXPECT_EQ(second->character, 9);
  EXPECT_FLOAT_EQ(second->rate, 25.0f);
  EXPECT_EQ(static_cast<const UsageEntry*>(context_.usageTable.GetEntry(2))->character, 0);
  book.ResetState();
}

}  // namespace
