#pragma once
// Mounts one CPK archive and answers lookups of its files by path (TOC) and by ID (ITOC).
// Mounting is a state machine stepped by ExecuteMount through the kit's file readers: open the
// archive, read and parse the 2048-byte header, read the TOC, read the ITOC, ready (state 8);
// any failure ends in state -1.
#include <cstdint>

#include "sound/CpkAnalyzer.h"

namespace platform {
class CriHeap;
class CriFsReader;
class CriFsReaderFactory;
}  // namespace platform
class UtfTable;

struct CpkFileInfo {
  uint32_t storedSize;
  uint32_t extractedSize;
  uint64_t position;  // from the start of the containing file
  uint32_t PositionLow() const { return static_cast<uint32_t>(position); }
  uint32_t PositionHigh() const { return static_cast<uint32_t>(position >> 32); }
};

struct CpkEntry {
  const char* directory;
  const char* name;
  uint32_t storedSize;
  uint32_t extractedSize;
  uint64_t position;
  uint32_t info;
  const char* userString;
};

class CriCpkCore {
 public:
  enum State : int32_t { kStateIdle = 0, kStateReady = 8, kStateError = -1 };
  static constexpr uint32_t kMaxPath = 260;

  // A new core in the kit heap (tag "CriCpkCore"); null when the heap is exhausted.
  static CriCpkCore* Create(platform::CriHeap* heap);
  void Destroy();

  // Starts mounting the archive `file`, restricted to size bytes from base when both are given.
  // Returns 1, or 0 after a kit message.
  int32_t Mount(platform::CriFsReaderFactory* factory, const char* file, uint64_t base,
                uint64_t size, int32_t& error);
  void ExecuteMount(int32_t& error);
  void Unmount();

  int32_t GetState() const { return state_; }
  bool IsReady() const { return state_ == kStateReady; }
  bool IsError() const { return state_ == kStateError; }
  bool HasItoc() const { return IsReady() && header_.itocSize != 0; }
  uint32_t GetFileCount() const { return header_.files; }
  const CpkHeader& GetHeader() const { return header_; }
  const char* GetFileName() const { return fileName_; }
  platform::CriFsReaderFactory* GetReaderFactory() const { return factory_; }
  uint64_t GetBasePosition() const { return base_; }

  bool FindFileByName(CpkFileInfo* out, const char* path) const;
  bool FindFileById(CpkFileInfo* out, uint32_t id) const;
  bool GetFileByIndex(CpkEntry* out, uint32_t index) const;

 private:
  CriCpkCore() = default;
  void Step();
  void StartHeaderRead();
  void FinishHeaderRead();
  void StartTocRead();
  void FinishTocRead();
  void StartItocRead();
  void FinishItocRead();
  bool ReadFinished();
  uint8_t* AllocSection(uint64_t size, const char* tag, const char* message);
  void FreeBuffers();
  void ReleaseReader();
  void Fail() { state_ = kStateError; }

  uint32_t TocRows() const;
  // Compares TOC row `row`, as "DirName/FileName" with letters upper-cased, with a normalised
  // path; false when the row's names do not fit the buffer.
  int CompareRow(uint32_t row, const char* path) const;
  bool FillFromToc(CpkFileInfo* out, uint32_t row) const;
  bool SearchItoc(UtfTable* table, uint32_t id, uint32_t* row) const;

  platform::CriHeap* heap_ = nullptr;
  int32_t state_ = kStateIdle;
  int32_t stepError_ = 0;
  platform::CriFsReaderFactory* factory_ = nullptr;
  platform::CriFsReader* reader_ = nullptr;
  char fileName_[kMaxPath + 1] = {};
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  uint8_t* headerBuffer_ = nullptr;
  uint8_t* tocBuffer_ = nullptr;
  uint8_t* itocBuffer_ = nullptr;
  CpkHeader header_ = {};
  UtfTable* toc_ = nullptr;
  UtfTable* itoc_ = nullptr;
  UtfTable* itocLow_ = nullptr;   // "DataL": 16-bit sizes
  UtfTable* itocHigh_ = nullptr;  // "DataH": 32-bit sizes
};

// The ID of a "CPKID:" path (nine digits follow), else -1.
int64_t ParseCpkId(const char* path);
// Normalises a path for name lookups: letters upper-cased, "\" to "/", two-byte characters
// copied as they stand, a leading "/" dropped. False when it does not fit out.
bool NormaliseCpkPath(const char* path, char* out, uint32_t capacity);
