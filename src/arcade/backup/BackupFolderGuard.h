#pragma once
// The backup folder this game took at its start (its lock file held, platform/system/FolderLock.h),
// watched at every save. A folder removed or replaced during the run (rm -rf, a copy put in its
// place) takes with it every record saved before, and a second game could take it for its own,
// while this game went on saving into it as if all were well. So a save that finds the folder's
// lock file is no longer the one it locked says so once, makes the folder again, takes its lock
// again and saves there every record the game holds in memory (the settings, the bookkeeping, the
// stored ranking tables), not only its own.
//
// When the folder cannot be had again (another running game took it meanwhile, or it cannot be
// made or locked), every record in use is held: no save goes into the folder while it is not this
// game's. Each later save tries to have it again, and the end of the run names what is lost.
#include <string>

class BackupFolderGuard {
 public:
  // Watches the folder from now on; this process holds its lock. An empty name ends the watch.
  static void Watch(const std::string& folder);
  // At the start of every save of `record` ("base.ext"): true when the save may go into the
  // folder. False while the folder is not this game's: the record's notices then say why, and
  // the save fails (the record is held).
  static bool AdmitSave(const char* record);
  // At the start of every read: true when the read may go into the folder. A folder replaced by
  // an older copy since the last save would give the records in use back older data: the check
  // saves them there first. False while the folder is another game's, whose files this game must
  // not take for its own (the line said why); the record in memory then stays as it is.
  static bool AdmitRead();
  // What AdmitSave checks, without a save of its own: for the end of the run, which must find a
  // folder removed after the last save too.
  static void Check();
};
