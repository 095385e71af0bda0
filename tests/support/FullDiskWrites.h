#pragma once
// File writes that stop as on a disk that fills up: the first `room` bytes are written, every
// write after them fails with ENOSPC; or the flush to the medium fails. Installed for the scope
// of the object.
#include <errno.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/system/WholeFile.h"

class FullDiskWrites : public platform::FileWriteSteps {
 public:
  explicit FullDiskWrites(size_t room, bool syncFails = false)
      : room_(room), syncFails_(syncFails) {
    platform::SetFileWriteSteps(this);
  }
  ~FullDiskWrites() override { platform::SetFileWriteSteps(nullptr); }
  FullDiskWrites(const FullDiskWrites&) = delete;
  FullDiskWrites& operator=(const FullDiskWrites&) = delete;

  int64_t Write(int fd, const void* data, size_t size) override {
    if (room_ == 0) {
      errno = ENOSPC;
      return -1;
    }
    const size_t take = std::min(size, room_);
    room_ -= take;
    return FileWriteSteps::Write(fd, data, take);
  }

  bool Sync(int fd) override {
    if (!syncFails_) return FileWriteSteps::Sync(fd);
    errno = EIO;
    return false;
  }

 private:
  size_t room_;
  bool syncFails_;
};
