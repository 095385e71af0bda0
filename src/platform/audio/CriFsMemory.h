#pragma once
// The kit's memory file system: readers of blocks registered by path (tests, fuzzing, and data
// already in memory). Paths compare ignoring case, with "\" and "/" alike. The blocks stay owned
// by the caller and must outlive the readers.
#include <cstdint>
#include <string>
#include <deque>

#include "platform/audio/CriFs.h"

namespace platform {

class MemoryReaderFactory : public CriFsReaderFactory {
 public:
  void AddFile(const std::string& path, const void* data, uint64_t size);
  // Makes reads of the file fail from the given byte on (to test read errors).
  void FailReadsFrom(const std::string& path, uint64_t position);

  CriFsReader* CreateReader() override;
  void DestroyReader(CriFsReader* reader) override;
  uint32_t GetLiveReaders() const { return live_; }

  struct File {
    std::string path;
    const uint8_t* data;
    uint64_t size;
    uint64_t failFrom;
  };
  const File* Find(const char* path) const;

 private:
  std::deque<File> files_;
  uint32_t live_ = 0;
};

}  // namespace platform
