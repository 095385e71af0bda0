#include "arcade/backup/HeldRecord.h"

#include "arcade/backup/BackupFolderGuard.h"
#include "arcade/backup/BackupNotices.h"

namespace {

// The records held or in use, newest on the list first. A plain pointer: it needs no destruction
// at exit, when the records (objects of static storage) leave the list one by one.
HeldRecord* firstListed = nullptr;
// The passes of SaveEachHeld so far, and whether one runs now.
uint32_t passes = 0;
bool passRunning = false;

}  // namespace

HeldRecord::~HeldRecord() { Leave(); }

void HeldRecord::NoteSaveFailed() {
  held_ = true;
  Join();
}

void HeldRecord::NoteStored() {
  held_ = false;
  inUse_ = true;
  storedGone_ = false;
  Join();
}

void HeldRecord::ForgetHeld() {
  held_ = false;
  inUse_ = false;
  storedGone_ = false;
  Leave();
}

void HeldRecord::Join() {
  if (previous_ != nullptr || firstListed == this) return;
  next_ = firstListed;
  if (next_ != nullptr) next_->previous_ = this;
  firstListed = this;
}

void HeldRecord::Leave() {
  if (previous_ == nullptr && firstListed != this) return;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    firstListed = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
}

// A record held now is tried by a pass that runs, also when the pass saved it already.
void HeldRecord::HoldEveryRecordInUse() {
  for (HeldRecord* record = firstListed; record != nullptr; record = record->next_) {
    if (!record->inUse_) continue;
    record->storedGone_ = true;
    if (record->held_) continue;
    record->held_ = true;
    record->pass_ = 0;
  }
}

int32_t HeldRecord::SaveEachHeld() { return SavePass(false); }

// The list is walked from its start for each record: a save may hold records that were not held
// before (the backup folder found gone holds every record in use), and a record leaves the list
// when it is cleared. A pass asked for while one runs leaves its records to the running one.
int32_t HeldRecord::SavePass(bool sayLost) {
  if (passRunning) return 0;
  passRunning = true;
  const uint32_t pass = ++passes;
  int32_t lost = 0;
  for (;;) {
    HeldRecord* record = firstListed;
    while (record != nullptr && (!record->held_ || record->pass_ == pass)) record = record->next_;
    if (record == nullptr) break;
    record->pass_ = pass;
    if (record->SaveAgain()) continue;
    if (sayLost) BackupNotices::Lost(record->RecordName().c_str(), record->DescribeLoss());
    ++lost;
  }
  passRunning = false;
  return lost;
}

int32_t HeldRecord::SaveHeldRecords() {
  // The lines of the saves tried here are the end-of-run lines below, not the promise of a
  // later save that an ordinary failure gives.
  BackupNotices::SetRunEnding(true);
  // A backup folder removed since the last save is found here, before its records are lost.
  BackupFolderGuard::Check();
  const int32_t lost = SavePass(true);
  BackupNotices::SetRunEnding(false);
  return lost;
}
