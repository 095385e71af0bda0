/*
 * Draws the bookkeeping test pages from the record held by Bookkeeping::Instance(): the totals,
 * the daily and monthly histograms, a detail view of one period, each character's share of the
 * usage counters and a grade table of the versus counts. The summary and detail pages share
 * BookkeepingPeriodView, which formats one period's counters into thirteen caption and value rows.
 * Each page's Update redraws its whole page on every call and returns the id of the page to show
 * next, or 0 to stay. Character names and codes come from kTestCharacterNames, picked by the
 * LANGUAGE setting.
 */
#include "arcade/test/BookkeepingPages.h"

#include <cstdio>
#include <initializer_list>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/test/TestScreen.h"
#include "platform/system/WallClock.h"

// One entry per character index used by the usage and versus counters; name[] and code[] each hold
// a pair picked by Language(), and VsDiagramPage spells up to three characters of the code
// vertically.
const TestCharacterName kTestCharacterNames[kTestCharacters] = {
    {{"AKANE", "AKANE"}, {"AKA", "AKA"}},     {{"BURUNO", "BRUNO"}, {"BUR", "BRU"}},
    {{"SERIINU", "CELINE"}, {"SER", "CEL"}},  {{"DARIUSU", "DARIUS"}, {"DAR", "DAR"}},
    {{"EMIKO", "EMIKO"}, {"EMI", "EMI"}},     {{"FENRIRU", "FENRIR"}, {"FEN", "FEN"}},
    {{"GURETA", "GRETA"}, {"GUR", "GRE"}},    {{"HORUTO", "HOLT"}, {"HOR", "HOL"}},
    {{"IRINA", "IRINA"}, {"IRI", "IRI"}},     {{"JUUBEE", "JUBEI"}, {"JUU", "JUB"}},
    {{"KASHIMU", "KASSIM"}, {"KAS", "KAS"}},  {{"REENA", "LENA"}, {"REE", "LEN"}},
    {{"MARUKO", "MARCO"}, {"MAR", "MAR"}},    {{"NADIA", "NADIA"}, {"NAD", "NAD"}},
    {{"OREN", "OREN"}, {"ORE", "ORE"}},       {{"PIA", "PIA"}, {"PIA", "PIA"}},
    {{"KUIN", "QUINN"}, {"KUI", "QUI"}},      {{"ROOZA", "ROSA"}, {"ROO", "ROS"}},
    {{"SUVEN", "SVEN"}, {"SUV", "SVE"}},
};

namespace {

constexpr const char kExitLine[] = "EXIT: 1P BUTTON1 (SERVICE)";
// Vertical spacing in screen units between text rows on every page here.
constexpr int32_t kLinePitch = 16;

bool SelectPressed() { return CabinetInput::Instance().TestKeySelect() != 0; }
bool NextPressed() {
  // DOWN and TEST both count as next; only bits in Rising(0) count, not the held state.
  return (CabinetInput::Instance().Rising(0) & (kCabinetDown | kCabinetTest)) != 0;
}
bool PreviousPressed() { return (CabinetInput::Instance().Rising(0) & kCabinetUp) != 0; }

// Clamps a value so it fits the field width of its format; anything over the cap shows as the cap.
uint64_t Capped(uint64_t value, uint64_t cap) { return value > cap ? cap : value; }

// Any LANGUAGE value other than 1 falls back to index 0.
int32_t Language(const ConfigRecord& config) { return config.language == 1 ? 1 : 0; }

}  // namespace

// ---- period view ----

void BookkeepingPeriodView::FormatLongDuration(char* out, uint32_t capacity, uint64_t seconds) {
  // Only the days are capped so %04d stays four digits; hours, minutes and seconds come from the
  // full total, e.g. 90061 s gives 0001D 01H 01M 01S.
  const uint64_t days = Capped(seconds / 86400, 9999);
  std::snprintf(out, capacity, "%04dD %02dH %02dM %02dS", static_cast<int32_t>(days),
                static_cast<int32_t>(seconds / 3600 % 24), static_cast<int32_t>(seconds / 60 % 60),
                static_cast<int32_t>(seconds % 60));
}

void BookkeepingPeriodView::FormatDuration(char* out, uint32_t capacity, uint64_t seconds) {
  // Only the hours are capped: 360000 s (100 h) shows as 99H 00M 00S.
  std::snprintf(out, capacity, "%02dH %02dM %02dS", static_cast<int32_t>(Capped(seconds / 3600, 99)),
                static_cast<int32_t>(seconds / 60 % 60), static_cast<int32_t>(seconds % 60));
}

uint64_t BookkeepingPeriodView::AveragePlaySeconds(const BookkeepingPeriod& period) {
  // Starts and continues both count as plays, widened to 64 bits before adding so two 32-bit
  // counters cannot wrap. E.g. 600 s over 4 starts and 1 continue gives 120; no plays gives 0
  // instead of a division by zero.
  const uint64_t plays = static_cast<uint64_t>(period.counters[kPlaysStarted]) +
                         period.counters[kContinues];
  return plays != 0 ? period.counters[kPlaySegmentSeconds] / plays : 0;
}

void BookkeepingPeriodView::Draw(TestScreen& screen, const BookkeepingPeriod& period) {
  const uint32_t* c = period.counters;
  // Rows 0-4 hold durations and rows 5-12 counts, in the order of the captions below; snprintf
  // truncates to the 48 bytes of each row.
  char line[13][48];
  FormatLongDuration(line[0], sizeof line[0], c[kPowerOnSeconds]);
  FormatLongDuration(line[1], sizeof line[1], c[kPlayActiveSeconds]);
  FormatDuration(line[2], sizeof line[2], AveragePlaySeconds(period));
  FormatDuration(line[3], sizeof line[3], c[kLongestPlaySeconds]);
  FormatDuration(line[4], sizeof line[4], c[kShortestPlaySeconds]);
  // Sums are taken in 64 bits so two 32-bit counters cannot wrap.
  const uint64_t counts[8] = {
      static_cast<uint64_t>(c[kCoins1P]) + c[kCoins2P],
      c[kCoinCredits],
      c[kServiceCredits],
      static_cast<uint64_t>(c[kCoinCredits]) + c[kServiceCredits],
      c[kPlaysStarted],
      c[kContinues],
      static_cast<uint64_t>(c[kPlaysStarted]) + c[kContinues],
      c[kCardPlays]};
  for (int32_t i = 0; i < 8; ++i) {
    // kCountCap keeps each value well inside the int32_t range, so the cast for %d cannot turn
    // negative.
    std::snprintf(line[5 + i], sizeof line[5 + i], "%d",
                  static_cast<int32_t>(Capped(counts[i], kCountCap)));
  }
  const char* const captions[13] = {
      "TOTAL TIME:",  "TOTAL PLAY TIME:", "AVERAGE PLAY TIME:", "LONGEST PLAY TIME:",
      "SHORTEST PLAY TIME:", "TOTAL COIN:", "COIN CREDIT:", "SERVICE CREDIT:",
      "TOTAL CREDIT:", "NORMAL PLAY:", "CONTINUE PLAY:", "TOTAL PLAY:", "CARD:"};
  // Captions end 12 units left of the centre and values start 12 units right of it; 13 rows from y
  // 64 at 16 apart end at y 256.
  for (int32_t i = 0; i < 13; ++i) {
    const int32_t y = 64 + kLinePitch * i;
    screen.Text(kTextRightOfCentre, -12, y, captions[i], kTestWhite);
    screen.Text(kTextFromCentreX, 12, y, line[i], kTestWhite);
  }
}

// ---- summary ----

int32_t BookkeepingSummaryPage::Update() {
  BookkeepingPeriodView::Draw(Screen(), Bookkeeping::Instance().Record().totals);
  DrawTitle("BOOKKEEPING - SUMMARY");
  DrawBottomLine(12, kExitLine);
  return SelectPressed() ? kTestBookkeeping : 0;
}

// ---- histograms ----

int32_t HistogramPage::Update() {
  const BookkeepingRecord& record = Bookkeeping::Instance().Record();
  // Daily pages show 15 rows and monthly pages 12, drawn in array order, so periods[0] is the top
  // row.
  const BookkeepingPeriod* periods = Daily() ? record.daily : record.monthly;
  const int32_t lines = Daily() ? 15 : 12;
  Screen().Text(kTextFromCentreX, -272, 64,
                Daily() ? "DATE       COIN SERV PLAY CONT CARD AVERAGE"
                        : "   DATE    COIN SERV PLAY CONT CARD AVERAGE",
                kTestWhite);
  for (int32_t i = 0; i < lines; ++i) DrawLine(80 + kLinePitch * i, periods[i]);
  DrawTitle(Daily() ? "BOOKKEEPING - DAILY HISTOGRAM" : "BOOKKEEPING - MONTHLY HISTOGRAM");
  DrawBottomLine(12, kExitLine);
  DrawBottomLine(28, "DETAIL: 1P DOWN (TEST)");
  if (SelectPressed()) return kTestBookkeeping;
  // The detail page is offered only when the first period has started; a zero startTime marks a
  // period with no data.
  if (NextPressed() && periods[0].startTime != 0) {
    return Daily() ? kTestDailyDetail : kTestMonthlyDetail;
  }
  return 0;
}

void HistogramPage::DrawLine(int32_t y, const BookkeepingPeriod& period) {
  TestScreen& screen = Screen();
  // A period that never started prints dashes in grey, keeping the columns of a filled row.
  if (period.startTime == 0) {
    screen.Text(kTextFromCentreX, -272, y,
                Daily() ? "--/--/----    -    -    -    -    - --:--:--"
                        : "   --/----    -    -    -    -    - --:--:--",
                kTestGrey);
    return;
  }
  const uint32_t* c = period.counters;
  // Caps each count at 9999 to fit its %4d column.
  const auto cell = [](uint64_t value) { return static_cast<int32_t>(Capped(value, 9999)); };
  const uint64_t average = BookkeepingPeriodView::AveragePlaySeconds(period);
  // The average shows as hh:mm:ss with the hours taken modulo 24.
  const int32_t hours = static_cast<int32_t>(average / 3600 % 24);
  const int32_t minutes = static_cast<int32_t>(average / 60 % 60);
  const int32_t seconds = static_cast<int32_t>(average % 60);
  const platform::CalendarTime date = platform::LocalCalendar(period.startTime);
  const int32_t coins = cell(static_cast<uint64_t>(c[kCoins1P]) + c[kCoins2P]);
  if (Daily()) {
    TestText(screen, kTextFromCentreX, -272, y, kTestWhite,
             "%02d/%02d/%04d %4d %4d %4d %4d %4d %02d:%02d:%02d", date.day, date.month, date.year,
             coins, cell(c[kServiceCredits]), cell(c[kPlaysStarted]), cell(c[kContinues]),
             cell(c[kCardPlays]), hours, minutes, seconds);
  } else {
    TestText(screen, kTextFromCentreX, -272, y, kTestWhite,
             "   %02d/%04d %4d %4d %4d %4d %4d %02d:%02d:%02d", date.month, date.year, coins,
             cell(c[kServiceCredits]), cell(c[kPlaysStarted]), cell(c[kContinues]),
             cell(c[kCardPlays]), hours, minutes, seconds);
  }
}

// ---- detail ----

const BookkeepingPeriod& PeriodDetailPage::Period(int32_t index) const {
  const BookkeepingRecord& record = Bookkeeping::Instance().Record();
  return Daily() ? record.daily[index] : record.monthly[index];
}

int32_t PeriodDetailPage::PeriodCount() const {
  return Daily() ? BookkeepingRecord::kDays : BookkeepingRecord::kMonths;
}

// Walks from index_ by delta with wraparound until it meets a started period, trying at most count
// positions; adding count keeps the modulo non-negative for delta -1, e.g. index 0 of 15 gives 14.
// If no period has started, index_ stays unchanged.
void PeriodDetailPage::Step(int32_t delta) {
  const int32_t count = PeriodCount();
  int32_t index = index_;
  for (int32_t steps = 0; steps < count; ++steps) {
    index = (index + delta + count) % count;
    if (Period(index).startTime != 0) {
      index_ = index;
      return;
    }
  }
}

int32_t PeriodDetailPage::Update() {
  // Select returns to the matching histogram before anything is drawn; stepping happens before
  // drawing so the new period shows in the same frame.
  if (SelectPressed()) return Daily() ? kTestDailyHistogram : kTestMonthlyHistogram;
  if (NextPressed()) {
    Step(+1);
  } else if (PreviousPressed()) {
    Step(-1);
  }
  const BookkeepingPeriod& period = Period(index_);
  BookkeepingPeriodView::Draw(Screen(), period);
  const platform::CalendarTime date = platform::LocalCalendar(period.startTime);
  char title[48];
  if (Daily()) {
    std::snprintf(title, sizeof title, "DAILY DETAIL (%02d/%02d/%04d)", date.day, date.month,
                  date.year);
  } else {
    std::snprintf(title, sizeof title, "MONTHLY DETAIL (%02d/%04d)", date.month, date.year);
  }
  DrawTitle(title);
  DrawBottomLine(12, kExitLine);
  DrawBottomLine(28, "NEXT: 1P DOWN (TEST)");
  return 0;
}

// ---- character usage ----

int32_t CharacterUsagePage::Update() {
  const BookkeepingPeriod& totals = Bookkeeping::Instance().Record().totals;
  uint64_t sum = 0;
  // Summed in 64 bits so the total of the 32-bit counters cannot wrap before it is clamped.
  for (uint32_t count : totals.usage) sum += count;
  if (sum > 0xFFFFFFFFu) sum = 0xFFFFFFFFu;  // the sum saturates like the counters
  const int32_t language = Language(Config());
  for (int32_t i = 0; i < kTestCharacters; ++i) {
    const int32_t y = 80 + kLinePitch * i;
    Screen().Text(kTextRightOfCentre, -48, y, kTestCharacterNames[i].name[language], kTestWhite);
    // Percentage of all uses, e.g. 3 of 12 shows 25.0%; with no uses every row shows 0.0% rather
    // than dividing by zero.
    const double share = sum != 0 ? static_cast<double>(totals.usage[i]) / static_cast<double>(sum) * 100.0
                                  : 0.0;
    TestText(Screen(), kTextFromCentreX, 48, y, kTestWhite, "%3.1f%%", share);
  }
  DrawTitle("CHARACTER USAGE");
  DrawBottomLine(12, kExitLine);
  return SelectPressed() ? kTestBookkeeping : 0;
}

// ---- versus diagram ----

int32_t VsDiagramPage::Grade(int32_t versus) {
  const int32_t magnitude = versus < 0 ? -versus : versus;
  int32_t steps = 0;
  // Counts how many of the thresholds 5, 15, 25 and 35 the magnitude exceeds, then moves that many
  // steps above 5 for a positive count and below it otherwise, giving 1 to 9: 20 gives 7, -30
  // gives 2, anything from -5 to 5 gives 5.
  for (int32_t threshold : {5, 15, 25, 35}) {
    if (magnitude > threshold) ++steps;
  }
  return 5 + (versus >= 1 ? steps : -steps);
}

int32_t VsDiagramPage::Update() {
  TestScreen& screen = Screen();
  const BookkeepingPeriod& totals = Bookkeeping::Instance().Record().totals;
  const int32_t language = Language(Config());
  for (int32_t i = 0; i < kTestCharacters; ++i) {
    // First pass: each code is drawn as a row label at x -232 and spelled vertically above column
    // i, one letter per 16 units from y 48, stopping at three letters or the end of the string.
    const char* code = kTestCharacterNames[i].code[language];
    screen.Text(kTextFromCentreX, -232, 112 + kLinePitch * i, code, kTestWhite);
    for (int32_t letter = 0; letter < 3 && code[letter] != '\0'; ++letter) {
      const char one[2] = {code[letter], '\0'};
      screen.Text(kTextCentred, -172 + 24 * i, 48 + kLinePitch * letter, one, kTestWhite);
    }
  }
  for (int32_t i = 0; i < kTestCharacters; ++i) {
    for (int32_t j = 0; j < kTestCharacters; ++j) {
      // Cell (i, j) shows the grade of versus[i][j]; columns sit 24 units apart from x -172, under
      // the vertical headers.
      const int32_t x = -172 + 24 * j;
      const int32_t y = 112 + kLinePitch * i;
      // A character against itself has no record, so the diagonal shows a dash.
      if (i == j) {
        screen.Text(kTextCentred, x, y, "-", kTestWhite);
        continue;
      }
      const int32_t grade = Grade(totals.versus[i][j]);
      uint32_t colour = kTestWhite;
      // Grades above and below 5 get two different tints; an even record stays white.
      if (grade > 5) colour = 0xFFFF8080u;
      if (grade < 5) colour = 0xFF8080FFu;
      TestText(screen, kTextCentred, x, y, colour, "%d", grade);
    }
  }
  DrawTitle("VS DIAGRAM");
  DrawBottomLine(12, kExitLine);
  return SelectPressed() ? kTestBookkeeping : 0;
}
