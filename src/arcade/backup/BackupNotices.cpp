/*
 * Remembers, per record name, which failure causes were already said for saving and for reading,
 * so each failure line reaches the debug output once per cause. A successful save clears the
 * saving list, so a later failure is said anew. The table names 16 records; a record beyond that,
 * or one with a name of 64 or more units, gets a fresh scratch entry on each call, so its failures
 * are said every time. The reason of the last failed save is stored even when it is not said, so
 * that Lost can print it as the run ends.
 */
#include "arcade/backup/BackupNotices.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/DebugOutput.h"
#include "platform/system/HostPath.h"

namespace {

constexpr int32_t kRecordSlots = 16;
constexpr int32_t kCauseSlots = 8;
constexpr int32_t kRecordUnits = 64;
constexpr char kBackupFolder[] = "d:\\";

// The causes already said for one kind of failure of one record.
struct SaidCauses {
  int32_t causes[kCauseSlots];
  int32_t count = 0;

  // True when the cause is new (and now noted). A full list says every further cause: a line
  // too many is better than a failure unsaid.
  bool Note(int32_t cause) {
    for (int32_t i = 0; i < count; ++i) {
      if (causes[i] == cause) return false;
    }
    if (count < kCauseSlots) causes[count++] = cause;
    return true;
  }
};

struct RecordNotices {
  char record[kRecordUnits];
  SaidCauses saving;
  SaidCauses reading;
  char lastSaveFailure[160];  // the reason of the last failed save, said or not
};

RecordNotices g_records[kRecordSlots];
int32_t g_recordCount = 0;
bool g_runEnding = false;
// Said when the table is full or a name too long: then nothing is held back.
RecordNotices g_unnamed;

RecordNotices& NoticesOf(const char* record) {
  for (int32_t i = 0; i < g_recordCount; ++i) {
    if (std::strcmp(g_records[i].record, record) == 0) return g_records[i];
  }
  // The scratch entry is cleared on each use, so its cause list is always empty and Note always
  // reports a new cause.
  if (g_recordCount >= kRecordSlots || std::strlen(record) >= kRecordUnits) {
    g_unnamed = RecordNotices();
    return g_unnamed;
  }
  RecordNotices& added = g_records[g_recordCount++];
  added = RecordNotices();
  // The strlen check above keeps the name and its terminator within the 64 units.
  std::strcpy(added.record, record);
  return added;
}

// The operator looks for the file on the host, not on the game's drive.
std::string HostName(const char* path) {
  const std::string host = platform::MapGamePath(path);
  // An empty mapping falls back to the game path, so the line still names a file.
  return host.empty() ? std::string(path) : host;
}

void Say(const std::string& line) { platform::OutputDebugString(("backup: " + line + "\n").c_str()); }

}  // namespace

const char* BackupNotices::Reason(int32_t cause) {
  // Both of the store's own causes fall here: Reason(-1) and Reason(0) each give "unknown reason".
  return cause > 0 ? std::strerror(cause) : "unknown reason";
}

void BackupNotices::SaveFailed(const char* record, const char* path, int32_t cause,
                               const char* reason) {
  RecordNotices& notices = NoticesOf(record);
  // Stored before the checks below, so Lost has the latest reason even when this line stays
  // silent.
  std::snprintf(notices.lastSaveFailure, sizeof(notices.lastSaveFailure), "%s", reason);
  // For example, two saves failing on a full disk (cause -1) say one line; the second returns
  // here.
  if (g_runEnding || !notices.saving.Note(cause)) return;
  Say(std::string(record) + " cannot be saved as " + HostName(path) + ": " + reason +
      "; it is held in memory and saved again at its next save");
}

void BackupNotices::Saved(const char* record, const char* path) {
  RecordNotices& notices = NoticesOf(record);
  // Only a record with a failure said since its last success gets a line; the reading causes are
  // left as they are.
  if (notices.saving.count == 0) return;
  notices.saving.count = 0;
  Say(std::string(record) + " is saved again, as " + HostName(path));
}

void BackupNotices::ReadFailed(const char* record, const char* path, int32_t cause,
                               const char* reason, bool inUseKept) {
  if (!NoticesOf(record).reading.Note(cause)) return;
  Say(std::string(record) + ": " + HostName(path) + " cannot be read: " + reason +
      (inUseKept ? "; the record in use is kept" : ""));
}

void BackupNotices::Damaged(const char* record, const char* path, const char* damage,
                            const char* olderFile, bool inUseKept) {
  // The record in use takes precedence over an older file.
  const std::string instead =
      inUseKept             ? std::string("the record in use is kept")
      : olderFile != nullptr ? "the older file " + HostName(olderFile) + " is used"
                             : std::string("no whole file is left, the factory record is used");
  Say(std::string(record) + ": " + HostName(path) + " is damaged (" + damage + "); " + instead);
}

void BackupNotices::SetRunEnding(bool ending) { g_runEnding = ending; }

void BackupNotices::Lost(const char* record, const std::string& loss) {
  const RecordNotices& notices = NoticesOf(record);
  std::string folder = HostName(kBackupFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // With no failed save noted, this is Reason(0), "unknown reason".
  const char* reason = notices.lastSaveFailure[0] != 0 ? notices.lastSaveFailure
                                                       : BackupNotices::Reason(kBackupCauseUnknown);
  Say(std::string(record) + " cannot be saved in " + folder + " as the run ends: " + reason +
      "; " + (loss.empty() ? std::string("what it held since its last save is lost")
                           : "lost since its last save: " + loss));
}

void BackupNotices::Reset() {
  // Old entries are not cleared here; NoticesOf clears each slot as it reuses it.
  g_recordCount = 0;
  g_unnamed = RecordNotices();
}
