#pragma once
// The part of every record kept by the backup store that lives on in memory when the store cannot
// save it: from a failed save until a save (or a load) succeeds the record is "held", its memory
// the only up-to-date copy, to be saved again rather than replaced. Every held record is on one
// list, so that the end of the run can save each once more: a record that still cannot be saved
// dies with the process, and that must not pass without a word.
//
// A record is also "in use" once a load or a save succeeded: its memory then holds what the
// drive holds, or newer. Loaded again (the boot after the test menu), such a record is kept when
// its newest stored file cannot be read, rather than replaced by an older generation or its
// defaults. Records in use are on the list too: a backup folder removed during the run took their
// files with it, and each is saved again from memory (BackupFolderGuard.h).
#include <cstdint>
#include <string>

class HeldRecord {
 public:
  HeldRecord() = default;
  // A copy is a record of its own: neither held, in use nor on the list.
  HeldRecord(const HeldRecord&) {}
  HeldRecord& operator=(const HeldRecord&) { return *this; }
  virtual ~HeldRecord();

  // True from a failed save until a save or a load succeeds.
  bool IsHeld() const { return held_; }
  // True from the first successful save or load until the record is cleared on purpose.
  bool IsInUse() const { return inUse_; }
  // The record was cleared on purpose: what it held is no longer wanted, and its memory no
  // longer stands for what the drive holds.
  void ForgetHeld();

  // For the end of the run: each held record is saved once more. Each that still cannot be is
  // said on the debug output, naming it, the backup folder and the reason, and what is lost with
  // it where the record can say. The number of records lost. A backup folder removed since the
  // last save is found first, and every record in use is then saved too (or lost).
  static int32_t SaveHeldRecords();
  // Every record in use is held from now on: the files it was saved in are gone, and what is
  // lost with a record that cannot be saved again is all it holds (StoredFilesGone).
  static void HoldEveryRecordInUse();
  // Saves each held record once; one that still cannot be saved stays held. The number that
  // still cannot be. Asked for inside such a pass (a save that finds the backup folder gone), it
  // leaves the records to the pass that runs, which tries each record held by its end.
  static int32_t SaveEachHeld();

 protected:
  // After a save: a failed one holds the record.
  void NoteSaveFailed();
  // Memory and the drive agree (a save or a load succeeded): the record is no longer held, and
  // is in use.
  void NoteStored();

  // Saves the record as its own saves do; true when it was saved.
  virtual bool SaveAgain() = 0;
  // "base.ext", as the backup store's lines name the record.
  virtual std::string RecordName() const = 0;
  // What is lost with the record when it cannot be saved, in words ("2 coins of 1P"); empty when
  // the record cannot say.
  virtual std::string DescribeLoss() const { return std::string(); }
  // True from the loss of the backup folder's files until the record is saved again: nothing of
  // it is stored, and DescribeLoss names all it holds rather than what came since its last save.
  bool StoredFilesGone() const { return storedGone_; }

 private:
  // On the list while held or in use.
  void Join();
  void Leave();
  static int32_t SavePass(bool sayLost);

  bool held_ = false;
  bool inUse_ = false;
  bool storedGone_ = false;
  // The pass of SaveEachHeld that tried the record last.
  uint32_t pass_ = 0;
  HeldRecord* previous_ = nullptr;
  HeldRecord* next_ = nullptr;
};
