#pragma once
// A scratch backup folder behind "d:\" and a cabinet clock set by hand (local time = UTC), both
// restored when the test ends; the failures the backup store has said are forgotten at both ends,
// so each test hears its own.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/backup/BackupNotices.h"
#include "platform/system/HostPath.h"
#include "platform/system/WallClock.h"
#include "support/ScratchDirectory.h"

class BackupFolder {
 public:
  BackupFolder() : clock_(platform::UtcSeconds(2025, 3, 14, 12, 0, 0)) {
    saved_ = platform::Paths();
    platform::Paths().backupRoot = scratch_.Path();
    platform::SetWallClock(&clock_);
    BackupNotices::Reset();
  }
  ~BackupFolder() {
    BackupNotices::Reset();
    platform::SetWallClock(nullptr);
    platform::Paths() = saved_;
  }

  platform::ManualWallClock& Clock() { return clock_; }
  void SetTime(int year, int month, int day, int hour, int minute, int second) {
    clock_.Set(platform::UtcSeconds(year, month, day, hour, minute, second));
  }
  std::string Path(const std::string& name) const { return scratch_.File(name); }
  // The names of the files in the folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  ScratchDirectory scratch_;
  platform::PathSettings saved_;
  platform::ManualWallClock clock_;
};
