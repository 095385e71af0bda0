#pragma once
// What the backup store tells the operator (on the debug output, which goes to stderr) about the
// files it cannot write or read. A record that cannot be saved lives on only in memory, and a
// stored file that cannot be read is not the operator's settings or figures: neither may pass
// without a word. Each failure is said once per record and cause while it lasts, naming the
// file and the reason, so a full disk does not fill the log with a line a frame; a record saved
// again after a failure says so, and a later failure of it is said anew. A damaged file is
// deleted as it is found, so each is named once, with what took its place.
#include <cstdint>
#include <string>

// Causes that are not a system error number.
constexpr int32_t kBackupCauseNoSpace = -1;  // the drive has too little room for the file
constexpr int32_t kBackupCauseUnknown = 0;   // the drive could not tell why

class BackupNotices {
 public:
  // record: "base.ext"; path: the game path of the file; reason: what went wrong, in words.
  static void SaveFailed(const char* record, const char* path, int32_t cause, const char* reason);
  static void Saved(const char* record, const char* path);
  // inUseKept: the record the cabinet runs with is kept in the file's place (and the line says
  // so), rather than an older generation read.
  static void ReadFailed(const char* record, const char* path, int32_t cause, const char* reason,
                         bool inUseKept = false);
  // A damaged file passed over at a load (damage: "size", "header", "check value" or
  // "content"), said each time, as it is deleted, with what is used in its place: the record in
  // use (inUseKept), else the older file olderFile, else, with none, the factory record.
  static void Damaged(const char* record, const char* path, const char* damage,
                      const char* olderFile, bool inUseKept);
  // The words for a system error number (or "unknown reason").
  static const char* Reason(int32_t cause);
  // While the run ends, a failed save is only noted: the record will not be saved later, and
  // Lost says what became of it.
  static void SetRunEnding(bool ending);
  // A record that cannot be saved as the run ends: its name, the backup folder and the reason of
  // its last failed save, and what is lost with it (loss; empty when the record cannot say).
  static void Lost(const char* record, const std::string& loss);
  // Forgets what was said: every failure is said again.
  static void Reset();
};
