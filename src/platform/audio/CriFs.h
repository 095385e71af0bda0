#pragma once
// The audio kit's file access: readers (open, seek, read, status, restriction to a range), the
// factories that make them, file managers that open files by path, and the whole-file loader.
// Readers report their progress through a status that their owners poll; the host readers
// finish every request at once, but callers are written for requests that take time.
#include <cstdint>

#include "platform/system/CriticalSection.h"

namespace platform {

class CriHeap;

class CriFsReader {
 public:
  enum Status : int32_t { kIdle = 0, kBusy = 1, kComplete = 2, kError = 3 };

  virtual ~CriFsReader() = default;
  // Opens the file; GetStatus is kComplete once it is open, kError when it cannot be.
  virtual void Open(const char* path) = 0;
  virtual bool IsOpen() const = 0;
  // Later seeks and reads see only size bytes from base (0, 0 lifts the restriction).
  virtual void Restrict(uint64_t base, uint64_t size) = 0;
  virtual void Seek(uint64_t position) = 0;
  // Starts reading size bytes at the current position into buffer.
  virtual void Read(void* buffer, uint64_t size) = 0;
  virtual Status GetStatus() = 0;
  virtual uint64_t GetReadSize() const = 0;  // bytes delivered by the last read
  virtual uint64_t GetFileSize() const = 0;  // of the file, or of the restricted range
  virtual void Stop() = 0;
  virtual const char* GetPath() const = 0;
};

class CriFsReaderFactory {
 public:
  virtual ~CriFsReaderFactory() = default;
  virtual CriFsReader* CreateReader() = 0;
  virtual void DestroyReader(CriFsReader* reader) = 0;
};

// Readers of host files; game paths ("Battle\System\BTL_CMN.cpk") resolve under the current
// directory with any letter case.
CriFsReaderFactory* HostReaderFactory();

// Opens files by path through a reader factory. The CPK manager opens the entries of its archive
// instead.
class CriFsManager {
 public:
  explicit CriFsManager(CriFsReaderFactory* factory) : factory_(factory) {}
  virtual ~CriFsManager() = default;

  CriFsReaderFactory* GetReaderFactory() const { return factory_; }
  // Size of the file behind path; false when it cannot be found.
  virtual bool GetFileSize(const char* path, uint64_t* size);
  // A reader that is opening path, or null; give it back with CloseFile.
  virtual CriFsReader* OpenFile(const char* path);
  virtual void CloseFile(CriFsReader* reader);

 private:
  CriFsReaderFactory* factory_;
};

// Loads a whole file into a caller's buffer. Status 0 stopped, 1 loading, 2 complete, 3 error.
class CriFsLoader {
 public:
  ~CriFsLoader();
  // Returns false when a load is already running or the file cannot be opened.
  bool Load(CriFsManager* manager, const char* path, void* buffer, uint64_t size);
  int32_t GetStatus();
  void Stop();

 private:
  CriFsManager* manager_ = nullptr;
  CriFsReader* reader_ = nullptr;
  void* buffer_ = nullptr;
  uint64_t size_ = 0;
  int32_t status_ = 0;
  bool reading_ = false;
};

}  // namespace platform
