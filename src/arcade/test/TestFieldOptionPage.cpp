/*
 * Implements the settings pages of the test menu on top of TestOptionPage. Each value row has a
 * getter and setter pair in fields_ at the same index. FinishRows appends FACTORY SETTING and
 * EXIT, loads each field's value from Config(), applies the page's rules and corrects stored
 * values. After that, each Change, FACTORY SETTING or correction writes the row's stored value
 * straight into Config(). ApplyRules then recomputes which rows are enabled. The three pages below
 * only declare their rows, tables and rules.
 */
#include "arcade/test/TestFieldOptionPage.h"

#include "arcade/bookkeeping/ConfigRecord.h"
#include "arcade/test/TestMenu.h"

const TestValueName kTestOffOn[2] = {{0, "OFF"}, {1, "ON"}};

TestFieldOptionPage::TestFieldOptionPage(TestMenu& menu, int32_t id, const char* title,
                                         int32_t exitTarget)
    : TestOptionPage(menu), id_(id), title_(title), exitTarget_(exitTarget) {}

// When AddRow returns a negative index, no field is stored; otherwise the field sits at the row's
// own index.
int32_t TestFieldOptionPage::AddField(const TestOptionRow& row, TestField field) {
  const int32_t index = AddRow(row);
  if (index >= 0) fields_[index] = field;
  return index;
}

void TestFieldOptionPage::FinishRows() {
  // The EXIT row is added with exitTarget_, the page it leaves for.
  factoryRow_ = AddRow(TestOptionRow::Action("FACTORY SETTING"));
  AddRow(TestOptionRow::Action("EXIT"), exitTarget_);
  for (int32_t i = 0; i < rowCount_; ++i) {
    // Values must be read before ApplyRules, which reads other rows' stored values, and before
    // CorrectStoredValues compares them with the settings. Rows without a getter, such as the two
    // action rows, keep their own values.
    if (fields_[i].get != nullptr) rows_[i].SetStoredValue(fields_[i].get(Config()));
  }
  ApplyRules();
  CorrectStoredValues();
}

// A setting the row cannot show (damaged, or from another version) becomes the value the row
// shows, so nothing out of range is ever saved from the menu.
void TestFieldOptionPage::CorrectStoredValues() {
  for (int32_t i = 0; i < rowCount_; ++i) {
    if (fields_[i].get == nullptr) continue;
    TestOptionRow& row = rows_[i];
    // The row's own value is range-checked first. It is written back only when its stored value
    // then differs from the setting.
    if (row.value < row.minimum || row.value > row.maximum) row.value = row.defaultValue;
    if (row.StoredValue() != fields_[i].get(Config())) WriteField(i);
  }
}

int32_t TestFieldOptionPage::Update() {
  // The title is drawn after the rows each frame, and the result of UpdateRows is passed on
  // unchanged.
  const int32_t result = UpdateRows();
  DrawTitle(title_);
  return result;
}

int32_t TestFieldOptionPage::Select(int32_t row) {
  // FACTORY SETTING is handled here through the virtual FactorySetting. Every other row, EXIT
  // included, goes to TestOptionPage.
  if (row == factoryRow_) {
    FactorySetting();
    return 0;
  }
  return TestOptionPage::Select(row);
}

void TestFieldOptionPage::FactorySetting() {
  ResetValuesToDefaults();
  // WriteField skips rows without a setter, such as the action rows.
  for (int32_t i = 0; i < rowCount_; ++i) WriteField(i);
  ApplyRules();
}

void TestFieldOptionPage::Change(int32_t row) {
  // The setting changes at once; ApplyRules then updates the enabled rows to match the new value.
  WriteField(row);
  ApplyRules();
}

void TestFieldOptionPage::WriteField(int32_t row) {
  // Rows outside the page and rows without a setter are ignored.
  if (row >= 0 && row < rowCount_ && fields_[row].set != nullptr) {
    fields_[row].set(Config(), rows_[row].StoredValue());
  }
}

// ---- SYSTEM OPTIONS ----

namespace {

// MASTER and SLAVE join a LAN of cabinets; NO LAN plays alone.
constexpr TestValueName kPeerTypes[] = {{kPeerMaster, "MASTER"}, {kPeerSlave, "SLAVE"},
                                        {kPeerNoLan, "NO LAN"}};
constexpr TestValueName kMatchTypes[] = {{0, "IN-GROUP"}, {1, "CROSS-GROUP"}};
constexpr TestValueName kGroups[] = {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"},
                                     {4, "E"}, {5, "F"}, {6, "G"}, {7, "H"}};
constexpr TestValueName kLanguages[] = {{0, "JAPANESE"}, {1, "ENGLISH"}};

// Makes one captureless lambda pair per int32_t member of ConfigRecord, chosen by the
// pointer-to-member template argument. Captureless lambdas convert to the plain function pointers
// that TestField holds.
template <int32_t ConfigRecord::*Member>
constexpr TestField Field() {
  return {[](const ConfigRecord& c) -> int32_t { return c.*Member; },
          [](ConfigRecord& c, int32_t v) { c.*Member = v; }};
}

// Works as Field does, for int8_t members. The value is narrowed on write, and the rows using this
// reach at most 55.
template <int8_t ConfigRecord::*Member>
constexpr TestField SmallField() {
  return {[](const ConfigRecord& c) -> int32_t { return c.*Member; },
          [](ConfigRecord& c, int32_t v) { c.*Member = static_cast<int8_t>(v); }};
}

// Matches the order of the AddField calls below.
enum SystemRow : int32_t { kPeerRow = 0, kMatchRow, kGroupRow, kModeSelectRow, kLanguageRow };

}  // namespace

SystemOptionsPage::SystemOptionsPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestSystemOptions, "SYSTEM OPTIONS", kTestMainMenu) {
  AddField(TestOptionRow::Named("PEER TYPE", "", kPeerTypes, kPeerMaster),
           Field<&ConfigRecord::peerType>());
  AddField(TestOptionRow::Named("MATCH TYPE", "", kMatchTypes, 0),
           Field<&ConfigRecord::matchType>());
  AddField(TestOptionRow::Named("GROUP ID", "", kGroups, 0),
           Field<&ConfigRecord::groupId>());
  AddField(TestOptionRow::Named("MODE SELECT", "", kTestOffOn, 1),
           Field<&ConfigRecord::modeSelect>());
  AddField(TestOptionRow::Named("LANGUAGE", "", kLanguages, 0),
           Field<&ConfigRecord::language>());
  FinishRows();
}

void SystemOptionsPage::ApplyRules() {
  // MATCH TYPE, GROUP ID and MODE SELECT are disabled for NO LAN; LANGUAGE is always left enabled.
  const int32_t onLan = rows_[kPeerRow].StoredValue() != kPeerNoLan ? 1 : 0;
  rows_[kMatchRow].enabled = onLan;
  rows_[kGroupRow].enabled = onLan;
  rows_[kModeSelectRow].enabled = onLan;
}

void SystemOptionsPage::Change(int32_t row) {
  TestFieldOptionPage::Change(row);
  // Runs after a change to any row. While PEER TYPE is NO LAN, MODE SELECT is forced to 0 (OFF)
  // and written, so it cannot stay ON while disabled.
  if (rows_[kPeerRow].StoredValue() == kPeerNoLan) {
    rows_[kModeSelectRow].SetStoredValue(0);
    WriteField(kModeSelectRow);
  }
}

// ---- GAME OPTIONS ----

namespace {

constexpr TestValueName kDifficulties[] = {
    {0, "1/EASIEST"}, {1, "2/VERY EASY"}, {2, "3/EASY MEDIUM"}, {3, "4/MEDIUM"},
    {4, "5/MEDIUM HARD"}, {5, "6/HARD"}, {6, "7/VERY HARD"}, {7, "8/HARDEST"}};
constexpr TestValueName kDamageLevels[] = {
    {0, "1/LIGHT"}, {1, "2/NORMAL"}, {2, "3/HEAVY"}, {3, "4/HEAVIEST"}};
constexpr TestValueName kGameSpeeds[] = {{0, "1/SLOWEST"}, {1, "2/SLOW"}, {2, "3/NORMAL"}};
constexpr TestValueName kTimeSpeeds[] = {
    {0, "1/SLOW"}, {1, "2/NORMAL"}, {2, "3/FAST"}, {3, "4/FASTEST"}};
constexpr TestValueName kRounds[] = {{1, "1"}, {3, "3"}, {5, "5"}, {7, "7"}};
constexpr TestValueName kWinLimits[] = {
    {0, "NONE"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"},
    {8, "8"}, {9, "9"}, {10, "10"}, {15, "15"}, {20, "20"}, {25, "25"}, {30, "30"}};
constexpr TestValueName kAdvertiseSound[] = {{0, "OFF"}, {1, "ON"}, {2, "HALF"}};

}  // namespace

GameOptionsPage::GameOptionsPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestGameOptions, "GAME OPTIONS", kTestMainMenu) {
  // Each default is a table value: 3 shows 4/MEDIUM here, DAMAGE LEVEL's 1 shows 2/NORMAL, and the
  // rounds' 3 shows 3.
  AddField(TestOptionRow::Named("DIFFICULTY", "", kDifficulties, 3),
           Field<&ConfigRecord::difficulty>());
  AddField(TestOptionRow::Named("DAMAGE LEVEL", "", kDamageLevels, 1),
           Field<&ConfigRecord::damageLevel>());
  AddField(TestOptionRow::Named("GAME SPEED", "", kGameSpeeds, 2),
           Field<&ConfigRecord::gameSpeed>());
  AddField(TestOptionRow::Named("TIME SPEED", "", kTimeSpeeds, 1),
           Field<&ConfigRecord::timeSpeed>());
  AddField(TestOptionRow::Named("CPU ROUND", "", kRounds, 3),
           Field<&ConfigRecord::cpuRounds>());
  AddField(TestOptionRow::Named("VS ROUND", "", kRounds, 3),
           Field<&ConfigRecord::versusRounds>());
  AddField(TestOptionRow::Named("WIN LIMIT", "", kWinLimits, 0),
           Field<&ConfigRecord::winLimit>());
  AddField(TestOptionRow::Named("CONTINUE PLAY", "", kTestOffOn, 1),
           Field<&ConfigRecord::continuePlay>());
  AddField(TestOptionRow::Named("NARRATION SOUND", "", kTestOffOn, 1),
           Field<&ConfigRecord::narrationSound>());
  AddField(TestOptionRow::Named("ADVERTISE SOUND", "", kAdvertiseSound, 1),
           Field<&ConfigRecord::advertiseSound>());
  FinishRows();
}

// ---- CLOSE SETTINGS ----

namespace {

constexpr TestValueName kMinutes[] = {{0, "0"},   {5, "5"},   {10, "10"}, {15, "15"},
                                      {20, "20"}, {25, "25"}, {30, "30"}, {35, "35"},
                                      {40, "40"}, {45, "45"}, {50, "50"}, {55, "55"}};
constexpr TestValueName kCountdowns[] = {{0, "0"},   {5, "5"},   {10, "10"}, {15, "15"},
                                         {20, "20"}, {25, "25"}, {30, "30"}};

enum CloseRow : int32_t { kCardOffRow = 0, kHourRow, kMinuteRow, kCountdownRow };

}  // namespace

CloseSettingsPage::CloseSettingsPage(TestMenu& menu)
    : TestFieldOptionPage(menu, kTestCloseSettings, "CLOSE SETTINGS", kTestNetworkOptions) {
  AddField(TestOptionRow::Named("CARD OFF", "", kTestOffOn, 0),
           Field<&ConfigRecord::cardOff>());
  AddField(TestOptionRow::Number("CARD OFF TIME", " H", 0, 0, 23),
           SmallField<&ConfigRecord::cardOffHour>());
  // The label is empty, so this row reads as the minutes part of CARD OFF TIME.
  AddField(TestOptionRow::Named("", " M", kMinutes, 0),
           SmallField<&ConfigRecord::cardOffMinute>());
  AddField(TestOptionRow::Named("COUNTDOWN TIME", " MINUTES BEFORE", kCountdowns, 15),
           SmallField<&ConfigRecord::countdownMinutes>());
  FinishRows();
}

void CloseSettingsPage::ApplyRules() {
  // The time and countdown rows are enabled only while CARD OFF is ON.
  const int32_t on = rows_[kCardOffRow].StoredValue() != 0 ? 1 : 0;
  rows_[kHourRow].enabled = on;
  rows_[kMinuteRow].enabled = on;
  rows_[kCountdownRow].enabled = on;
}
