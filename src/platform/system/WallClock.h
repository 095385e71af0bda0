#pragma once
// The cabinet's date and time: seconds since 1970-01-01 UTC and their local calendar reading.
// Tests install a clock they set by hand (with a fixed offset from UTC); null restores the
// host's clock and time zone.
#include <cstdint>

namespace platform {

struct CalendarTime {
  int32_t year;    // four digits
  int32_t month;   // 1-12
  int32_t day;     // 1-31
  int32_t hour;    // 0-23
  int32_t minute;  // 0-59
  int32_t second;  // 0-59 (60 on a leap second)
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t Now() = 0;
  virtual CalendarTime ToLocal(int64_t seconds) = 0;
};

void SetWallClock(WallClock* clock);
int64_t WallTimeNow();
CalendarTime LocalCalendar(int64_t seconds);
// The time of the local midnight that begins the day of the given time.
int64_t LocalMidnight(int64_t seconds);

// A clock that moves only when told to; local time is UTC plus a fixed offset.
class ManualWallClock : public WallClock {
 public:
  explicit ManualWallClock(int64_t now = 0, int64_t utcOffsetSeconds = 0)
      : now_(now), offset_(utcOffsetSeconds) {}
  int64_t Now() override { return now_; }
  CalendarTime ToLocal(int64_t seconds) override;
  void Set(int64_t now) { now_ = now; }
  void Advance(int64_t seconds) { now_ += seconds; }

 private:
  int64_t now_;
  int64_t offset_;
};

// Seconds since 1970 of a UTC calendar time (days from the proleptic Gregorian calendar).
int64_t UtcSeconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second);

}  // namespace platform
