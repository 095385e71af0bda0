#pragma once
// The cabinet's statistics and the live play state that feeds them: coins, credits, play starts,
// continues, play time per side, character use and versus results, counted in the totals, today
// and this month, saved as a new backup generation after each event and every 30 seconds while
// no one plays, and rolled over at local midnight and at the turn of the month.
#include <cstdint>

#include "arcade/bookkeeping/BookkeepingRecord.h"

class Bookkeeping {
 public:
  static constexpr int32_t kIdleSaveSeconds = 30;

  static Bookkeeping& Instance();
  Bookkeeping() { record_.SetOwner(this); }
  Bookkeeping(const Bookkeeping&) = delete;
  Bookkeeping& operator=(const Bookkeeping&) = delete;

  // Clears the record and the live state; the clock starts now.
  void ResetState();
  // Loads the stored record (or saves the defaults when none is valid): 0, or -1. A record held
  // after a failed save is saved instead: it has figures the stored one lacks. A record in use
  // is kept when its newest stored file cannot be read (-1; the store says so), and when that
  // file is damaged, saved again at once (-1 when it cannot be: it is then held).
  int32_t LoadRecord();
  // The boot's fresh start: ResetState and LoadRecord, but a record held or in use is loaded
  // over rather than cleared first, so that it keeps its figures where LoadRecord keeps it; the
  // live state starts over in every case.
  int32_t Restart();
  // Once per frame: counts power-on and play time, rolls periods over and saves when asked.
  // The result of a save (1 saved, 0 failed), or 0 without one.
  int32_t UpdateClock();
  void RollOver(int64_t now, int64_t previous);
  void RequestSave();

  // Events; player and side are 0 or 1, counts are taken as 8 bits.
  void AddCoins(int32_t player, int32_t n);
  void AddCoinCredits(int32_t n);
  void AddServiceCredits(int32_t n);
  void PlayStart(int32_t side);
  void PlayContinue(int32_t side);
  void PlayEnd(int32_t side);
  // result 0: the first character won, 1: the second won; others change no cell.
  void AddVersusResult(int32_t result, int32_t first, int32_t second);
  void AddCharacterUse(int32_t character, int32_t cardFlag);
  void AddCardPlay();

  BookkeepingRecord& Record() { return record_; }
  const BookkeepingRecord& Record() const { return record_; }
  bool IsPlayActive() const { return playActive_ != 0; }
  bool IsSaveRequested() const { return saveRequest_ != 0; }
  // Saves now ("bookkeeping"/"bkd", pruned): 1 saved, 0 failed.
  int32_t Save();
  // For the end of the run: saves the record when its figures changed since the drive last took
  // or gave it, so that the power-on and play time since its last save are kept. Not a record
  // that is not in use: nothing was loaded or saved, and a save would outrank a stored file that
  // could not be read. 1 saved, 0 failed (the record is held), -1 nothing to save.
  int32_t SaveIfChanged();

 private:
  struct SideTimer {
    int32_t active = 0;
    uint32_t seconds = 0;  // the current play segment
    int64_t lastUpdate = 0;
  };

  void ResetLiveState();
  void AddToPeriods(int32_t counter, uint32_t n);
  void CloseSegment(int32_t side, bool keepRunning);
  void NoteSegment(uint32_t seconds);
  void CloseCutOffSegments();
  static int64_t SecondsSince(int64_t then, int64_t now);

  BookkeepingRecord record_;
  int32_t playActive_ = 0;
  int32_t idleSeconds_ = 0;
  int64_t lastClockUpdate_ = 0;
  int64_t lastPlayUpdate_ = 0;
  SideTimer sides_[2];
  int32_t idle_ = 1;
  int32_t saveRequest_ = 0;
};
