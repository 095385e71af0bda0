#pragma once
// Positioned reads and writes of host files opened by game path (see HostPath.h). A file is an
// integer descriptor; kInvalidFile marks none.
#include <cstdint>

namespace platform {

constexpr int kInvalidFile = -1;

enum class FileAccess {
  kRead,   // existing file, shared for reading
  kWrite,  // created, or truncated when it exists
};

int OpenHostFile(const char* gamePath, FileAccess access);
void CloseHostFile(int file);
// Size in bytes, or -1.
int64_t HostFileSize(int file);
// Bytes moved at the given offset (fewer at the end of the file), or -1 on failure.
int64_t ReadHostFileAt(int file, void* buffer, uint32_t size, uint64_t offset);
int64_t WriteHostFileAt(int file, const void* data, uint32_t size, uint64_t offset);

}  // namespace platform
