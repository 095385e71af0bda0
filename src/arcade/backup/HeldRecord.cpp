#include "arcade/backup/HeldRecord.h"

#include "arcade/backup/BackupNotices.h"

namespace {

// The held records, newest first. A plain pointer: it needs no destruction at exit, when the
// records (objects of static storage) leave the list one by one.
HeldRecord* firstHeld = nullptr;

}  // namespace

HeldRecord::~HeldRecord() { Leave(); }

void HeldRecord::NoteSaveFailed() {
  held_ = true;
  Join();
}

void HeldRecord::NoteStored() {
  held_ = false;
  inUse_ = true;
  Leave();
}

void HeldRecord::ForgetHeld() {
  held_ = false;
  inUse_ = false;
  Leave();
}

void HeldRecord::Join() {
  if (previous_ != nullptr || firstHeld == this) return;
  next_ = firstHeld;
  if (next_ != nullptr) next_->previous_ = this;
  firstHeld = this;
}

void HeldRecord::Leave() {
  if (previous_ == nullptr && firstHeld != this) return;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    firstHeld = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
}

int32_t HeldRecord::SaveHeldRecords() {
  // The lines of the saves tried here are the end-of-run lines below, not the promise of a
  // later save that an ordinary failure gives.
  BackupNotices::SetRunEnding(true);
  int32_t lost = 0;
  HeldRecord* record = firstHeld;
  while (record != nullptr) {
    HeldRecord* next = record->next_;
    if (!record->SaveAgain()) {
      BackupNotices::Lost(record->RecordName().c_str(), record->DescribeLoss());
      ++lost;
    }
    record = next;
  }
  BackupNotices::SetRunEnding(false);
  return lost;
}
