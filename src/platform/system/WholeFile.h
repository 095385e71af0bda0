#pragma once
// Writes a host file whole or not at all: the bytes go to a temporary file beside it, which is
// put on the medium and then renamed over the file in one step. A reader, and the folder after a
// full disk or a power cut, sees the old file or the new one, never an empty or a cut one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The steps that put a file's bytes on the medium, which tests replace with ones that fail as a
// full disk does.
class FileWriteSteps {
 public:
  virtual ~FileWriteSteps() = default;
  // Writes at most size bytes: the count written, or -1 with errno set.
  virtual int64_t Write(int fd, const void* data, size_t size);
  // Waits until what was written is on the medium; false with errno set.
  virtual bool Sync(int fd);
};

// Installs the steps WriteWholeFile takes; null restores the host's own.
void SetFileWriteSteps(FileWriteSteps* steps);

// True when the file now holds the bytes. False, with the reason in *why when it is not null
// (the caller names the file), when they could not all be written: the file is then as it was
// (or still missing), and the temporary file is gone.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* why);

}  // namespace platform
