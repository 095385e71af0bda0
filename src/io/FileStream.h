#pragma once
// The file interface shared by files read on the calling thread (File) and by requests served by
// the loader thread (FileRequest).
#include <cstdint>

// File flags, given by the caller and kept in the file.
constexpr uint32_t kFileShareable = 0x1;        // a read may share an open file of the same path
constexpr uint32_t kFileBufferMask = 0x6;       // where the data goes:
constexpr uint32_t kFileBufferHeap = 0x0;       //   one heap block tagged with the path
constexpr uint32_t kFileBufferByHandle = 0x2;   //   a kind-1 heap block kept by handle
constexpr uint32_t kFileBufferNone = 0x4;       //   no buffer is made: reads cannot start
constexpr uint32_t kFileBufferClosed = 0x6;     //   no buffer (the closed state)
constexpr uint32_t kFilePriorityMask = 0x18;
constexpr uint32_t kFilePriorityNormal = 0x08;
constexpr uint32_t kFilePriorityUrgent = 0x10;      // front of the service list
constexpr uint32_t kFilePriorityBackground = 0x18;  // back of the service list
constexpr uint32_t kFileDecompress = 0x4000;    // deliver "#EMZ" and gzip files uncompressed
constexpr uint32_t kFileSized = 0x10000;        // set by the first open: the size is known
constexpr uint32_t kFileWrite = 0x40000000;     // create or truncate, then write
constexpr uint32_t kFileClosedFlags = 0xC0000006;

// File status words.
constexpr int32_t kFileIdle = 0;
constexpr int32_t kFileOpened = 2;        // opened and sized (first open)
constexpr int32_t kFileReady = 3;         // ready to transfer
constexpr int32_t kFileTransferring = 4;
constexpr int32_t kFileDone = 6;          // the data is complete
constexpr int32_t kFileFailed = static_cast<int32_t>(0x80000000u);
constexpr int32_t kFileNoMemory = static_cast<int32_t>(0x80000003u);
constexpr int32_t kFileOpenFailed = static_cast<int32_t>(0x81000000u);

constexpr uint32_t kFilePathCapacity = 256;  // at most 255 characters are kept

class FileStream {
 public:
  // Ends the object: a File is deleted, a pooled object goes back to its pool.
  virtual void Release() = 0;
  // Reads the whole file on the calling thread; 1 or 0.
  virtual int32_t LoadSync(const char* path, uint32_t flags) = 0;
  virtual int32_t Close() = 0;
  // Writes the caller's data on the calling thread; 1 or 0.
  virtual int32_t SaveSync(const char* path, const void* data, uint32_t size) = 0;
  // The data once the status is 6, else null.
  virtual void* GetData() const = 0;
  // The (uncompressed) size while the status is 3 to 6, else -1.
  virtual int32_t GetSize() const = 0;
  virtual const char* GetPath() const = 0;
  virtual int32_t GetStatus() const = 0;

 protected:
  virtual ~FileStream() = default;
};
