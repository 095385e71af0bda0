/*
 * Checks UtcSeconds against fixed dates, then installs a ManualWallClock whose time and UTC offset
 * drive WallTimeNow, LocalCalendar and LocalMidnight until SetWallClock(nullptr) returns to the
 * system clock.
 */
#include <gtest/gtest.h>

#include "platform/system/WallClock.h"

namespace platform {
namespace {

TEST(WallClockTest, UtcSecondsOfKnownDates) {
  EXPECT_EQ(UtcSeconds(1970, 1, 1, 0, 0, 0), 0);
  // The 10957 days before 2000, plus 31 and 29, make 11017 days; times 86400 this gives 951868800.
  EXPECT_EQ(UtcSeconds(2000, 3, 1, 0, 0, 0), 951868800);   // after a leap day in a century
  EXPECT_EQ(UtcSeconds(2024, 12, 31, 23, 59, 59), 1735689599);
}

TEST(WallClockTest, InstalledClockGivesTimeCalendarAndMidnight) {
  // 23:30:05 UTC plus one hour is 00:30:05 on 1 July locally, so the calendar crosses into a new
  // month, and local midnight falls at 23:00 UTC the day before.
  ManualWallClock clock(UtcSeconds(2025, 6, 30, 23, 30, 5), 3600);  // local = UTC + 1 h
  SetWallClock(&clock);
  EXPECT_EQ(WallTimeNow(), UtcSeconds(2025, 6, 30, 23, 30, 5));
  const CalendarTime local = LocalCalendar(WallTimeNow());
  EXPECT_EQ(local.year, 2025);
  EXPECT_EQ(local.month, 7);
  EXPECT_EQ(local.day, 1);
  EXPECT_EQ(local.hour, 0);
  EXPECT_EQ(local.minute, 30);
  EXPECT_EQ(local.second, 5);
  EXPECT_EQ(LocalMidnight(WallTimeNow()), UtcSeconds(2025, 6, 30, 23, 0, 0));
  clock.Advance(60);
  EXPECT_EQ(LocalCalendar(WallTimeNow()).minute, 31);
  SetWallClock(nullptr);
  EXPECT_GT(WallTimeNow(), UtcSeconds(2020, 1, 1, 0, 0, 0));
}

}  // namespace
}  // namespace platform
