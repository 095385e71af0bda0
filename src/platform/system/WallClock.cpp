/*
 * Supplies wall-clock time through one replaceable WallClock pointer. By default the host clock
 * reads time() and localtime_r; SetWallClock installs another clock, and null restores the host
 * one. WallTimeNow, LocalCalendar and LocalMidnight all go through whichever clock is installed.
 * ManualWallClock converts seconds to a calendar as UTC plus its offset, and UtcSeconds turns a
 * calendar back into seconds arithmetically.
 */
#include "platform/system/WallClock.h"

#include <ctime>

namespace platform {
namespace {

CalendarTime FromTm(const std::tm& tm) {
  return CalendarTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

class HostWallClock : public WallClock {
 public:
  int64_t Now() override { return static_cast<int64_t>(std::time(nullptr)); }
  CalendarTime ToLocal(int64_t seconds) override {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // If the conversion fails, the time reads as 1970-01-01 00:00:00.
    if (localtime_r(&t, &tm) == nullptr) return CalendarTime{1970, 1, 1, 0, 0, 0};
    return FromTm(tm);
  }
};

HostWallClock g_hostClock;
WallClock* g_clock = &g_hostClock;

}  // namespace

void SetWallClock(WallClock* clock) { g_clock = clock != nullptr ? clock : &g_hostClock; }

int64_t WallTimeNow() { return g_clock->Now(); }

CalendarTime LocalCalendar(int64_t seconds) { return g_clock->ToLocal(seconds); }

int64_t LocalMidnight(int64_t seconds) {
  const CalendarTime local = LocalCalendar(seconds);
  // With an offset of 3600, seconds 90000 reads as 02:00 local, so the local midnight is 90000 -
  // 7200 = 82800.
  return seconds - (local.hour * 3600 + local.minute * 60 + local.second);
}

CalendarTime ManualWallClock::ToLocal(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds + offset_);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return CalendarTime{1970, 1, 1, 0, 0, 0};
  return FromTm(tm);
}

int64_t UtcSeconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second) {
  // Days from civil: March-based years so that the leap day ends a year.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Subtracting 399 makes the division floor for negative years instead of truncating toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t monthIndex = (month + 9) % 12;
  const int64_t dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Tracing 1970-01-01: y 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, so days =
  // 584388 + 135080 - 719468 = 0.
  const int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace platform
