/*
 * Keeps one slot per stage-table row, each holding the three file streams of that stage under a
 * reference count. Request raises the count and either reads the missing files on the calling
 * thread (LoadNow) or, on the first reference only, opens them through the file system (Prefetch).
 * Release lowers the count and drops the files at zero unless the slot's keep flag is set. IsReady
 * combines the recorded synchronous failures with stream status, and GetStageFiles hands out data
 * only once all three streams are done. Until Initialize runs, every slot lookup yields null and
 * requests are ignored.
 */
#include "battle/stage/StageResourceSet.h"

#include <new>

#include "core/Result.h"
#include "io/File.h"
#include "io/FileSystem.h"
#include "platform/system/ProgramEnding.h"

namespace {

// Every stage file is shareable and read into one heap block at normal priority.
constexpr uint32_t kStageReadFlags = 0xB;

}  // namespace

void StageFiles::Clear() {
  pack = nullptr;
  commonCues = nullptr;
  ambienceCues = nullptr;
  commonCuesSize = 0;
  ambienceCuesSize = 0;
  packSize = 0;
}

void StageResourceSlot::DeleteFiles() {
  for (FileStream*& file : files) {
    if (file != nullptr) file->Release();
    file = nullptr;
  }
  failedReads = 0;
}

// A null stream counts as not loaded, so a slot that was never requested is never ready.
bool StageResourceSlot::AllLoaded() const {
  for (const FileStream* file : files) {
    if (file == nullptr || file->GetStatus() != kFileDone) return false;
  }
  return true;
}

// The failure bits are checked first because a failed synchronous read leaves its File in the
// slot; any stream with a negative status also counts as failed.
bool StageResourceSlot::AnyFailed() const {
  if (failedReads != 0) return true;
  for (const FileStream* file : files) {
    if (file != nullptr && file->GetStatus() < 0) return true;
  }
  return false;
}

// A function-local static, built on the first call and shared by every caller.
StageResourceSet* StageResourceSet::Instance() {
  static StageResourceSet set;
  return &set;
}

StageResourceSet::~StageResourceSet() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Shutdown();
}

int32_t StageResourceSet::Initialize() {
  // A second call keeps the existing slots and table and reports success.
  if (slots_ != nullptr) return kOk;
  if (table_ == nullptr) table_ = BuiltInStageTable();
  slots_ = new (std::nothrow) StageResourceSlot[table_->stageCount];
  return slots_ != nullptr ? kOk : kErrOutOfMemory;
}

void StageResourceSet::Shutdown() {
  // delete[] runs each slot's destructor, which releases that slot's streams. Clearing table_
  // makes the next Initialize fall back to the built-in table unless SetTable is called again.
  delete[] slots_;
  slots_ = nullptr;
  table_ = nullptr;
}

StageResourceSlot* StageResourceSet::SlotOf(const ResourceRequest& request) const {
  if (request.Kind() != kRequestStage || slots_ == nullptr) return nullptr;
  const int32_t id = request.words[1];
  if (id < 0 || id >= table_->stageCount) return nullptr;
  return &slots_[id];
}

const StageResourceSlot* StageResourceSet::GetSlot(int32_t stageId) const {
  if (slots_ == nullptr || stageId < 0 || stageId >= table_->stageCount) return nullptr;
  return &slots_[stageId];
}

// The reference is counted even on the immediate path. A prefetch is queued only on the 0 to 1
// step: two deferred requests give references 1 (prefetch queued) and then 2 (nothing queued), and
// both share the first streams.
void StageResourceSet::Request(const ResourceRequest& request, uint32_t loadNow) {
  StageResourceSlot* slot = SlotOf(request);
  if (slot == nullptr) return;
  slot->references += 1;
  const StageRow& row = table_->rows[request.words[1]];
  if (loadNow != 0) {
    LoadNow(*slot, row);
  } else if (slot->references == 1) {
    Prefetch(*slot, row);
  }
}

// Streams that are already done are kept. Any other stream, including a pending prefetch, is
// released and replaced by a new File read synchronously.
void StageResourceSet::LoadNow(StageResourceSlot& slot, const StageRow& row) {
  for (int32_t i = 0; i < kStageFileCount; ++i) {
    FileStream*& file = slot.files[i];
    if (file != nullptr && file->GetStatus() == kFileDone) continue;
    if (file != nullptr) file->Release();
    // A failed read is remembered so that IsReady reports the stage as failed, not as loading.
    const uint32_t bit = 1u << i;
    File* loaded = new (std::nothrow) File();
    file = loaded;
    const bool ok = loaded != nullptr && loaded->LoadSync(row.files[i].path, row.files[i].flags | kStageReadFlags) != 0;
    // Bit i tracks file i, so a failed read of file 2 sets 0x4, and a later successful read clears
    // it again.
    slot.failedReads = ok ? (slot.failedReads & ~bit) : (slot.failedReads | bit);
  }
}

// Only empty entries are opened; a stream that already exists is left as it is, even if it failed.
void StageResourceSet::Prefetch(StageResourceSlot& slot, const StageRow& row) {
  for (int32_t i = 0; i < kStageFileCount; ++i) {
    if (slot.files[i] != nullptr) continue;
    slot.files[i] = FileSystem::Instance().OpenRead(row.files[i].path, row.files[i].flags | kStageReadFlags);
  }
}

// When the count reaches zero or below, the files go unless keep is set. The count is then reset
// to 0, so an extra Release cannot leave it negative.
void StageResourceSet::Release(const ResourceRequest& request) {
  StageResourceSlot* slot = SlotOf(request);
  if (slot == nullptr) return;
  slot->references -= 1;
  if (slot->references > 0) return;
  if (slot->keep == 0) slot->DeleteFiles();
  slot->references = 0;
}

void StageResourceSet::ReleaseAll() {
  if (slots_ == nullptr) return;
  for (int32_t i = 0; i < table_->stageCount; ++i) {
    StageResourceSlot& slot = slots_[i];
    if (slot.keep == 0) slot.DeleteFiles();
    slot.references = 0;
  }
}

// A failure outranks loading, so a stage with one failed file and one still pending reports the
// error rather than 0.
int32_t StageResourceSet::IsReady(const ResourceRequest& request) {
  const StageResourceSlot* slot = SlotOf(request);
  if (slot == nullptr) return 1;
  if (slot->AnyFailed()) return kErrOpenFailure;
  return slot->AllLoaded() ? 1 : 0;
}

void StageResourceSet::GetStageFiles(StageFiles* out, int32_t stageId) const {
  // Clearing first guarantees the caller sees all nulls and zero sizes whenever the slot is
  // missing or not fully loaded.
  out->Clear();
  const StageResourceSlot* slot = GetSlot(stageId);
  if (slot == nullptr || !slot->AllLoaded()) return;
  out->pack = slot->files[kStageFilePack]->GetData();
  out->packSize = slot->files[kStageFilePack]->GetSize();
  out->commonCues = slot->files[kStageFileCommonCues]->GetData();
  out->commonCuesSize = slot->files[kStageFileCommonCues]->GetSize();
  out->ambienceCues = slot->files[kStageFileAmbienceCues]->GetData();
  out->ambienceCuesSize = slot->files[kStageFileAmbienceCues]->GetSize();
}
