#pragma once
// The bookkeeping pages: the totals, the daily and monthly histograms with a detail view of one
// day or month, the share of each character and the versus diagram. They read the cabinet's
// bookkeeping as it stands. Keys: select (SERVICE or BUTTON1) leaves, DOWN or TEST goes to the
// next, UP to the previous.
#include <cstdint>

#include "arcade/test/TestPage.h"

struct BookkeepingPeriod;

// The thirteen lines of one period, captions right-aligned left of the centre.
class BookkeepingPeriodView {
 public:
  static constexpr uint32_t kCountCap = 99999999;

  static void Draw(TestScreen& screen, const BookkeepingPeriod& period);
  // "%04dD %02dH %02dM %02dS", days capped at 9999.
  static void FormatLongDuration(char* out, uint32_t capacity, uint64_t seconds);
  // "%02dH %02dM %02dS", the whole hours capped at 99.
  static void FormatDuration(char* out, uint32_t capacity, uint64_t seconds);
  // counter 6 over the plays (counters 9 and 10), 0 without plays.
  static uint64_t AveragePlaySeconds(const BookkeepingPeriod& period);
};

class BookkeepingSummaryPage final : public TestPage {
 public:
  explicit BookkeepingSummaryPage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestSummary; }
  int32_t Update() override;
};

// DAILY HISTOGRAM (15 days) or MONTHLY HISTOGRAM (12 months).
class HistogramPage final : public TestPage {
 public:
  HistogramPage(TestMenu& menu, int32_t id) : TestPage(menu), id_(id) {}
  int32_t Id() const override { return id_; }
  int32_t Update() override;

 private:
  bool Daily() const { return id_ == kTestDailyHistogram; }
  void DrawLine(int32_t y, const BookkeepingPeriod& period);

  int32_t id_;
};

// DAILY DETAIL or MONTHLY DETAIL: one period, stepping over periods that never started.
class PeriodDetailPage final : public TestPage {
 public:
  PeriodDetailPage(TestMenu& menu, int32_t id) : TestPage(menu), id_(id) {}
  int32_t Id() const override { return id_; }
  int32_t Update() override;
  int32_t Index() const { return index_; }

 private:
  bool Daily() const { return id_ == kTestDailyDetail; }
  const BookkeepingPeriod& Period(int32_t index) const;
  int32_t PeriodCount() const;
  void Step(int32_t delta);

  int32_t id_;
  int32_t index_ = 0;
};

class CharacterUsagePage final : public TestPage {
 public:
  explicit CharacterUsagePage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestCharacterUsage; }
  int32_t Update() override;
};

class VsDiagramPage final : public TestPage {
 public:
  explicit VsDiagramPage(TestMenu& menu) : TestPage(menu) {}
  int32_t Id() const override { return kTestVsDiagram; }
  int32_t Update() override;

  // 1-9: 5 for an even record, further from 5 the more one side leads.
  static int32_t Grade(int32_t versus);
};

// The characters of the usage counters and the versus table, in their index order.
constexpr int32_t kTestCharacters = 19;
struct TestCharacterName {
  const char* name[2];  // by the LANGUAGE setting: Japanese, English
  const char* code[2];
};
extern const TestCharacterName kTestCharacterNames[kTestCharacters];
