/*
 * Holds one cue sheet block in memory, builds table readers over it, and answers lookups of cues,
 * synths, sound elements, voice-limit groups and AISAC patterns. A block arrives in one of three
 * ways: LoadFile starts a read into an owned buffer that GetLoadStatus adopts once the loader
 * reports completion, LoadCopy copies a caller's "@UTF" block, and LoadFromMemory borrows the
 * caller's block. Each path ends in CreateTables, which wraps data_ in a csb reader and then opens
 * the optional sub-tables and AISAC patterns; any failure tears all of them down again. A non-null
 * ownData_ marks an owned block, released with ReleaseFile, while a borrowed block goes through
 * ReleaseData. Queries first resolve a row by name, id or index, reporting a kit message and a
 * refused error when it is missing, and synth walks recurse through child synth names under one
 * shared visit counter.
 */
#include "sound/CueSheet.h"

#include <cstring>
#include <new>

#include "platform/audio/CriHeap.h"
#include "platform/audio/KitError.h"
#include "core/ByteOrder.h"

using platform::KitError;
using platform::kKitMissing;
using platform::kKitNoMemory;
using platform::kKitOk;
using platform::kKitRefused;

namespace {

// Child synths name other synths; a sheet whose synths name each other in a circle, or fan out
// without end, would keep the recursive walks going for ever, so a walk visits at most this many
// synths.
constexpr int32_t kMaxSynthVisits = 256;

// Message formats shared by several lookups; the %s or %d is filled with the name, index or id
// that was not found.
constexpr const char* kCueByName = "E2006060500A:Can not find specified cue. (Name:%s)";
constexpr const char* kNoCueTable = "E2006060502A:Can not find specified cue. (NO.:%d)";
constexpr const char* kCueByIndex = "E2006060503A:Can not find specified cue. (NO.:%d)";
constexpr const char* kCueById = "E2006060504A:Can not find specified cue. (ID:%d)";
constexpr const char* kAisacByIndex = "E2006060506A:Can not find specified AISAC. (NO.:%d)";
constexpr const char* kSynthByName = "E2006060509A:Can not find specified Synth. (Name:%s)";
constexpr const char* kSynthByIndex = "E2007121400A:Can not find specified Synth. (index:%d)";
constexpr const char* kNoChild =
    "E2007120300A:Specified synth:index(%d) has not child synth of index %d.";
constexpr const char* kNoElement = "E07121000:Can't find Sound Element '%s'";

}  // namespace

// The sheet is built by placement new in kit heap memory aligned to 16, so it must end through
// Destroy and never through delete; heap_ is set after construction because the constructor is
// defaulted.
CueSheet* CueSheet::Create(platform::CriHeap* heap) {
  if (heap == nullptr) return nullptr;
  void* memory = heap->Alloc(sizeof(CueSheet), "CueSheet", 16);
  if (memory == nullptr) return nullptr;
  CueSheet* sheet = new (memory) CueSheet();
  sheet->heap_ = heap;
  return sheet;
}

// Releases whichever block is held, then stops the loader and runs the destructor. heap_ is read
// into a local first because members cannot be touched once the destructor has run. The error word
// reports the outcome of the release.
void CueSheet::Destroy(int32_t& error) {
  error = kKitOk;
  if (ownData_ != nullptr) {
    ReleaseFile(error);
  } else if (data_ != nullptr) {
    ReleaseData(error);
  }
  loader_.Stop();
  platform::CriHeap* heap = heap_;
  this->~CueSheet();
  heap->Free(this);
}

// ---- loading -------------------------------------------------------------------------------

void CueSheet::LoadFile(platform::CriFsManager* manager, const char* path, int32_t& error) {
  error = kKitOk;
  // A null manager keeps the one set by an earlier call, so only the first load has to pass it.
  if (manager != nullptr) manager_ = manager;
  if (manager_ == nullptr) {
    KitError("E2007072601:Required to set a CriFsManager.");
    error = kKitMissing;
    return;
  }
  if (state_ == kStateLoading) {
    KitError("E2007030206A:Already started loading csb file.");
    error = kKitRefused;
    return;
  }
  if (data_ != nullptr) {
    KitError("E2007030207A:CSB File is already set.");
    error = kKitRefused;
    return;
  }
  uint64_t fileSize = 0;
  // Rejects an unreadable size, an empty file and anything above 0xFFFFFFF8. That limit keeps the
  // rounded buffer size within 32 bits: 0xFFFFFFF8 rounds to itself, while 0xFFFFFFF9 would round
  // to 0x100000000.
  if (path == nullptr || !manager_->GetFileSize(path, &fileSize) || fileSize == 0 ||
      fileSize > 0xFFFFFFF8u) {
    KitError("E2007030208A");
    error = kKitRefused;
    return;
  }
  // Rounds up to a multiple of 8, for example 13 bytes to 16.
  const uint32_t bufferSize = static_cast<uint32_t>((fileSize + 7) & ~uint64_t{7});
  ownData_ = static_cast<uint8_t*>(heap_->Alloc(bufferSize, "CueSheet", 8));
  if (ownData_ == nullptr) {
    KitError("E2007030208A");
    error = kKitNoMemory;
    return;
  }
  // A read that cannot start frees the buffer again, so a null ownData_ still means no load is
  // pending.
  if (!loader_.Load(manager_, path, ownData_, fileSize)) {
    KitError("E2007030209A:Failed in CriFsLoader::Load()");
    heap_->Free(ownData_);
    ownData_ = nullptr;
    error = kKitRefused;
    return;
  }
  // size_ keeps the file size rather than the padded buffer size. data_ stays null until
  // GetLoadStatus adopts the buffer, so the sheet has no tables while loading.
  size_ = static_cast<uint32_t>(fileSize);
  state_ = kStateLoading;
}

// Only a sheet in kStateLoading polls the loader. Any other state is returned unchanged, so
// calling this after LoadCopy or LoadFromMemory simply reports kStateLoaded.
int32_t CueSheet::GetLoadStatus(int32_t& error) {
  error = kKitOk;
  if (state_ != kStateLoading) return state_;
  switch (loader_.GetStatus()) {
    // Loader status 0 is treated as a failure and reported with a message.
    case 0:
      KitError("E2007030210A");
      error = kKitRefused;
      state_ = kStateError;
      break;
    // Status 1 leaves the sheet loading; the caller polls again.
    case 1:
      break;
    // Status 2 completes the load: the loader stops, the buffer becomes data_, and the tables are
    // built over it.
    case 2:
      loader_.Stop();
      data_ = ownData_;
      if (CreateTables()) {
        state_ = kStateLoaded;
      } else {
        KitError("E2007030211A:Failed to create tables.");
        heap_->Free(ownData_);
        ownData_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        state_ = kStateError;
      }
      break;
    // Status 3 fails without a kit message.
    case 3:
      state_ = kStateError;
      break;
    default:
      KitError("E2007030212A:CriFsLoader::GetStatus() returns unknown status.");
      state_ = kStateError;
      break;
  }
  // Shared cleanup for statuses 0 and 3 and for unknown statuses; a table failure under status 2
  // has already freed the buffer. Because data_ ends null and the state is no longer loading,
  // LoadFile may be called again after an error.
  if (state_ == kStateError && ownData_ != nullptr) {
    loader_.Stop();
    heap_->Free(ownData_);
    ownData_ = nullptr;
    data_ = nullptr;
    size_ = 0;
  }
  return state_;
}

// A block starts with "@UTF" and a big-endian 32-bit length of what follows, so the whole block is
// that length plus 8. A length of 0x100 gives 264 bytes, which must fit within size. The sum is
// formed in 64 bits so that a length near 0xFFFFFFFF cannot wrap.
bool CueSheet::BlockSize(const void* data, uint32_t size, uint32_t* blockSize) const {
  if (data == nullptr || size < 8) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint64_t total = uint64_t{ReadBe32(bytes + 4)} + 8;
  if (std::memcmp(bytes, "@UTF", 4) != 0 || total > size) return false;
  *blockSize = static_cast<uint32_t>(total);
  return true;
}

// Unlike LoadFile, this replaces manager_ even with null.
void CueSheet::LoadCopyWithManager(platform::CriFsManager* manager, const void* data,
                                   uint32_t size, int32_t& error) {
  manager_ = manager;
  LoadCopy(data, size, error);
}

// Copies only the block that the header declares; any bytes of size beyond it are ignored. The
// copy is padded to a multiple of 8.
void CueSheet::LoadCopy(const void* data, uint32_t size, int32_t& error) {
  error = kKitOk;
  if (state_ == kStateLoading) {
    KitError("E2007030205A:Already started loading csb file.");
    error = kKitRefused;
    return;
  }
  if (data_ != nullptr) {
    KitError("E2006122500A:CSB File is already set.");
    error = kKitRefused;
    return;
  }
  uint32_t blockSize = 0;
  if (!BlockSize(data, size, &blockSize)) {
    KitError("E2007020501A:Failed to get CSB size.");
    error = kKitRefused;
    return;
  }
  ownData_ = static_cast<uint8_t*>(heap_->Alloc((blockSize + 7) & ~7u, "CueSheet", 8));
  if (ownData_ == nullptr) {
    KitError("E2006060200A");
    error = kKitNoMemory;
    return;
  }
  std::memcpy(ownData_, data, blockSize);
  data_ = ownData_;
  size_ = blockSize;
  // A block whose tables cannot be built is freed again, and the state is left as it was.
  if (!CreateTables()) {
    KitError("E2006122501A:Failed to create tables.");
    heap_->Free(ownData_);
    ownData_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    error = kKitRefused;
    return;
  }
  state_ = kStateLoaded;
}

// Only for an owned block, read from a file or copied; it also cancels a file load still in
// progress and returns the sheet to kStateNone.
void CueSheet::ReleaseFile(int32_t& error) {
  error = kKitOk;
  if (ownData_ == nullptr) {
    KitError("E2006122502A:CSB File is not loaded.");
    error = kKitRefused;
    return;
  }
  loader_.Stop();
  DestroyTables();
  heap_->Free(ownData_);
  ownData_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  state_ = kStateNone;
}

void CueSheet::LoadWithManager(platform::CriFsManager* manager, const void* data, uint32_t size,
                               int32_t& error) {
  manager_ = manager;
  LoadFromMemory(data, size, error);
}

// Borrows the caller's block without copying or checking its header, so the block must stay alive
// and unchanged until ReleaseData. A null block or a zero size gives the missing error without a
// message.
void CueSheet::LoadFromMemory(const void* data, uint32_t size, int32_t& error) {
  error = kKitOk;
  if (ownData_ != nullptr || state_ == kStateLoading) {
    KitError("E2006122503A:CSB File is already loaded.");
    error = kKitRefused;
    return;
  }
  if (data_ != nullptr) {
    KitError("E2006122504A:CSB File is already set.");
    error = kKitRefused;
    return;
  }
  if (data == nullptr || size == 0) {
    error = kKitMissing;
    return;
  }
  data_ = static_cast<const uint8_t*>(data);
  size_ = size;
  if (!CreateTables()) {
    KitError("E2006122505A:Failed to create tables.");
    data_ = nullptr;
    size_ = 0;
    error = kKitRefused;
    return;
  }
  state_ = kStateLoaded;
}

// Refuses while an owned block is held, because that block has to be freed with ReleaseFile.
void CueSheet::ReleaseData(int32_t& error) {
  error = kKitOk;
  if (ownData_ != nullptr) {
    KitError("E2006122506A:CSB File is loaded.");
    error = kKitRefused;
    return;
  }
  DestroyTables();
  data_ = nullptr;
  size_ = 0;
  state_ = kStateNone;
}

// The path must be shorter than kMaxStreamPath so that its terminator fits: 255 characters are
// accepted, 256 are refused. A null path stores an empty string, and the manager is stored in
// either case.
void CueSheet::SetStreamSource(platform::CriFsManager* manager, const char* path, int32_t& error) {
  error = kKitOk;
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  if (length >= kMaxStreamPath) {
    KitError("E2007020600A:Specified path is too long.");
    error = kKitRefused;
    return;
  }
  streamManager_ = manager;
  if (length > 0) std::memcpy(streamPath_, path, length);
  streamPath_[length] = '\0';
}

// The returned path points into the sheet and changes with the next SetStreamSource.
void CueSheet::GetStreamSource(platform::CriFsManager** manager, const char** path) const {
  *manager = streamManager_;
  *path = streamPath_;
}

// Zero both before a block is loaded and when the block has no CUE sub-table.
uint32_t CueSheet::GetNumCues() const { return cue_ != nullptr ? cue_->GetRowCount() : 0; }

// ---- tables --------------------------------------------------------------------------------

bool CueSheet::CreateTables() {
  // Tables are built once per block; a second call is refused so the existing readers are not
  // lost.
  if (csb_ != nullptr) {
    KitError("E2006122507A:CSB tables is already created.");
    return false;
  }
  csb_ = CriAuTblCsb::Create(heap_, data_, size_);
  if (csb_ == nullptr) {
    KitError("E2006060201A:Failed to create CriAuTblCsb.");
    return false;
  }
  // A sub-table or AISAC failure destroys everything, csb_ included, so partial tables never
  // outlive a failed load.
  if (!CreateSubTables() || !CreateAisac()) {
    DestroyTables();
    return false;
  }
  return true;
}

// Each sub-table is optional: when it is absent its pointer stays null and later lookups report
// "not found". Only a sub-table that is present but cannot be read fails the load.
bool CueSheet::CreateSubTables() {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (csb_->FindSubTable("CUE", &data, &size) &&
      (cue_ = CriAuTblCue::Create(heap_, data, size)) == nullptr) {
    KitError("E2006060202A:Failed to create CriAuTblCue.");
    return false;
  }
  if (csb_->FindSubTable("SYNTH", &data, &size) &&
      (synth_ = CriAuTblSyn::Create(heap_, data, size)) == nullptr) {
    KitError("E2006060203A:Failed to create CriAuTblSyn.");
    return false;
  }
  if (csb_->FindSubTable("SOUND_ELEMENT", &data, &size) &&
      (element_ = CriAuTblSdl::Create(heap_, data, size)) == nullptr) {
    KitError("E2006060204A:Failed to create CriAuTblSdl.");
    return false;
  }
  if (csb_->FindSubTable("VOICE_LIMIT_GROUP", &data, &size) &&
      (voiceLimit_ = CriAuTblVoiceLimitGroup::Create(heap_, data, size)) == nullptr) {
    KitError("E2006070301A:Failed to create CriAuTblVoiceLimitGroup.");
    return false;
  }
  return true;
}

// The AISAC sub-table is searched under the name "ISAAC". A sheet without it succeeds with no
// patterns.
bool CueSheet::CreateAisac() {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!csb_->FindSubTable("ISAAC", &data, &size)) return true;
  aisac_ = CriAuTblAisac::Create(heap_, data, size);
  if (aisac_ == nullptr) {
    KitError("E2006060205A:Failed to create CriAuTblAisac.");
    return false;
  }
  const uint32_t rows = aisac_->GetRowCount();
  // No rows means no pattern array is allocated and aisacCount_ stays 0.
  if (rows == 0) return true;
  patterns_ = static_cast<CriAuAisacPatternStandard*>(
      heap_->Alloc(sizeof(CriAuAisacPatternStandard) * rows, "CueSheetAisac", 16));
  if (patterns_ == nullptr) {
    KitError("E2006060206A");
    return false;
  }
  // aisacCount_ advances only after a pattern is built, so DestroyTables releases exactly the
  // patterns that exist. If row 2 of 5 fails, rows 0 and 1 are built and the count is 2. Every row
  // must have type 0.
  for (uint32_t row = 0; row < rows; ++row) {
    if (aisac_->GetType(row) != 0) {
      KitError("E2006122508A:Unsupported AISAC type is specified.");
      return false;
    }
    new (&patterns_[row]) CriAuAisacPatternStandard();
    if (!patterns_[row].Create(heap_, *aisac_, row)) {
      KitError("E2006060206A:Failed to create CriAuAisacPatternStandard.");
      return false;
    }
    aisacCount_ = row + 1;
  }
  return true;
}

// Tears down in the reverse order of creation: patterns, then the AISAC table, then the
// sub-tables, then csb_. The pointers are nulled so CreateTables can run again and HasTables
// reports false.
void CueSheet::DestroyTables() {
  for (uint32_t i = 0; i < aisacCount_; ++i) patterns_[i].Release();
  heap_->Free(patterns_);
  patterns_ = nullptr;
  aisacCount_ = 0;
  CriAuTbl::Destroy(aisac_);
  CriAuTbl::Destroy(voiceLimit_);
  CriAuTbl::Destroy(element_);
  CriAuTbl::Destroy(synth_);
  CriAuTbl::Destroy(cue_);
  CriAuTbl::Destroy(csb_);
  aisac_ = nullptr;
  voiceLimit_ = nullptr;
  element_ = nullptr;
  synth_ = nullptr;
  cue_ = nullptr;
  csb_ = nullptr;
}

// ---- cue lookups ---------------------------------------------------------------------------

void CueSheet::FillCue(int32_t row, CueRecord* out) const {
  // The row must already be checked; every caller passes a row found by a lookup.
  const uint32_t r = static_cast<uint32_t>(row);
  *out = {row, cue_->GetName(r), cue_->GetId(r), cue_->GetSynthName(r), cue_->GetUserText(r),
          cue_->GetFlags(r)};
}

// Returns -1 both when there is no cue table and when the name is unknown. The error is written
// only on failure, so callers reset it to kKitOk first.
int32_t CueSheet::CueRowByName(const char* name, int32_t& error) const {
  const int32_t row = cue_ != nullptr ? cue_->FindByName(name) : -1;
  if (row < 0) {
    KitError(kCueByName, name);
    error = kKitRefused;
  }
  return row;
}

int32_t CueSheet::CueRowById(uint32_t id, int32_t& error) const {
  const int32_t row = cue_ != nullptr ? cue_->FindById(id) : -1;
  if (row < 0) {
    KitError(kCueById, id);
    error = kKitRefused;
  }
  return row;
}

// A missing table and an index past the last row send different messages; both return -1.
int32_t CueSheet::CueRowByIndex(uint32_t index, int32_t& error) const {
  if (cue_ == nullptr) {
    KitError(kNoCueTable, index);
    error = kKitRefused;
    return -1;
  }
  if (index >= cue_->GetRowCount()) {
    KitError(kCueByIndex, index);
    error = kKitRefused;
    return -1;
  }
  return static_cast<int32_t>(index);
}

bool CueSheet::FindCueByName(const char* name, CueRecord* out, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  if (row >= 0) FillCue(row, out);
  return row >= 0;
}

bool CueSheet::FindCueByIndex(uint32_t index, CueRecord* out, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByIndex(index, error);
  if (row >= 0) FillCue(row, out);
  return row >= 0;
}

// Unlike the other id lookups, this sets the refused error without sending a kit message.
bool CueSheet::FindCueById(uint32_t id, CueRecord* out, int32_t& error) const {
  error = kKitOk;
  const int32_t row = cue_ != nullptr ? cue_->FindById(id) : -1;
  if (row < 0) {
    error = kKitRefused;
    return false;
  }
  FillCue(row, out);
  return true;
}

const char* CueSheet::GetCueNameByIndex(uint32_t index, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByIndex(index, error);
  return row >= 0 ? cue_->GetName(static_cast<uint32_t>(row)) : nullptr;
}

uint32_t CueSheet::GetCueIdByName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  // 0xFFFFFFFF marks a cue that was not found.
  return row >= 0 ? cue_->GetId(static_cast<uint32_t>(row)) : 0xFFFFFFFFu;
}

uint32_t CueSheet::GetCueIdByIndex(uint32_t index, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByIndex(index, error);
  return row >= 0 ? cue_->GetId(static_cast<uint32_t>(row)) : 0xFFFFFFFFu;
}

const CriAuAisacPatternStandard* CueSheet::GetAisacControl(uint32_t index, int32_t& error) const {
  error = kKitOk;
  // The index is checked against the number of patterns actually built.
  if (index >= aisacCount_) {
    KitError(kAisacByIndex, index);
    error = kKitRefused;
    return nullptr;
  }
  return &patterns_[index];
}

float CueSheet::GetAisacValue(uint32_t index, float input, int32_t& error) const {
  const CriAuAisacPatternStandard* pattern = GetAisacControl(index, error);
  // Returns 0.0 for a bad index, with the error already set by GetAisacControl.
  return pattern != nullptr ? pattern->GetValue(input) : 0.0f;
}

const char* CueSheet::GetCueUserTextByName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  return row >= 0 ? cue_->GetUserText(static_cast<uint32_t>(row)) : nullptr;
}

const char* CueSheet::GetCueUserTextById(uint32_t id, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowById(id, error);
  return row >= 0 ? cue_->GetUserText(static_cast<uint32_t>(row)) : nullptr;
}

const char* CueSheet::GetCueNameById(uint32_t id, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowById(id, error);
  return row >= 0 ? cue_->GetName(static_cast<uint32_t>(row)) : nullptr;
}

// count is the number of names already in the array; an unknown cue returns it unchanged.
int32_t CueSheet::GetElementNamesByCueIndex(uint32_t index, ElementName* names, int32_t capacity,
                                            int32_t count, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByIndex(index, error);
  if (row < 0) return count;
  return CollectElementNames(cue_->GetSynthName(static_cast<uint32_t>(row)), names, capacity,
                             count, error);
}

int32_t CueSheet::GetCueFlagByName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  // Only bit 0 of the cue flags is reported.
  return row >= 0 ? cue_->GetFlags(static_cast<uint32_t>(row)) & 1 : 0;
}

int32_t CueSheet::GetCueFlagById(uint32_t id, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowById(id, error);
  return row >= 0 ? cue_->GetFlags(static_cast<uint32_t>(row)) & 1 : 0;
}

// The count walk starts with no visits; an unknown synth name gives 0 and a refused error.
int32_t CueSheet::GetElementCountByCueName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  if (row < 0) return 0;
  const char* synthName = cue_->GetSynthName(static_cast<uint32_t>(row));
  const int32_t synth = synth_ != nullptr ? synth_->FindByName(synthName) : -1;
  if (synth < 0) {
    KitError(kSynthByName, synthName);
    error = kKitRefused;
    return 0;
  }
  int32_t visits = 0;
  return CountElements(synth, visits, error);
}

const char* CueSheet::GetSynthNameByCueName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  return row >= 0 ? cue_->GetSynthName(static_cast<uint32_t>(row)) : nullptr;
}

int32_t CueSheet::GetSynthIndexByCueName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t row = CueRowByName(name, error);
  if (row < 0) return -1;
  return GetSynthIndexByName(cue_->GetSynthName(static_cast<uint32_t>(row)), error);
}

// Reports a missing synth only through the error, with no kit message.
int32_t CueSheet::GetSynthIndexByName(const char* name, int32_t& error) const {
  error = kKitOk;
  const int32_t synth = synth_ != nullptr ? synth_->FindByName(name) : -1;
  if (synth < 0) error = kKitRefused;
  return synth;
}

// ---- synth lookups -------------------------------------------------------------------------

bool CueSheet::SynthRow(uint32_t synth, int32_t& error) const {
  // A valid synth needs a synth table and an index below its row count.
  if (synth_ != nullptr && synth < synth_->GetRowCount()) return true;
  KitError(kSynthByIndex, synth);
  error = kKitRefused;
  return false;
}

// Kind 1 reports children. Kind 0 reports none, and any kind above 1 also returns 0 but sets the
// refused error.
int32_t CueSheet::HasChildSynths(uint32_t synth, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return 0;
  const uint8_t kind = synth_->GetKind(synth);
  if (kind > 1) error = kKitRefused;
  return kind == 1 ? 1 : 0;
}

uint32_t CueSheet::GetChildSynthCount(uint32_t synth, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return 0;
  // Counts the lines of the synth's child-name text.
  return CriAuTblSyn::CountLines(synth_->GetChildNames(synth));
}

int32_t CueSheet::GetChildSynthIndex(uint32_t synth, uint32_t position, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return -1;
  // The buffer holds a name of kElementNameSize characters plus its terminator; the call fails
  // when there is no child name at that position.
  char name[kElementNameSize + 1];
  if (!CriAuTblSyn::ChildName(synth_->GetChildNames(synth), position, name, sizeof name)) {
    KitError(kNoChild, synth, position);
    error = kKitRefused;
    return -1;
  }
  return GetSynthIndexByName(name, error);
}

float CueSheet::GetSynthTime(uint32_t synth, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return 0.0f;
  // Column 5 is read as a signed 16-bit value and scaled by 0.001: 1500 gives 1.5, and 0xFFFF
  // gives -0.001.
  return static_cast<int16_t>(synth_->GetTable()->GetU16(synth, 5)) * 0.001f;
}

int16_t CueSheet::GetSynthValue(uint32_t synth, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return 0;
  return static_cast<int16_t>(synth_->GetTable()->GetU16(synth, 6));
}

bool CueSheet::GetSoundElementFormat(uint32_t synth, uint8_t* format, uint32_t* size1,
                                     uint32_t* size2, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return false;
  // The element is found through the name stored in the synth row.
  const char* name = synth_->GetElementName(synth);
  const int32_t row = element_ != nullptr ? element_->FindByName(name) : -1;
  if (row < 0) {
    KitError(kNoElement, name);
    error = kKitRefused;
    return false;
  }
  SoundElementRecord element;
  element_->Read(static_cast<uint32_t>(row), &element);
  *format = element.format;
  *size1 = element.size1;
  *size2 = element.size2;
  return true;
}

bool CueSheet::FindSoundElementByName(const char* name, SoundElementRecord* out,
                                      int32_t& error) const {
  error = kKitOk;
  if (element_ == nullptr) {
    // A sheet without a sound element table has its own message, separate from an unknown name.
    KitError("E2006060507A:Can not find specified Sound Element. (Name:%s)", name);
    error = kKitRefused;
    return false;
  }
  const int32_t row = element_->FindByName(name);
  if (row < 0) {
    KitError(kNoElement, name);
    error = kKitRefused;
    return false;
  }
  element_->Read(static_cast<uint32_t>(row), out);
  return true;
}

bool CueSheet::FindSynthByName(const char* name, SynthRecord* out, int32_t& error) const {
  error = kKitOk;
  const int32_t synth = synth_ != nullptr ? synth_->FindByName(name) : -1;
  if (synth < 0) {
    KitError(kSynthByName, name);
    error = kKitRefused;
    return false;
  }
  synth_->Read(static_cast<uint32_t>(synth), out);
  return true;
}

bool CueSheet::FindSynthByIndex(uint32_t synth, SynthRecord* out, int32_t& error) const {
  error = kKitOk;
  if (!SynthRow(synth, error)) return false;
  synth_->Read(synth, out);
  return true;
}

// Linear, case-sensitive search that skips patterns without a name.
const CriAuAisacPatternStandard* CueSheet::FindAisacByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < aisacCount_; ++i) {
    const char* own = patterns_[i].GetName();
    if (own != nullptr && std::strcmp(own, name) == 0) return &patterns_[i];
  }
  return nullptr;
}

// A null name gives 0xFFFF with no error. A missing table gives 0 with a refused error, and an
// unknown name gives 0 with no error.
uint32_t CueSheet::GetVoiceLimitGroup(const char* name, int32_t& error) const {
  error = kKitOk;
  if (name == nullptr) return 0xFFFF;
  if (voiceLimit_ == nullptr) {
    KitError("E2006073101A:No Voice Limit Group. (name:%s)", name);
    error = kKitRefused;
    return 0;
  }
  uint32_t value = 0;
  return voiceLimit_->Find(name, &value) ? value : 0;
}

// ---- element walks -------------------------------------------------------------------------

int32_t CueSheet::CountElements(int32_t synth, int32_t& visits, int32_t& error) const {
  // Kind 0 is a single element. Kind 1 holds child synths, play mode 0 sums their counts and any
  // other mode takes the largest: children of 1, 2 and 3 give 6 or 3. Other kinds are refused.
  // visits counts every container synth across the whole walk, not the depth, so the 257th
  // container stops it.
  const uint32_t row = static_cast<uint32_t>(synth);
  const uint8_t kind = synth_->GetKind(row);
  if (kind == 0) return 1;
  if (kind != 1 || ++visits > kMaxSynthVisits) {
    error = kKitRefused;
    return 0;
  }
  const char* children = synth_->GetChildNames(row);
  const uint32_t count = CriAuTblSyn::CountLines(children);
  int32_t sum = 0;
  int32_t largest = 0;
  char name[kElementNameSize + 1];
  for (uint32_t i = 0; i < count; ++i) {
    // The number of children comes from CountLines, so each position asked for is within the list.
    CriAuTblSyn::ChildName(children, i, name, sizeof name);
    const int32_t child = synth_->FindByName(name);
    if (child < 0) {
      error = kKitRefused;
      return 0;
    }
    const int32_t elements = CountElements(child, visits, error);
    // Any error below aborts the whole count with 0.
    if (error != kKitOk) return 0;
    sum += elements;
    if (elements > largest) largest = elements;
  }
  return synth_->GetPlayMode(row) == 0 ? sum : largest;
}

int32_t CueSheet::CollectElementNames(const char* synthName, ElementName* names,
                                      int32_t capacity, int32_t count, int32_t& error) const {
  error = kKitOk;
  const int32_t synth = synth_ != nullptr ? synth_->FindByName(synthName) : -1;
  if (synth < 0) {
    KitError(kSynthByName, synthName);
    error = kKitRefused;
    return count;
  }
  int32_t visits = 0;
  return CollectFromSynth(synth, names, capacity, count, visits, error);
}

// Appends this synth's element name and then descends into its children, sharing count and visits.
// A name is stored as at most 127 characters plus a terminator, and duplicates are found by
// comparing those first 127 characters. Once count reaches capacity no more names are added, but
// the walk goes on.
int32_t CueSheet::CollectFromSynth(int32_t synth, ElementName* names, int32_t capacity,
                                   int32_t count, int32_t& visits, int32_t& error) const {
  const uint32_t row = static_cast<uint32_t>(synth);
  const char* element = synth_->GetElementName(row);
  if (element != nullptr && element[0] != '\0' && count < capacity) {
    bool known = false;
    for (int32_t i = 0; i < count && !known; ++i) {
      known = std::strncmp(names[i], element, kElementNameSize - 1) == 0;
    }
    if (!known) {
      std::strncpy(names[count], element, kElementNameSize - 1);
      names[count][kElementNameSize - 1] = '\0';
      ++count;
    }
  }
  // Only kind 1 has children here; unlike CountElements, other kinds are not an error.
  if (synth_->GetKind(row) != 1) return count;
  if (++visits > kMaxSynthVisits) {
    error = kKitRefused;
    return count;
  }
  const char* children = synth_->GetChildNames(row);
  const uint32_t childCount = CriAuTblSyn::CountLines(children);
  char name[kElementNameSize + 1];
  for (uint32_t i = 0; i < childCount; ++i) {
    CriAuTblSyn::ChildName(children, i, name, sizeof name);
    const int32_t child = synth_->FindByName(name);
    // An unknown child is reported and skipped, and the remaining children are still collected,
    // unlike CountElements, which aborts.
    if (child < 0) {
      KitError(kSynthByName, name);
      error = kKitRefused;
      continue;
    }
    count = CollectFromSynth(child, names, capacity, count, visits, error);
  }
  return count;
}
