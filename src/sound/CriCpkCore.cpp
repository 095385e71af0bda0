/*
 * Mounts a CPK archive and looks up its files by name, by ID or by index. Mount opens a reader on
 * the archive file, optionally restricted to a byte range. ExecuteMount must then be called
 * repeatedly: each call runs one Step. The steps read and parse the 2048-byte header, then the
 * table of contents, then the ID table and its low and high subtables. The mount ends in the ready
 * or error state. Name lookups compare normalised paths against joined directory and file names.
 * ID lookups binary-search the ID subtables and add up the aligned sizes of every lower ID to find
 * a file's position. Unmount or Destroy releases the reader, the tables and the buffers.
 */
#include "sound/CriCpkCore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/audio/CriFs.h"
#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "sound/UtfTable.h"

using platform::CriFsReader;
using platform::KitError;

namespace {

enum MountState : int32_t {
  kOpening = 1,
  kReadHeader = 2,
  kParseHeader = 3,
  kReadToc = 4,
  kOpenToc = 5,
  kReadItoc = 6,
  kOpenItoc = 7,
};

// Room for a directory and a file name of up to 260 bytes each, plus the separator and the
// terminator.
constexpr uint32_t kCompareSize = 2 * CriCpkCore::kMaxPath + 2;

// For example, 2049 rounds up to 2080.
uint64_t RoundUp32(uint64_t size) { return (size + 31) & ~uint64_t{31}; }

uint64_t AlignUp(uint64_t value, uint32_t alignment) {
  if (alignment <= 1) return value;
  // For example, 100 aligned to 2048 gives 2048. An alignment of 0 or 1 leaves the value
  // unchanged.
  return (value + alignment - 1) / alignment * alignment;
}

// Upper-cases ASCII letters and turns "\" into "/", copying the second byte of a two-byte
// character unchanged. Appends to out at length; false when out is full.
bool AppendNormalised(const char* text, char* out, uint32_t capacity, uint32_t& length) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    // The check against length + 1 always keeps one byte free for the terminator.
    if (length + 1 >= capacity) return false;
    unsigned char c = *p;
    // A lead byte of 0x80 or above is copied with the byte after it, neither of them case-folded.
    // A lead byte at the very end of the text is copied alone.
    if (c >= 0x80) {
      out[length++] = static_cast<char>(c);
      if (p[1] == 0) break;
      if (length + 1 >= capacity) return false;
      out[length++] = static_cast<char>(*++p);
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c == '\\') c = '/';
    out[length++] = static_cast<char>(c);
  }
  out[length] = '\0';
  return true;
}

}  // namespace

int64_t ParseCpkId(const char* path) {
  static constexpr char kPrefix[] = "CPKID:";
  if (path == nullptr || std::strncmp(path, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  // The nine digits are taken as they stand; the text may end early.
  int64_t id = 0;
  const char* digits = path + sizeof kPrefix - 1;
  // For example, "CPKID:0042" gives 42, and "CPKID:" with nothing after it gives 0.
  for (int i = 0; i < 9 && digits[i] != '\0'; ++i) id = id * 10 + (digits[i] - '0');
  return id;
}

bool NormaliseCpkPath(const char* path, char* out, uint32_t capacity) {
  if (path == nullptr || capacity == 0) return false;
  uint32_t length = 0;
  out[0] = '\0';
  // Exactly one leading slash or backslash is dropped. For example, "/bgm\a.adx" becomes
  // "BGM/A.ADX", the form that CompareRow builds from table rows.
  if (!AppendNormalised(path[0] == '/' || path[0] == '\\' ? path + 1 : path, out, capacity,
                        length)) {
    return false;
  }
  return true;
}

CriCpkCore* CriCpkCore::Create(platform::CriHeap* heap) {
  if (heap == nullptr) return nullptr;
  void* memory = heap->Alloc(sizeof(CriCpkCore), "CriCpkCore", 16);
  if (memory == nullptr) return nullptr;
  // The core is constructed in place in heap memory, so it must be released through Destroy, not
  // delete.
  CriCpkCore* core = new (memory) CriCpkCore();
  core->heap_ = heap;
  return core;
}

void CriCpkCore::Destroy() {
  Unmount();
  // The heap is saved before the destructor runs, because the member is no longer usable after it.
  platform::CriHeap* heap = heap_;
  this->~CriCpkCore();
  heap->Free(this);
}

int32_t CriCpkCore::Mount(platform::CriFsReaderFactory* factory, const char* file, uint64_t base,
                          uint64_t size, int32_t& error) {
  error = platform::kKitOk;
  // A finished or failed mount is unmounted before remounting. Any mount still in progress refuses
  // the new one.
  if (state_ == kStateReady || state_ == kStateError) {
    Unmount();
  } else if (state_ != kStateIdle) {
    KitError("E2007030220:Previous mount process is still working.");
    error = platform::kKitRefused;
    return 0;
  }
  ReleaseReader();
  reader_ = factory != nullptr ? factory->CreateReader() : nullptr;
  if (reader_ == nullptr || file == nullptr) {
    KitError("E2007030221:Can not create CriFsReader.");
    error = platform::kKitRefused;
    ReleaseReader();
    return 0;
  }
  factory_ = factory;
  std::strncpy(fileName_, file, kMaxPath);
  fileName_[kMaxPath] = '\0';
  reader_->Open(file);
  base_ = 0;
  size_ = 0;
  // The range is applied only when both the base and the size are non-zero. Otherwise the whole
  // file is used and base_ stays 0 for the position sums.
  if (base != 0 && size != 0) {
    reader_->Restrict(base, size);
    base_ = base;
    size_ = size;
  }
  state_ = kOpening;
  return 1;
}

void CriCpkCore::ExecuteMount(int32_t& error) {
  error = platform::kKitOk;
  stepError_ = platform::kKitOk;
  if (state_ == kStateIdle || state_ == kStateReady || state_ == kStateError) return;
  Step();
  error = stepError_;
  // A reader error during any mount stage fails the mount, even when the current stage was only
  // waiting on that reader.
  if (state_ > 0 && state_ < kStateReady && reader_ != nullptr &&
      reader_->GetStatus() == CriFsReader::kError) {
    Fail();
  }
  if (state_ < kStateError || state_ > kStateReady) {
    ReleaseReader();
    Fail();
  }
  // Partly read sections and opened tables are released as soon as the mount has failed.
  if (state_ == kStateError) FreeBuffers();
}

void CriCpkCore::Step() {
  switch (state_) {
    case kOpening:
      // The first stage waits until the reader reports that the file is open.
      if (reader_->GetStatus() == CriFsReader::kComplete && reader_->IsOpen()) {
        state_ = kReadHeader;
      }
      break;
    case kReadHeader:
      StartHeaderRead();
      break;
    case kParseHeader:
      if (ReadFinished()) FinishHeaderRead();
      break;
    case kReadToc:
      StartTocRead();
      break;
    case kOpenToc:
      if (ReadFinished()) FinishTocRead();
      break;
    case kReadItoc:
      // The next read is issued only after the previous one has completed, since the reader
      // handles one read at a time.
      if (ReadFinished()) StartItocRead();
      break;
    case kOpenItoc:
      if (ReadFinished()) FinishItocRead();
      break;
    default:
      break;
  }
}

bool CriCpkCore::ReadFinished() { return reader_->GetStatus() == CriFsReader::kComplete; }

uint8_t* CriCpkCore::AllocSection(uint64_t size, const char* tag, const char* message) {
  uint8_t* buffer = nullptr;
  // Sizes above 32 bits are refused. Other sizes are rounded up to 32 bytes and allocated 32-byte
  // aligned.
  if (size <= 0xFFFFFFFFu) buffer = static_cast<uint8_t*>(heap_->Alloc(RoundUp32(size), tag, 32));
  if (buffer == nullptr) {
    KitError(message);
    stepError_ = platform::kKitNoMemory;
    Fail();
  }
  return buffer;
}

void CriCpkCore::StartHeaderRead() {
  headerBuffer_ = AllocSection(CpkAnalyzer::kHeaderSectionSize, "CpkBufHeader",
                               "E2007070502:Can not allocate memory.");
  if (headerBuffer_ == nullptr) return;
  reader_->Seek(0);
  reader_->Read(headerBuffer_, CpkAnalyzer::kHeaderSectionSize);
  state_ = kParseHeader;
}

void CriCpkCore::FinishHeaderRead() {
  const bool parsed = CpkAnalyzer::ParseHeader(&header_, headerBuffer_, heap_);
  // The header buffer is freed at once because ParseHeader copies everything it keeps.
  heap_->Free(headerBuffer_);
  headerBuffer_ = nullptr;
  if (!parsed) {
    Fail();
  } else if (header_.tocSize != 0) {
    state_ = kReadToc;
  } else if (header_.itocSize != 0) {
    state_ = kReadItoc;
  } else {
    // Without a table of contents nothing can be looked up: an error rather than a mount that
    // never ends.
    Fail();
  }
}

void CriCpkCore::StartTocRead() {
  tocBuffer_ = AllocSection(header_.tocSize, "CpkBufToc", "E2008020104F");
  if (tocBuffer_ == nullptr) return;
  reader_->Seek(header_.tocOffset);
  reader_->Read(tocBuffer_, header_.tocSize);
  state_ = kOpenToc;
}

void CriCpkCore::FinishTocRead() {
  toc_ = CpkAnalyzer::OpenSection(tocBuffer_, header_.tocSize, heap_);
  if (toc_ == nullptr) {
    Fail();
    return;
  }
  // The ID table is read only when the header declares one. Otherwise the table of contents alone
  // completes the mount.
  state_ = header_.itocSize != 0 ? static_cast<int32_t>(kReadItoc) : kStateReady;
}

void CriCpkCore::StartItocRead() {
  itocBuffer_ = AllocSection(header_.itocSize, "CpkBufItoc", "E2008020103F");
  if (itocBuffer_ == nullptr) return;
  reader_->Seek(header_.itocOffset);
  reader_->Read(itocBuffer_, header_.itocSize);
  state_ = kOpenItoc;
}

void CriCpkCore::FinishItocRead() {
  itoc_ = CpkAnalyzer::OpenSection(itocBuffer_, header_.itocSize, heap_);
  if (itoc_ == nullptr) {
    Fail();
    return;
  }
  UtfTable::Value value;
  // The ID table has one row with nested low and high tables. Either may be absent and stay null,
  // which SearchItoc treats as empty.
  const int32_t low = itoc_->FindColumn("DataL");
  if (low >= 0 && itoc_->GetValue(0, low, &value) != 0 && value.data != nullptr &&
      value.dataSize > 0) {
    itocLow_ = UtfTable::Open(heap_, value.data, value.dataSize);
  }
  const int32_t high = itoc_->FindColumn("DataH");
  if (high >= 0 && itoc_->GetValue(0, high, &value) != 0 && value.data != nullptr &&
      value.dataSize > 0) {
    itocHigh_ = UtfTable::Open(heap_, value.data, value.dataSize);
  }
  state_ = kStateReady;
}

void CriCpkCore::FreeBuffers() {
  // Tables are closed before the buffers they were opened from are freed. Both null pointers and
  // already-freed pointers are reset here.
  UtfTable::Close(itocHigh_);
  UtfTable::Close(itocLow_);
  UtfTable::Close(itoc_);
  UtfTable::Close(toc_);
  itocHigh_ = itocLow_ = itoc_ = toc_ = nullptr;
  heap_->Free(headerBuffer_);
  heap_->Free(tocBuffer_);
  heap_->Free(itocBuffer_);
  headerBuffer_ = tocBuffer_ = itocBuffer_ = nullptr;
}

void CriCpkCore::ReleaseReader() {
  if (reader_ == nullptr) return;
  reader_->Stop();
  factory_->DestroyReader(reader_);
  reader_ = nullptr;
}

void CriCpkCore::Unmount() {
  ReleaseReader();
  FreeBuffers();
  header_ = CpkHeader();
  state_ = kStateIdle;
}

// ---- lookups -------------------------------------------------------------------------------

uint32_t CriCpkCore::TocRows() const {
  if (toc_ == nullptr) return 0;
  const uint32_t rows = toc_->GetRowCount();
  // The file count caps the rows so that rows beyond the archive's declared files are never
  // searched.
  return header_.files < rows ? header_.files : rows;
}

int CriCpkCore::CompareRow(uint32_t row, const char* path) const {
  const char* directory = toc_->GetString(row, toc_->FindColumn("DirName"));
  const char* name = toc_->GetString(row, toc_->FindColumn("FileName"));
  char joined[kCompareSize];
  uint32_t length = 0;
  joined[0] = '\0';
  // The row's directory and name are joined and normalised the same way as the search path. For
  // example, "/bgm" and "a.adx" become "BGM/A.ADX", and the strcmp byte order decides the binary
  // search.
  if (directory != nullptr && directory[0] != '\0') {
    AppendNormalised(directory[0] == '/' ? directory + 1 : directory, joined, kCompareSize,
                     length);
    if (length + 1 < kCompareSize) {
      joined[length++] = '/';
      joined[length] = '\0';
    }
  }
  AppendNormalised(name != nullptr ? name : "", joined, kCompareSize, length);
  return std::strcmp(joined, path);
}

bool CriCpkCore::FillFromToc(CpkFileInfo* out, uint32_t row) const {
  const uint32_t stored = toc_->GetU32(row, toc_->FindColumn("FileSize"));
  const uint32_t extracted = toc_->GetU32(row, toc_->FindColumn("ExtractSize"));
  // Only the low 32 bits of the offset are used. Offsets count from the end of the 2048-byte
  // header section, so an offset of 0x100 with no mount base gives a position of 0x900.
  const uint64_t offset = toc_->GetU64(row, toc_->FindColumn("FileOffset")) & 0xFFFFFFFFu;
  out->storedSize = stored;
  // An extract size of 0 marks a stored entry, whose extracted size is then its stored size.
  out->extractedSize = extracted != 0 ? extracted : stored;
  out->position = offset + CpkAnalyzer::kHeaderSectionSize + base_;
  return true;
}

bool CriCpkCore::FindFileByName(CpkFileInfo* out, const char* path) const {
  *out = CpkFileInfo();
  char normalised[kCompareSize];
  if (!IsReady() || toc_ == nullptr || !NormaliseCpkPath(path, normalised, kCompareSize)) {
    return false;
  }
  const uint32_t rows = TocRows();
  if (rows == 0) return false;
  // Unless the header marks the table as sorted, every row is compared in turn.
  if (header_.sorted != 1) {
    for (uint32_t row = 0; row < rows; ++row) {
      if (CompareRow(row, normalised) == 0) return FillFromToc(out, row);
    }
    return false;
  }
  uint32_t lo = 0;
  uint32_t hi = rows - 1;
  for (;;) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const int order = CompareRow(mid, normalised);
    if (order == 0) return FillFromToc(out, mid);
    if (lo >= hi) return false;
    if (order < 0) {
      lo = mid + 1;
    } else {
      // The guard keeps hi from wrapping below 0. When lo and hi meet on a mismatch, the loop
      // returns false after that compare.
      hi = mid > 0 ? mid - 1 : 0;
    }
    if (lo > hi) return false;
  }
}

bool CriCpkCore::SearchItoc(UtfTable* table, uint32_t id, uint32_t* row) const {
  if (table == nullptr || table->GetRowCount() == 0) return false;
  uint32_t lo = 0;
  uint32_t hi = table->GetRowCount() - 1;
  for (;;) {
    const uint32_t mid = lo + (hi - lo) / 2;
    // Column 0 holds the ID, and the search assumes the rows are in ascending ID order. Columns 1
    // and 2 hold the stored and extracted sizes.
    const uint32_t value = table->GetU32(mid, 0);
    if (value == id) {
      *row = mid;
      return true;
    }
    if (lo >= hi) return false;
    if (value < id) {
      lo = mid + 1;
    } else {
      hi = mid > 0 ? mid - 1 : 0;
    }
    if (lo > hi) return false;
  }
}

bool CriCpkCore::FindFileById(CpkFileInfo* out, uint32_t id) const {
  *out = CpkFileInfo();
  if (!HasItoc() || itoc_ == nullptr) return false;
  uint32_t row = 0;
  UtfTable* holder = nullptr;
  // The low table is searched first, and the high table only when the ID is not in the low one.
  if (SearchItoc(itocLow_, id, &row)) {
    holder = itocLow_;
  } else if (SearchItoc(itocHigh_, id, &row)) {
    holder = itocHigh_;
  } else {
    return false;
  }
  const uint32_t stored = holder->GetU32(row, 1);
  const uint32_t extracted = holder->GetU32(row, 2);
  // Files lie in ID order: the position adds up every smaller ID's aligned stored size.
  uint64_t position = header_.contentOffset;
  for (UtfTable* table : {itocLow_, itocHigh_}) {
    if (table == nullptr) continue;
    // No more rows than the archive has files: a table whose rows take no bytes may claim any
    // number of them.
    const uint32_t rows = std::min(table->GetRowCount(), header_.files);
    for (uint32_t r = 0; r < rows; ++r) {
      // For example, with an alignment of 2048 and IDs 0 and 1 storing 100 and 3000 bytes, ID 2
      // lies at contentOffset + 2048 + 4096.
      if (table->GetU32(r, 0) < id) position += AlignUp(table->GetU32(r, 1), header_.align);
    }
  }
  out->storedSize = stored;
  out->extractedSize = extracted != 0 ? extracted : stored;
  out->position = position + base_;
  return true;
}

bool CriCpkCore::GetFileByIndex(CpkEntry* out, uint32_t index) const {
  *out = CpkEntry();
  if (!IsReady() || index >= TocRows()) return false;
  CpkFileInfo info;
  // The index is a row of the table of contents, which is capped at the file count. The strings
  // are read from the same row.
  FillFromToc(&info, index);
  out->directory = toc_->GetString(index, toc_->FindColumn("DirName"));
  out->name = toc_->GetString(index, toc_->FindColumn("FileName"));
  out->storedSize = info.storedSize;
  out->extractedSize = info.extractedSize;
  out->position = info.position;
  out->info = toc_->GetU32(index, toc_->FindColumn("Info"));
  out->userString = toc_->GetString(index, toc_->FindColumn("UserString"));
  return true;
}
