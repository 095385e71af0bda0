#include "arcade/backup/BackupFolderGuard.h"

#include <errno.h>

#include "arcade/backup/BackupDriveCheck.h"
#include "arcade/backup/BackupNotices.h"
#include "arcade/backup/HeldRecord.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/FolderLock.h"
#include "platform/system/HostFolder.h"

namespace {

std::string watched;
// The folder is not this game's now: its records are held, and why.
bool lost = false;
int32_t lostCause = kBackupCauseUnknown;
std::string lostReason;
// The saves of every record run inside a save: those saves are not checked again.
bool savingEveryRecord = false;

void Say(const std::string& line) {
  platform::OutputDebugString(("backup: " + line + "\n").c_str());
}

// The folder as the operator gave it, said without a trailing '/'.
std::string FolderName() {
  std::string folder = watched;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Makes the folder again, with its parents as the start-up does, and takes its lock again. False
// when it cannot be had: *why then says why, and *cause is the error it met.
bool HaveFolderAgain(std::string* why, int32_t* cause) {
  std::string reason;
  *cause = kBackupCauseUnknown;
  if (!platform::MakeFolderWithParents(watched, 0755, &reason)) {
    *why = "it cannot be made again (" + reason + ")";
    return false;
  }
  switch (platform::LockFolderAgain(watched, kBackupFolderLockName, &reason)) {
    case platform::FolderLock::kHeld: return true;
    case platform::FolderLock::kTaken:
      *why = "another running game holds it now";
      *cause = EWOULDBLOCK;
      return false;
    case platform::FolderLock::kFailed: break;
  }
  *why = "it cannot be taken again (" + reason + ")";
  return false;
}

// Saves every record the game holds in memory into the folder it has again: each record in use
// is held until it is saved, so one that fails now is saved again later or named at the end.
void SaveEveryRecord() {
  HeldRecord::HoldEveryRecordInUse();
  savingEveryRecord = true;
  HeldRecord::SaveEachHeld();
  savingEveryRecord = false;
}

void FolderGone() {
  const std::string gone =
      "the backup folder " + FolderName() + " was removed or replaced during the run; ";
  std::string why;
  if (HaveFolderAgain(&why, &lostCause)) {
    Say(gone + "it is made again and every record is saved there");
    SaveEveryRecord();
    return;
  }
  lost = true;
  lostReason = "the folder was removed or replaced during the run and " + why;
  Say(gone + why + ": the records are held in memory");
  HeldRecord::HoldEveryRecordInUse();
}

// A folder that was not this game's is tried again at each save: the game that took it may have
// ended, or the folder may be made now.
void TryAgain() {
  std::string why;
  if (!HaveFolderAgain(&why, &lostCause)) {
    lostReason = "the folder was removed or replaced during the run and " + why;
    return;
  }
  lost = false;
  Say("the backup folder " + FolderName() + " is this game's again; every record is saved there");
  SaveEveryRecord();
}

}  // namespace

void BackupFolderGuard::Watch(const std::string& folder) {
  watched = folder;
  lost = false;
}

void BackupFolderGuard::Check() {
  if (watched.empty() || savingEveryRecord) return;
  if (lost) {
    TryAgain();
  } else if (!platform::LockStillStands(watched, kBackupFolderLockName)) {
    FolderGone();
  }
}

bool BackupFolderGuard::AdmitSave(const char* record) {
  Check();
  if (!lost) return true;
  const std::string path = std::string("d:\\") + record;
  BackupNotices::SaveFailed(record, path.c_str(), lostCause, lostReason.c_str());
  return false;
}

bool BackupFolderGuard::AdmitRead() {
  Check();
  return !lost;
}
