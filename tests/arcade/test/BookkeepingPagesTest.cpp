/*
 * Drives the operator test menu's bookkeeping and backup-clear pages through TestMenuFixture, and
 * checks what they draw and what they store. BookkeepingPagesTest resets the Bookkeeping singleton
 * in its constructor and writes counters straight into its record. It then opens a page by
 * choosing menu captions and renders one frame, so screen_ holds that page's text. Expected rows
 * are picked by their y position, and the expected strings join caption and value with a bar.
 * BackupClearTest first saves or writes backup data, then works the confirm page with cabinet
 * buttons and checks both the stored data and the data in memory.
 */
#include <gtest/gtest.h>

#include "arcade/test/BackupClearPages.h"
#include "arcade/test/BookkeepingPages.h"
#include "arcade/test/TestMenuFixture.h"
#include "platform/system/WallClock.h"
#include "scene/GameContext.h"

namespace {

// Each test starts from a reset record, so counters left by another test cannot leak into the
// totals or periods checked here.
class BookkeepingPagesTest : public TestMenuFixture {
 protected:
  BookkeepingPagesTest() {
    // ResetState stamped today's and this month's periods with the fixture's clock.
    Bookkeeping::Instance().ResetState();
  }
  // Start opens the top menu, then BOOKKEEPING and the named sub-page are chosen. The final Frame
  // draws that sub-page so screen_ reflects it before any check.
  void Open(const char* caption) {
    Start();
    Choose("BOOKKEEPING");
    Choose(caption);
    Frame();
  }
  // Returns a live reference, so whatever is written before Open is what the page reads when it
  // draws.
  BookkeepingRecord& Record() { return Bookkeeping::Instance().Record(); }
};

TEST_F(BookkeepingPagesTest, SummaryShowsTheTotals) {
  uint32_t* c = Record().totals.counters;
  // 259200 + 14400 + 300 + 6 = 273906 seconds, which the page splits into 3 days, 4 hours, 5
  // minutes and 6 seconds.
  c[kPowerOnSeconds] = 3 * 86400 + 4 * 3600 + 5 * 60 + 6;
  c[kPlayActiveSeconds] = 59;
  // Average play time divides this by normal plus continue plays: 900 / (2 + 1) = 300 seconds,
  // shown as 00H 05M 00S.
  c[kPlaySegmentSeconds] = 900;
  c[kPlaysStarted] = 2;
  c[kContinues] = 1;
  c[kLongestPlaySeconds] = 3 * 86400;  // whole hours, days included
  // 400000 seconds is 111 hours, 6 minutes and 40 seconds. The expected row keeps the minutes and
  // seconds but caps the hours at 99.
  c[kShortestPlaySeconds] = 400000;    // more than 99 hours
  c[kCoins1P] = 7;
  c[kCoins2P] = 5;
  c[kCoinCredits] = 4;
  c[kServiceCredits] = 2;
  // Nine digits, so the row shows the eight-digit cap 99999999.
  c[kCardPlays] = 100000000;
  Open("SUMMARY");
  // Summary rows sit 16 pixels apart, starting at y 64.
  EXPECT_EQ(screen_.At(64), "TOTAL TIME:|0003D 04H 05M 06S");
  EXPECT_EQ(screen_.At(80), "TOTAL PLAY TIME:|0000D 00H 00M 59S");
  EXPECT_EQ(screen_.At(96), "AVERAGE PLAY TIME:|00H 05M 00S");
  EXPECT_EQ(screen_.At(112), "LONGEST PLAY TIME:|72H 00M 00S");
  EXPECT_EQ(screen_.At(128), "SHORTEST PLAY TIME:|99H 06M 40S");
  // TOTAL COIN is the two coin counters summed, 7 + 5. TOTAL CREDIT below is 4 + 2, and TOTAL PLAY
  // is 2 + 1.
  EXPECT_EQ(screen_.At(144), "TOTAL COIN:|12");
  EXPECT_EQ(screen_.At(160), "COIN CREDIT:|4");
  EXPECT_EQ(screen_.At(176), "SERVICE CREDIT:|2");
  EXPECT_EQ(screen_.At(192), "TOTAL CREDIT:|6");
  EXPECT_EQ(screen_.At(208), "NORMAL PLAY:|2");
  EXPECT_EQ(screen_.At(224), "CONTINUE PLAY:|1");
  EXPECT_EQ(screen_.At(240), "TOTAL PLAY:|3");
  EXPECT_EQ(screen_.At(256), "CARD:|99999999");
  // Captions are checked for their drawing flags and x offset as well as for their text.
  const DrawnText* caption = screen_.Find("CARD:");
  EXPECT_EQ(caption->flags, 18);
  EXPECT_EQ(caption->x, -12);
  EXPECT_NE(screen_.Find("BOOKKEEPING - SUMMARY"), nullptr);
  // SERVICE leaves for the bookkeeping list with the cursor back on its first row.
  Press(kCabinetService);
  EXPECT_EQ(PageId(), kTestBookkeeping);
  EXPECT_EQ(OptionPage()->Cursor(), 0);
}

// 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits; the expected cap means the total must not wrap.
// With no plays counted, the average must come out as zero instead of dividing by zero.
TEST_F(BookkeepingPagesTest, SumsThatOverflowShowTheCap) {
  Record().totals.counters[kCoins1P] = 0xFFFFFFF0u;
  Record().totals.counters[kCoins2P] = 0x20u;
  Open("SUMMARY");
  EXPECT_EQ(screen_.At(144), "TOTAL COIN:|99999999");
  EXPECT_EQ(screen_.At(96), "AVERAGE PLAY TIME:|00H 00M 00S");
}

// Only the current day has a start time. Its row is drawn in white, the other fourteen rows at y
// 96 to 304 are grey dashes, and nothing is drawn at y 320.
TEST_F(BookkeepingPagesTest, FreshCabinetShowsTodayAndFourteenEmptyDays) {
  Open("DAILY HISTOGRAM");
  EXPECT_EQ(screen_.At(64), "DATE       COIN SERV PLAY CONT CARD AVERAGE");
  EXPECT_EQ(screen_.At(80), "14/03/2025    0    0    0    0    0 00:00:00");
  EXPECT_EQ(screen_.Find("14/03/2025    0    0    0    0    0 00:00:00")->colour, kTestWhite);
  for (int i = 1; i < 15; ++i) {
    const int32_t y = 80 + 16 * i;
    EXPECT_EQ(screen_.At(y), "--/--/----    -    -    -    -    - --:--:--") << y;
  }
  EXPECT_EQ(screen_.Find("--/--/----    -    -    -    -    - --:--:--")->colour, kTestGrey);
  EXPECT_EQ(screen_.At(320), "");
  EXPECT_EQ(screen_.Find("DATE       COIN SERV PLAY CONT CARD AVERAGE")->x, -272);
}

TEST_F(BookkeepingPagesTest, HistogramLineCapsCellsAndWrapsTheAverageHours) {
  // daily[0] is the current day's row.
  uint32_t* c = Record().daily[0].counters;
  // 9000 + 2000 = 11000 coins overflow the four-character cell and are shown as 9999.
  c[kCoins1P] = 9000;
  c[kCoins2P] = 2000;
  c[kServiceCredits] = 3;
  c[kPlaysStarted] = 1;
  // 90000 seconds over 1 play is 25 hours, yet the AVERAGE cell shows 01:00:00, so its hours wrap
  // past 24.
  c[kPlaySegmentSeconds] = 90000;  // 25 hours over one play
  Record().monthly[0].counters[kPlaysStarted] = 12;
  Open("DAILY HISTOGRAM");
  EXPECT_EQ(screen_.At(80), "14/03/2025 9999    3    1    0    0 01:00:00");
  // Button 1 returns to the bookkeeping list so the monthly page can be chosen.
  Press(kCabinetButton1);
  Choose("MONTHLY HISTOGRAM");
  Frame();
  EXPECT_EQ(screen_.At(64), "   DATE    COIN SERV PLAY CONT CARD AVERAGE");
  EXPECT_EQ(screen_.At(80), "   03/2025    0    0   12    0    0 00:00:00");
  // Twelve monthly rows run from y 80 to 256; the row after them is empty.
  EXPECT_EQ(screen_.At(256), "   --/----    -    -    -    -    - --:--:--");
  EXPECT_EQ(screen_.At(272), "");
}

// With the current day's start time cleared, no day counts as started, so DOWN stays on the
// histogram.
TEST_F(BookkeepingPagesTest, DetailNeedsAStartedPeriod) {
  Record().daily[0].startTime = 0;
  Open("DAILY HISTOGRAM");
  Press(kCabinetDown);
  EXPECT_EQ(PageId(), kTestDailyHistogram);
}

TEST_F(BookkeepingPagesTest, DetailStepsOverPeriodsThatNeverStarted) {
  // Periods 2 and 29 get start times whole days before the current one. Every other slot is left
  // as ResetState left it.
  const int64_t today = Record().daily[0].startTime;
  Record().daily[2].startTime = today - 2 * 86400;
  Record().daily[29].startTime = today - 29 * 86400;
  Record().daily[2].counters[kPlaysStarted] = 4;
  Open("DAILY HISTOGRAM");
  // TEST opens the detail page on period 0.
  Press(kCabinetTest);
  ASSERT_EQ(PageId(), kTestDailyDetail);
  const auto index = [this] { return static_cast<const PeriodDetailPage*>(menu_->Page())->Index(); };
  EXPECT_EQ(index(), 0);
  EXPECT_NE(screen_.Find("DAILY DETAIL (14/03/2025)"), nullptr);
  // DOWN skips unstarted period 1 and lands on 2, and the title date moves back two days.
  Press(kCabinetDown);
  EXPECT_EQ(index(), 2);
  EXPECT_NE(screen_.Find("DAILY DETAIL (12/03/2025)"), nullptr);
  EXPECT_EQ(screen_.At(208), "NORMAL PLAY:|4");
  Press(kCabinetDown);
  EXPECT_EQ(index(), 29);
  // Past the last started period DOWN wraps to 0, and UP from 0 wraps back to 29.
  Press(kCabinetDown);
  EXPECT_EQ(index(), 0);
  Press(kCabinetUp);
  EXPECT_EQ(index(), 29);
  Press(kCabinetService);
  EXPECT_EQ(PageId(), kTestDailyHistogram);
}

TEST_F(BookkeepingPagesTest, MonthlyDetailNamesTheMonth) {
  Open("MONTHLY HISTOGRAM");
  // On the monthly histogram, DOWN opens the detail page.
  Press(kCabinetDown);
  ASSERT_EQ(PageId(), kTestMonthlyDetail);
  EXPECT_NE(screen_.Find("MONTHLY DETAIL (03/2025)"), nullptr);
  Press(kCabinetDown);  // the only started month
  EXPECT_EQ(static_cast<const PeriodDetailPage*>(menu_->Page())->Index(), 0);
  Press(kCabinetButton1);
  EXPECT_EQ(PageId(), kTestMonthlyHistogram);
}

// Each share is a slot's count over the sum of all usage slots: 1 + 3 + 4 = 8. So slot 0 shows 1/8
// = 12.5% and slot 18 shows 3/8 = 37.5%.
TEST_F(BookkeepingPagesTest, CharacterSharesUseTheLanguageSetting) {
  Record().totals.usage[0] = 1;
  Record().totals.usage[18] = 3;
  Record().totals.usage[23] = 4;  // counted in the sum though not listed
  Open("CHARACTER USAGE");
  EXPECT_EQ(screen_.At(80), "AKANE|12.5%");
  EXPECT_EQ(screen_.At(96), "BURUNO|0.0%");
  // Slot 18 is drawn at 80 + 16 * 18 = 368.
  EXPECT_EQ(screen_.At(368), "SUVEN|37.5%");
  EXPECT_EQ(screen_.Find("AKANE")->flags, 18);
  EXPECT_EQ(screen_.Find("AKANE")->x, -48);
  // Changing the working language and redrawing swaps the listed names without reopening the page.
  menu_->Working().language = 1;
  Frame();
  EXPECT_EQ(screen_.At(96), "BRUNO|0.0%");
}

TEST_F(BookkeepingPagesTest, NoUsageShowsZeroShares) {
  // With every slot at zero the share shows 0.0%, so an empty sum does not break the division.
  Open("CHARACTER USAGE");
  EXPECT_EQ(screen_.At(80), "AKANE|0.0%");
}

TEST(VsDiagramGrade, GradesByLead) {
  struct Case {
    int32_t versus;
    int32_t grade;
  };
  // Leads from -5 to 5 give grade 5. Beyond that the cases step one grade per ten: 6 to 15 give 6,
  // and -6 gives 4. A huge lead such as 32767 stays at 9.
  const Case cases[] = {{0, 5},   {1, 5},   {5, 5},   {6, 6},   {15, 6},  {16, 7},
                        {40, 9},  {-5, 5},  {-6, 4},  {-20, 3}, {-36, 1}, {32767, 9}};
  for (const Case& c : cases) EXPECT_EQ(VsDiagramPage::Grade(c.versus), c.grade) << c.versus;
}

// versus[0][1] = -20 grades 3 and versus[1][0] = 40 grades 9, so those two cells get different
// colours. An untouched pair grades 5 and stays white.
TEST_F(BookkeepingPagesTest, VsDiagramColoursTheGrades) {
  Record().totals.versus[0][1] = -20;
  Record().totals.versus[1][0] = 40;
  Open("VS DIAGRAM");
  // Finds cell (i, j) by its position, x = -172 + 24j and y = 112 + 16i. For example, cell(2, 3)
  // is at (-100, 144).
  const auto cell = [this](int32_t i, int32_t j) -> const DrawnText* {
    for (const DrawnText& t : screen_.texts) {
      if (t.x == -172 + 24 * j && t.y == 112 + 16 * i) return &t;
    }
    return nullptr;
  };
  ASSERT_NE(cell(0, 0), nullptr);
  // The diagonal, where a row meets its own column, shows a dash.
  EXPECT_EQ(cell(0, 0)->text, "-");
  EXPECT_EQ(cell(0, 1)->text, "3");
  EXPECT_EQ(cell(0, 1)->colour, 0xFF8080FFu);
  EXPECT_EQ(cell(1, 0)->text, "9");
  EXPECT_EQ(cell(1, 0)->colour, 0xFFFF8080u);
  EXPECT_EQ(cell(2, 3)->text, "5");
  EXPECT_EQ(cell(2, 3)->colour, kTestWhite);
  // Row codes on the left, column codes written downwards.
  EXPECT_EQ(screen_.At(112).substr(0, 3), "AKA");
  EXPECT_EQ(screen_.At(64).substr(0, 3), "K|U");
}

// ---- BACKUP DATA CLEAR ----

class BackupClearTest : public TestMenuFixture {
 protected:
  // Opens the clear list from the top menu and draws it.
  void Open() {
    Start();
    Choose("BACKUP DATA CLEAR");
    Frame();
  }
  // Valid only while the confirm page is current, because the cast assumes it.
  const ClearConfirmPage* Confirm() const {
    return static_cast<const ClearConfirmPage*>(menu_->Page());
  }
};

// Row 0 is the ranking and row 1 the bookkeeping, and both stay grey while nothing is stored. The
// list has to be reopened after Save before row 1 turns enabled.
TEST_F(BackupClearTest, RowsAreOfferedOnlyForStoredData) {
  Open();
  EXPECT_EQ(OptionPage()->Row(0).enabled, 0);
  EXPECT_EQ(OptionPage()->Row(1).enabled, 0);
  Press(kCabinetService);  // a grey row does nothing
  EXPECT_EQ(PageId(), kTestBackupClear);
  Choose("EXIT");
  ASSERT_EQ(Bookkeeping::Instance().Save(), 1);
  Choose("BACKUP DATA CLEAR");
  EXPECT_EQ(OptionPage()->Row(0).enabled, 0);
  EXPECT_EQ(OptionPage()->Row(1).enabled, 1);
}

// NO is preselected, so the first SERVICE confirms NO, keeps the data and returns with the cursor
// on the bookkeeping row.
TEST_F(BackupClearTest, BookkeepingIsClearedOnlyAfterYes) {
  Bookkeeping::Instance().AddCoins(0, 3);
  ASSERT_EQ(Bookkeeping::Instance().Save(), 1);
  Open();
  Choose("BOOKKEEPING");
  ASSERT_EQ(PageId(), kTestClearBookkeeping);
  Frame();
  const DrawnText* question = screen_.Find("CLEAR THE BOOKKEEPING DATA?");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->colour, kTestRed);
  EXPECT_EQ(question->flags, 0x22A);
  EXPECT_EQ(question->y, -32);
  EXPECT_EQ(screen_.Find("NO")->colour, kTestWhite);
  EXPECT_EQ(screen_.Find("YES")->colour, kTestGrey);
  EXPECT_EQ(screen_.Find("YES")->x, -36);
  // NO keeps everything.
  Press(kCabinetService);
  EXPECT_EQ(PageId(), kTestBackupClear);
  EXPECT_EQ(OptionPage()->Cursor(), 1);
  EXPECT_EQ(HasStoredBookkeeping(), 1);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoins1P], 3u);
  // LEFT chooses YES, RIGHT NO, TEST toggles.
  Press(kCabinetService);
  Press(kCabinetLeft);
  EXPECT_TRUE(Confirm()->YesChosen());
  Press(kCabinetRight);
  EXPECT_FALSE(Confirm()->YesChosen());
  Press(kCabinetTest);
  EXPECT_TRUE(Confirm()->YesChosen());
  Frame();
  EXPECT_EQ(screen_.Find("YES")->colour, kTestWhite);
  // Button 1 confirms YES. Stored and in-memory bookkeeping are both cleared, and the row turns
  // grey.
  Press(kCabinetButton1);
  EXPECT_EQ(PageId(), kTestBackupClear);
  EXPECT_EQ(HasStoredBookkeeping(), 0);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoins1P], 0u);
  EXPECT_EQ(OptionPage()->Row(1).enabled, 0);
}

TEST_F(BackupClearTest, RankingClearDeletesEveryTableAndLeavesTheBookkeeping) {
  // Bookkeeping is saved so the test can show that the ranking clear leaves it in place.
  ASSERT_EQ(Bookkeeping::Instance().Save(), 1);
  const uint8_t payload[16] = {};
  BackupGenerations generations;
  // All three ranking tables are written as backups so the ranking row is enabled.
  for (const char16_t* table : {u"localscore", u"localtime", u"localwins"}) {
    ASSERT_EQ(BackupStore::Write(payload, generations, table, u"rnk", sizeof payload, false),
              kBackupWritten);
  }
  Open();
  EXPECT_EQ(OptionPage()->Row(0).enabled, 1);
  Choose("RANKING");
  Frame();
  EXPECT_NE(screen_.Find("CLEAR THE RANKING DATA?"), nullptr);
  Press(kCabinetLeft);
  // SERVICE confirms the YES chosen by LEFT.
  Press(kCabinetService);
  EXPECT_EQ(HasStoredRankings(), 0);
  EXPECT_EQ(HasStoredBookkeeping(), 1);
  EXPECT_EQ(OptionPage()->Row(0).enabled, 0);
  EXPECT_EQ(OptionPage()->Cursor(), 0);
}

// The tables the cabinet plays with outlive the test menu: a cleared ranking empties them too, so
// that the boot after the menu cannot keep the cleared entries in play.
TEST_F(BackupClearTest, RankingClearEmptiesTheTablesInMemory) {
  // Fills the shared score table with defaults and saves it, so there is both stored and in-memory
  // ranking data to clear.
  GameContext& context = GameContext::Instance();
  context.scoreTable.Init();
  context.scoreTable.FillDefaults();
  ASSERT_EQ(context.scoreTable.Save(), 1);
  Open();
  Choose("RANKING");
  Press(kCabinetLeft);
  Press(kCabinetService);
  EXPECT_EQ(HasStoredRankings(), 0);
  EXPECT_EQ(context.scoreTable.GetCount(), 0);
  EXPECT_FALSE(context.scoreTable.IsInUse());
}

}  // namespace
