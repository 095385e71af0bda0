#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <vector>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "platform/system/DebugOutput.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"

namespace {

class BookkeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.SetTime(2025, 3, 14, 12, 0, 0);
    book_.ResetState();
  }
  void At(int day, int hour, int minute, int second) {
    folder_.SetTime(2025, 3, day, hour, minute, second);
  }
  uint32_t Total(int32_t counter) const { return book_.Record().totals.counters[counter]; }
  uint32_t Day(int index, int32_t counter) const {
    return book_.Record().daily[index].counters[counter];
  }

  BackupFolder folder_;
  Bookkeeping& book_ = Bookkeeping::Instance();
};

TEST_F(BookkeepingTest, CoinIsCountedInEveryPeriodAndSavedAtTheNextClockUpdate) {
  book_.AddCoins(1, 2);
  book_.AddCoinCredits(1);
  book_.AddServiceCredits(1);
  book_.AddCoins(2, 5);  // no such player
  EXPECT_EQ(Total(kCoins2P), 2u);
  EXPECT_EQ(Day(0, kCoins2P), 2u);
  EXPECT_EQ(book_.Record().monthly[0].counters[kCoins2P], 2u);
  EXPECT_EQ(Total(kCoins1P), 0u);
  EXPECT_EQ(Total(kCoinCredits), 1u);
  EXPECT_EQ(Total(kServiceCredits), 1u);
  EXPECT_EQ(BackupStore::Count(u"bkd", u"bookkeeping"), 0);
  EXPECT_EQ(book_.UpdateClock(), 1);
  EXPECT_EQ(BackupStore::Count(u"bkd", u"bookkeeping"), 1);
  EXPECT_EQ(book_.UpdateClock(), 0);
}

TEST_F(BookkeepingTest, CountersSaturateInsteadOfWrapping) {
  book_.Record().totals.counters[kCoins1P] = 0xFFFFFFF0u;
  book_.AddCoins(0, 0x20);
  EXPECT_EQ(Total(kCoins1P), 0xFFFFFFFFu);
  EXPECT_EQ(Day(0, kCoins1P), 0x20u);
}

TEST_F(BookkeepingTest, IdleCabinetSavesEveryThirtySeconds) {
  At(14, 12, 0, 29);
  EXPECT_EQ(book_.UpdateClock(), 0);
  At(14, 12, 0, 30);
  EXPECT_EQ(book_.UpdateClock(), 1);
  EXPECT_EQ(Total(kPowerOnSeconds), 30u);
  // While someone plays the 30-second save does not apply.
  book_.PlayStart(0);
  book_.UpdateClock();
  At(14, 12, 1, 30);
  EXPECT_EQ(book_.UpdateClock(), 0);
}

TEST_F(BookkeepingTest, PlaySegmentsContinuesAndLongestAndShortest) {
  book_.PlayStart(0);
  book_.PlayStart(0);  // already playing: nothing
  EXPECT_EQ(Total(kPlaysStarted), 1u);
  At(14, 12, 0, 40);
  book_.PlayContinue(0);
  At(14, 12, 0, 50);
  book_.PlayStart(1);
  At(14, 12, 1, 0);
  book_.UpdateClock();
  At(14, 12, 1, 10);
  book_.PlayEnd(0);
  EXPECT_TRUE(book_.IsPlayActive());
  At(14, 12, 1, 15);
  book_.PlayEnd(1);
  EXPECT_FALSE(book_.IsPlayActive());
  EXPECT_EQ(Total(kContinues), 1u);
  EXPECT_EQ(Total(kPlaysStarted), 2u);
  // Segments: side 0 40 s then 30 s, side 1 25 s.
  EXPECT_EQ(Total(kPlaySegmentSeconds), 95u);
  EXPECT_EQ(Total(kLongestPlaySeconds), 40u);
  EXPECT_EQ(Total(kShortestPlaySeconds), 25u);
  // Play-active time counted by the clock update from the first start: 60 s at 12:01:00.
  EXPECT_EQ(Total(kPlayActiveSeconds), 60u);
}

TEST_F(BookkeepingTest, PlayOverMidnightCountsInTheOldAndTheNewDay) {
  At(14, 23, 59, 50);
  book_.UpdateClock();
  book_.PlayStart(0);
  At(14, 23, 59, 55);
  book_.UpdateClock();
  At(15, 0, 0, 5);
  book_.UpdateClock();  // 10 more seconds for the old day, then the roll-over
  At(15, 0, 0, 20);
  book_.PlayEnd(0);
  EXPECT_EQ(Day(1, kPlaySegmentSeconds), 15u);
  EXPECT_EQ(Day(0, kPlaySegmentSeconds), 15u);
  EXPECT_EQ(Total(kPlaySegmentSeconds), 30u);
  EXPECT_EQ(Day(0, kLongestPlaySeconds), 30u);
  EXPECT_EQ(book_.Record().daily[0].startTime, platform::UtcSeconds(2025, 3, 15, 0, 0, 5));
}

TEST_F(BookkeepingTest, RollOverTakesOneStepForManyDaysAndMonths) {
  book_.AddCoins(0, 1);
  book_.Record().daily[5].counters[kCoins1P] = 77;
  book_.RollOver(platform::UtcSeconds(2025, 5, 20, 8, 0, 0), platform::WallTimeNow());
  EXPECT_EQ(Day(1, kCoins1P), 1u);
  EXPECT_EQ(Day(0, kCoins1P), 0u);
  EXPECT_EQ(Day(6, kCoins1P), 77u);
  EXPECT_EQ(book_.Record().monthly[1].counters[kCoins1P], 1u);
  EXPECT_EQ(book_.Record().monthly[0].startTime, platform::UtcSeconds(2025, 5, 20, 8, 0, 0));
  EXPECT_EQ(Total(kCoins1P), 1u);
  EXPECT_TRUE(book_.IsSaveRequested());
}

TEST_F(BookkeepingTest, ClockSetBackKeepsTheStatistics) {
  book_.AddCoins(0, 3);
  const int64_t earlier = platform::UtcSeconds(2025, 1, 2, 9, 0, 0);
  book_.RollOver(earlier, platform::WallTimeNow());
  EXPECT_EQ(Total(kCoins1P), 3u);
  EXPECT_EQ(Day(0, kCoins1P), 3u);
  EXPECT_EQ(book_.Record().daily[0].startTime, earlier);
  EXPECT_EQ(book_.Record().monthly[0].startTime, earlier);
}

TEST_F(BookkeepingTest, VersusResultsAndCharacterUseNeedAPlayAndKnownCharacters) {
  book_.AddVersusResult(0, 1, 2);
  book_.AddCharacterUse(3, 1);
  EXPECT_EQ(Total(kVersusResults), 0u);
  EXPECT_EQ(book_.Record().totals.usage[3], 0u);
  book_.PlayStart(0);
  book_.AddCharacterUse(3, 1);
  book_.AddCharacterUse(24, 1);
  EXPECT_EQ(book_.Record().totals.usage[3], 1u);
  EXPECT_EQ(Total(kCardPlays), 1u);
  book_.AddVersusResult(0, 1, 2);
  book_.AddVersusResult(1, 1, 2);
  book_.AddVersusResult(1, 1, 2);
  book_.AddVersusResult(5, 1, 2);
  book_.AddVersusResult(0, 24, 2);
  EXPECT_EQ(Total(kVersusResults), 4u);
  EXPECT_EQ(book_.Record().totals.versus[1][2], -1);
  EXPECT_EQ(book_.Record().totals.versus[2][1], 1);
  book_.Record().totals.versus[4][5] = 32767;
  book_.Record().totals.versus[5][4] = -32767;
  book_.AddVersusResult(0, 4, 5);
  EXPECT_EQ(book_.Record().totals.versus[4][5], 32767);
  EXPECT_EQ(book_.Record().totals.versus[5][4], -32767);
}

TEST_F(BookkeepingTest, PayloadLayoutAndLoadAfterFiveDaysOff) {
  book_.AddCoins(0, 0x01020304);
  book_.PlayStart(0);
  book_.AddCharacterUse(23, 0);
  book_.AddVersusResult(0, 23, 22);
  book_.Record().openSegments[1] = 0x0A0B0C0D;
  std::vector<uint8_t> payload(BookkeepingRecord::kPayloadSize, 0);
  BinaryStream writer(payload.data(), BookkeepingRecord::kPayloadSize, BinaryStreamMode::kWrite);
  ASSERT_EQ(book_.Record().Serialize(writer), 1);
  book_.Record().openSegments[1] = 0;
  // The periods end at 4008; the two sides' running play segments follow.
  EXPECT_EQ(writer.GetPosition(), 4016);
  EXPECT_EQ(payload[4008], 0);
  EXPECT_EQ(payload[4012], 0x0D);
  EXPECT_EQ(payload[4015], 0x0A);
  EXPECT_EQ(std::memcmp(payload.data(), "bkd\0\x00\x00\x01\x00", 8), 0);
  EXPECT_EQ(payload[16], 0x04);                                // totals counter 0
  EXPECT_EQ(payload[72 + 4 * 23], 1);                          // usage of character 23
  EXPECT_EQ(payload[168 + 2 * (23 * 24 + 22)], 1);             // versus[23][22]
  EXPECT_EQ(payload[168 + 2 * (22 * 24 + 23)], 0xFF);          // versus[22][23] = -1
  const int64_t today = book_.Record().daily[0].startTime;
  EXPECT_EQ(std::memcmp(&payload[1320], &today, 8), 0);        // daily period 0 start
  EXPECT_EQ(payload[1320 + 8], 0x04);                          // its counter 0
  EXPECT_EQ(payload[3240 + 8], 0x04);                          // monthly period 0, counter 0

  ASSERT_EQ(book_.Save(), 1);
  At(19, 9, 0, 0);
  book_.ResetState();
  ASSERT_EQ(book_.LoadRecord(), 0);
  EXPECT_EQ(Total(kCoins1P), 0x01020304u);
  EXPECT_EQ(Day(1, kCoins1P), 0x01020304u);  // shifted by one day, not five
  EXPECT_EQ(Day(0, kCoins1P), 0u);
  EXPECT_EQ(book_.Record().totals.versus[23][22], 1);
}

TEST_F(BookkeepingTest, LoadWithoutAFileWritesTheClearedRecord) {
  ASSERT_EQ(book_.LoadRecord(), 0);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"bookkeeping_20250314120000.bkd"});
}

// A play cut off (a power cut, a lost display) never ends: at the next start its segment, as the
// record last saw it, counts as the longest and shortest, as its start, play time and segment
// seconds already did. A later play of its own is measured against it.
TEST_F(BookkeepingTest, APlayCutOffCountsAsASegmentAtTheNextStart) {
  book_.PlayStart(0);  // 12:00:00
  At(14, 12, 1, 40);
  book_.AddCoins(0, 1);
  ASSERT_EQ(book_.UpdateClock(), 1);  // saved 100 seconds into the play; then the power goes
  At(14, 12, 10, 0);
  ASSERT_EQ(book_.Restart(), 0);
  for (const int32_t counter : {kPlayActiveSeconds, kPlaySegmentSeconds, kLongestPlaySeconds,
                                kShortestPlaySeconds}) {
    EXPECT_EQ(Total(counter), 100u) << counter;
    EXPECT_EQ(Day(0, counter), 100u) << counter;
    EXPECT_EQ(book_.Record().monthly[0].counters[counter], 100u) << counter;
  }
  EXPECT_EQ(Total(kPlaysStarted), 1u);

  book_.PlayStart(1);
  At(14, 12, 10, 30);
  book_.PlayEnd(1);
  ASSERT_EQ(book_.UpdateClock(), 1);
  EXPECT_EQ(Total(kLongestPlaySeconds), 100u);
  EXPECT_EQ(Total(kShortestPlaySeconds), 30u);
  // Nothing runs now, so a second start counts nothing again.
  ASSERT_EQ(book_.Restart(), 0);
  EXPECT_EQ(Total(kLongestPlaySeconds), 100u);
  EXPECT_EQ(Total(kShortestPlaySeconds), 30u);
  EXPECT_EQ(Total(kPlaySegmentSeconds), 130u);
}

// The test menu reloads the record during a play: the stored running segment is that play's
// own, which goes on and counts once, whole, when it ends.
TEST_F(BookkeepingTest, AReloadDuringAPlayLeavesItsRunningSegmentToIt) {
  book_.PlayStart(0);
  At(14, 12, 1, 40);
  book_.AddCoins(0, 1);
  ASSERT_EQ(book_.UpdateClock(), 1);
  ASSERT_EQ(book_.LoadRecord(), 0);
  EXPECT_EQ(Total(kLongestPlaySeconds), 0u);
  At(14, 12, 2, 0);
  book_.PlayEnd(0);
  EXPECT_EQ(Total(kLongestPlaySeconds), 120u);
  EXPECT_EQ(Total(kShortestPlaySeconds), 120u);
}

// Coins counted while the drive takes no files are held: a boot (as after the test menu) keeps
// them rather than reload the older stored figures, they are tried again every 30 seconds also
// during a play, and are saved once the drive takes files again. The operator reads one line for
// the failure and one for the save.
TEST_F(BookkeepingTest, FiguresTheDriveCannotTakeAreHeldAndSavedLater) {
  ASSERT_EQ(book_.LoadRecord(), 0);  // the cleared record, stored at 12:00:00
  platform::DebugCapture capture;
  FailingDrive drive;
  drive.createError = EROFS;
  book_.AddCoins(0, 5);
  At(14, 12, 0, 1);
  EXPECT_EQ(book_.UpdateClock(), 0);
  EXPECT_EQ(book_.Restart(), -1);
  EXPECT_EQ(Total(kCoins1P), 5u);

  book_.PlayStart(0);
  At(14, 12, 0, 2);
  EXPECT_EQ(book_.UpdateClock(), 0);
  drive.Mend();
  // The play's start asked for a save at 12:00:01, which failed at the next clock update.
  At(14, 12, 0, 30);
  EXPECT_EQ(book_.UpdateClock(), 0) << "29 seconds since the last request";
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"bookkeeping_20250314120000.bkd"});
  At(14, 12, 0, 31);
  EXPECT_EQ(book_.UpdateClock(), 1);
  EXPECT_EQ(capture.Texts().size(), 2u);
  EXPECT_TRUE(capture.Contains("bookkeeping.bkd cannot be saved as ")) << capture.Texts()[0];
  EXPECT_TRUE(capture.Contains("bookkeeping.bkd is saved again, as "));

  book_.ResetState();
  ASSERT_EQ(book_.LoadRecord(), 0);
  EXPECT_EQ(Total(kCoins1P), 5u);
}

}  // namespace
