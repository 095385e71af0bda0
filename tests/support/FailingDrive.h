#pragma once
// A data drive that passes every call to the host drive until a test makes a step of it fail
// with a chosen error number, as a read-only mount, a full disk, a failing medium or a file of
// another user would; installed for its own lifetime.
#include <errno.h>

#include <cstring>
#include <string>

#include "platform/system/DataDrive.h"

class FailingDrive : public platform::DataDrive {
 public:
  FailingDrive() : host_(platform::Drive()) { platform::SetDataDrive(this); }
  ~FailingDrive() override { platform::SetDataDrive(nullptr); }

  // Each is the error number the step fails with; 0 lets it through.
  int freeQueryError = 0;
  int createError = 0;
  int writeError = 0;
  int flushError = 0;
  int replaceError = 0;
  int removeError = 0;
  int searchError = 0;
  // Files whose name contains this text cannot be opened for reading (empty: none).
  std::string unreadable;
  int readError = EACCES;
  // The free bytes the drive reports; ~0: the host's.
  uint64_t freeBytes = ~uint64_t{0};

  // Every step works again.
  void Mend() {
    freeQueryError = createError = writeError = flushError = replaceError = removeError = 0;
    searchError = 0;
    unreadable.clear();
    freeBytes = ~uint64_t{0};
  }

  bool FreeBytes(const char* folder, uint64_t* bytes) override {
    if (freeQueryError != 0) return Fail(freeQueryError);
    if (freeBytes == ~uint64_t{0}) return host_.FreeBytes(folder, bytes);
    *bytes = freeBytes;
    return true;
  }
  int Create(const char* path) override {
    return createError != 0 ? (Fail(createError), platform::kNoDriveFile) : host_.Create(path);
  }
  int64_t Write(int file, const void* data, uint32_t size) override {
    if (writeError == 0) return host_.Write(file, data, size);
    Fail(writeError);
    return -1;
  }
  bool Flush(int file) override { return flushError != 0 ? Fail(flushError) : host_.Flush(file); }
  void Close(int file) override { host_.Close(file); }
  bool Replace(const char* from, const char* to) override {
    return replaceError != 0 ? Fail(replaceError) : host_.Replace(from, to);
  }
  bool Remove(const char* path) override {
    return removeError != 0 ? Fail(removeError) : host_.Remove(path);
  }
  int OpenRead(const char* path) override {
    if (!unreadable.empty() && std::strstr(path, unreadable.c_str()) != nullptr) {
      Fail(readError);
      return platform::kNoDriveFile;
    }
    return host_.OpenRead(path);
  }
  int64_t Size(int file) override { return host_.Size(file); }
  int64_t Read(int file, void* buffer, uint32_t size, uint64_t offset) override {
    return host_.Read(file, buffer, size, offset);
  }
  bool Search(const char* pattern, Visitor visit, void* context) override {
    return searchError != 0 ? Fail(searchError) : host_.Search(pattern, visit, context);
  }
  int LastError() const override { return error_; }

 private:
  bool Fail(int error) {
    error_ = error;
    return false;
  }

  platform::DataDrive& host_;
  int error_ = 0;
};
