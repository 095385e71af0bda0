#pragma once
// A small disk under the backup folder: its free bytes are its size less the 4 KiB blocks that
// the files in the folder take, as on ext4 or tmpfs. Every other step is the host drive's
// (FailingDrive, which a test may still make fail).
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/BackupFolder.h"
#include "support/FailingDrive.h"

class SmallDisk : public FailingDrive {
 public:
  SmallDisk(const BackupFolder& folder, uint64_t size) : folder_(folder), size_(size) {}

  bool FreeBytes(const char*, uint64_t* bytes) override {
    uint64_t used = 0;
    for (const std::string& name : folder_.Files()) {
      const uint64_t file = std::filesystem::file_size(folder_.Path(name));
      used += (file + 4095) / 4096 * 4096;
    }
    *bytes = used < size_ ? size_ - used : 0;
    return true;
  }

 private:
  const BackupFolder& folder_;
  uint64_t size_;
};
