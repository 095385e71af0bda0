#include "arcade/bookkeeping/Bookkeeping.h"

#include "platform/system/WallClock.h"

namespace {

constexpr int32_t kSaveNow = 2;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

Bookkeeping& Bookkeeping::Instance() {
  static Bookkeeping bookkeeping;
  return bookkeeping;
}

int64_t Bookkeeping::SecondsSince(int64_t then, int64_t now) {
  return now > then ? now - then : 0;
}

void Bookkeeping::ResetState() {
  record_.Clear();
  record_.ForgetHeld();
  ResetLiveState();
}

void Bookkeeping::ResetLiveState() {
  idle_ = 1;
  saveRequest_ = 0;
  playActive_ = 0;
  idleSeconds_ = 0;
  lastPlayUpdate_ = 0;
  for (SideTimer& side : sides_) side = SideTimer();
  lastClockUpdate_ = platform::WallTimeNow();
}

int32_t Bookkeeping::LoadRecord() {
  // A held record has figures the stored one lacks: it is saved rather than replaced.
  if (record_.IsHeld()) return Save() != 0 ? 0 : -1;
  // A record in use stays as it is when its newest file cannot be read: the older generation
  // behind that file lacks the coins since, which the next save would then lose for good.
  const int32_t loaded =
      record_.Reload(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension);
  // A record kept in use is rolled over as a loaded one is (the test menu may have stayed open
  // past midnight); a record cleared by a failed load starts today and has nothing to roll.
  CloseCutOffSegments();
  RollOver(platform::WallTimeNow(), record_.daily[0].startTime);
  return loaded != 0 ? 0 : -1;
}

// Segments stored as running belong to a play that was cut off (a power cut, a lost display)
// when no side plays now: each counts as ended where the record last saw it, in the periods it
// was played in, as its play time, start and seconds already do. While a side plays (the test
// menu reloads the record during a play) they are that play's own, which goes on.
void Bookkeeping::CloseCutOffSegments() {
  if (playActive_ == 0) {
    for (uint32_t seconds : record_.openSegments) NoteSegment(seconds);
  }
  for (uint32_t& seconds : record_.openSegments) seconds = 0;
}

// A record the cabinet runs with (held, or once loaded or saved) is not cleared first: the load
// puts the stored figures over it, or keeps it when the drive holds none newer it can read. The
// first load of the run starts from a cleared record.
int32_t Bookkeeping::Restart() {
  if (record_.IsHeld() || record_.IsInUse()) {
    ResetLiveState();
  } else {
    ResetState();
  }
  return LoadRecord();
}

// The running segments go into the file only: in memory they are the side timers' own.
int32_t Bookkeeping::Save() {
  for (int32_t side = 0; side < 2; ++side) {
    record_.openSegments[side] = sides_[side].active != 0 ? sides_[side].seconds : 0;
  }
  const int32_t saved =
      record_.Save(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension, true);
  for (uint32_t& seconds : record_.openSegments) seconds = 0;
  return saved;
}

int32_t Bookkeeping::SaveIfChanged() {
  if (!record_.IsInUse() || !record_.ChangedSinceStored()) return -1;
  return Save();
}

void Bookkeeping::RequestSave() {
  saveRequest_ = kSaveNow;
  idleSeconds_ = 0;
}

void Bookkeeping::AddToPeriods(int32_t counter, uint32_t n) {
  record_.totals.AddSaturating(counter, n);
  record_.daily[0].AddSaturating(counter, n);
  record_.monthly[0].AddSaturating(counter, n);
}

int32_t Bookkeeping::UpdateClock() {
  const int64_t now = platform::WallTimeNow();
  const int64_t elapsed = SecondsSince(lastClockUpdate_, now);
  AddToPeriods(kPowerOnSeconds, static_cast<uint32_t>(elapsed));
  idleSeconds_ += static_cast<int32_t>(elapsed);
  const int64_t previous = lastClockUpdate_;
  lastClockUpdate_ = now;
  if (playActive_ != 0) {
    AddToPeriods(kPlayActiveSeconds, static_cast<uint32_t>(SecondsSince(lastPlayUpdate_, now)));
    lastPlayUpdate_ = now;
  }
  for (SideTimer& side : sides_) {
    if (side.active == 0) continue;
    const uint32_t sideElapsed = static_cast<uint32_t>(SecondsSince(side.lastUpdate, now));
    side.seconds += sideElapsed;
    AddToPeriods(kPlaySegmentSeconds, sideElapsed);
    side.lastUpdate = now;
  }
  RollOver(now, previous);
  // A held record (its last save failed) is tried again on the idle period also during a play,
  // so that it is saved soon after the drive has room again.
  if ((idle_ != 0 || record_.IsHeld()) && idleSeconds_ >= kIdleSaveSeconds) RequestSave();
  if (saveRequest_ == 0) return 0;
  saveRequest_ = 0;
  return Save();
}

// One step however much time passed. A clock set back does not clear the statistics: today's
// (this month's) period simply starts again at the new time.
void Bookkeeping::RollOver(int64_t now, int64_t previous) {
  const int64_t days =
      (platform::LocalMidnight(now) - platform::LocalMidnight(previous)) / kSecondsPerDay;
  const platform::CalendarTime nowDate = platform::LocalCalendar(now);
  const platform::CalendarTime previousDate = platform::LocalCalendar(previous);
  const int32_t months = (nowDate.year - previousDate.year) * 12 + nowDate.month -
                         previousDate.month;
  bool changed = false;
  if (days != 0) {
    if (days > 0) {
      for (int32_t i = BookkeepingRecord::kDays - 1; i > 0; --i) {
        record_.daily[i] = record_.daily[i - 1];
      }
      record_.daily[0].Clear();
    }
    record_.daily[0].startTime = now;
    changed = true;
  }
  if (months != 0) {
    if (months > 0) {
      for (int32_t i = BookkeepingRecord::kMonths - 1; i > 0; --i) {
        record_.monthly[i] = record_.monthly[i - 1];
      }
      record_.monthly[0].Clear();
    }
    record_.monthly[0].startTime = now;
    changed = true;
  }
  if (changed) RequestSave();
}

void Bookkeeping::AddCoins(int32_t player, int32_t n) {
  if (player < 0 || player > 1) return;
  AddToPeriods(player == 0 ? kCoins1P : kCoins2P, static_cast<uint32_t>(n));
  RequestSave();
}

void Bookkeeping::AddCoinCredits(int32_t n) {
  AddToPeriods(kCoinCredits, static_cast<uint32_t>(n));
  RequestSave();
}

void Bookkeeping::AddServiceCredits(int32_t n) {
  AddToPeriods(kServiceCredits, static_cast<uint32_t>(n));
  RequestSave();
}

void Bookkeeping::PlayStart(int32_t side) {
  if (side < 0 || side > 1 || sides_[side].active != 0) return;
  const int64_t now = platform::WallTimeNow();
  if (playActive_ == 0) {
    playActive_ = 1;
    lastPlayUpdate_ = now;
  }
  sides_[side] = SideTimer{1, 0, now};
  AddToPeriods(kPlaysStarted, 1);
  idle_ = 0;
  RequestSave();
}

// Adds the time since the side's last update to its segment and to the segment sum, and keeps
// the longest and shortest segments.
void Bookkeeping::CloseSegment(int32_t side, bool keepRunning) {
  SideTimer& timer = sides_[side];
  const int64_t now = platform::WallTimeNow();
  const uint32_t elapsed = static_cast<uint32_t>(SecondsSince(timer.lastUpdate, now));
  timer.seconds += elapsed;
  if (keepRunning) timer.lastUpdate = now;
  AddToPeriods(kPlaySegmentSeconds, elapsed);
  NoteSegment(timer.seconds);
}

// A finished segment of nonzero length may be the longest or the shortest.
void Bookkeeping::NoteSegment(uint32_t seconds) {
  if (seconds == 0) return;
  BookkeepingPeriod* periods[] = {&record_.totals, &record_.daily[0], &record_.monthly[0]};
  for (BookkeepingPeriod* period : periods) {
    uint32_t* counters = period->counters;
    if (seconds > counters[kLongestPlaySeconds]) counters[kLongestPlaySeconds] = seconds;
    if (counters[kShortestPlaySeconds] == 0 || counters[kShortestPlaySeconds] > seconds) {
      counters[kShortestPlaySeconds] = seconds;
    }
  }
}

void Bookkeeping::PlayContinue(int32_t side) {
  if (side < 0 || side > 1 || sides_[side].active == 0) return;
  CloseSegment(side, true);
  AddToPeriods(kContinues, 1);
  sides_[side].seconds = 0;
  RequestSave();
}

void Bookkeeping::PlayEnd(int32_t side) {
  if (side < 0 || side > 1 || sides_[side].active == 0) return;
  CloseSegment(side, false);
  sides_[side].active = 0;
  playActive_ = sides_[1 - side].active;
  if (playActive_ == 0) idle_ = 1;
  RequestSave();
}

void Bookkeeping::AddCharacterUse(int32_t character, int32_t cardFlag) {
  if (playActive_ == 0 || character < 0 || character >= kBookkeepingCharacters) return;
  uint32_t& use = record_.totals.usage[character];
  use = use == 0xFFFFFFFFu ? use : use + 1;
  RequestSave();
  if (cardFlag != 0) AddCardPlay();
}

void Bookkeeping::AddCardPlay() {
  if (playActive_ == 0) return;
  AddToPeriods(kCardPlays, 1);
}

namespace {

void AddToCell(int16_t& cell, int32_t delta) {
  const int32_t value = cell + delta;
  cell = static_cast<int16_t>(value > kVersusCellLimit    ? kVersusCellLimit
                              : value < -kVersusCellLimit ? -kVersusCellLimit
                                                          : value);
}

}  // namespace

void Bookkeeping::AddVersusResult(int32_t result, int32_t first, int32_t second) {
  if (playActive_ == 0 || first < 0 || second < 0 || first >= kBookkeepingCharacters ||
      second >= kBookkeepingCharacters) {
    return;
  }
  // The count is a plain increment (it wraps), unlike the other counters.
  ++record_.totals.counters[kVersusResults];
  ++record_.daily[0].counters[kVersusResults];
  ++record_.monthly[0].counters[kVersusResults];
  if (result != 0 && result != 1) return;
  const int32_t sign = result == 0 ? 1 : -1;
  AddToCell(record_.totals.versus[first][second], sign);
  AddToCell(record_.totals.versus[second][first], -sign);
}
