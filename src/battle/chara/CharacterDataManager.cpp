/*
 * Builds the file paths of each roster character and keeps, per roster index, the
 * reference-counted file slots of its common, costume, colour and voice files. Initialize
 * allocates one entry per index. Request acquires the four files named by words 1 to 3 of a
 * request (id, costume, colour), and Release drops the same four. IsReady polls those four slots.
 * GetBlocks then cuts the loaded container files into blocks through a fixed source table, and
 * withholds an action-script block that fails its check. Every method but Instance returns early
 * until Initialize has succeeded.
 */
#include "battle/chara/CharacterDataManager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/CharacterTables.h"
#include "battle/chara/DamageData.h"
#include "core/Result.h"
#include "io/EmbContainer.h"
#include "platform/system/ProgramEnding.h"

namespace {

constexpr const char* kFolder = "Battle\\Chara";
constexpr int32_t kPathSize = 256;

// Ordered by roster index, so CharacterCode can index this table directly once it has checked the
// bounds.
const char* const kCodes[kRosterCount] = {"F00", "F01", "F02", "F03", "F04", "F05", "F06",
                                          "F07", "F08", "F09", "F10", "F11", "F12", "F13",
                                          "F14", "F15", "F16", "F17", "F18"};

bool ValidCharacter(int32_t id, int32_t costume, int32_t colour) {
  return id >= 0 && id < kRosterCount && costume >= 0 && costume < kCharacterCostumeCount && colour >= 0 &&
         colour < kColourCount;
}

// Where block i of a character comes from: file 0 common, 1 costume, 2 colour; and the entry.
struct BlockSource {
  int32_t file;
  int32_t entry;
};
// Entry i describes block i. For example, block 0 comes from entry 0 of the costume file, block 1
// from entry 0 of the colour file, and block 5 from entry 0 of the common file. Blocks 15 and 16
// are absent here because GetBlocks fills them from the voice file.
constexpr BlockSource kSources[15] = {{1, 0}, {2, 0}, {2, 1}, {1, 2}, {1, 1}, {0, 0}, {0, 1}, {0, 2},
                                      {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 3}, {1, 4}, {1, 5}};

// A ready request's slot: loaded 1, still loading 0, failed or never opened -1.
int32_t SlotState(const FileRef& slot) {
  if (slot.IsLoaded()) return 1;
  if (slot.GetFile() == nullptr || slot.HasFailed()) return -1;
  return 0;
}

}  // namespace

void CharacterDataBlocks::Clear() {
  for (int32_t i = 0; i < kCharacterBlockCount; ++i) {
    blocks[i] = nullptr;
    sizes[i] = 0;
  }
  // Block 16 stores the voice size in the pointer itself; -1 means no voice data until GetBlocks
  // writes the real size.
  blocks[kBlockVoiceSize] = reinterpret_cast<const void*>(intptr_t{-1});
}

const char* CharacterCode(int32_t index) {
  return index >= 0 && index < kRosterCount ? kCodes[index] : nullptr;
}

bool MakeCommonPath(char* out, int32_t size, int32_t index) {
  const char* code = CharacterCode(index);
  if (code == nullptr) return false;
  // snprintf returns the length it would have written, so a result below size means the path was
  // not truncated; a truncated path yields false.
  return std::snprintf(out, size, "%s\\%s\\%s.cmn.emz", kFolder, code, code) < size;
}

bool MakeCostumePath(char* out, int32_t size, int32_t index, int32_t costume) {
  const char* code = CharacterCode(index);
  if (code == nullptr || costume < 0 || costume >= kCharacterCostumeCount) return false;
  // Costume numbers are written 1-based as two digits, so costume 0 becomes "_01" and costume 9
  // becomes "_10".
  const int32_t c = costume + 1;
  return std::snprintf(out, size, "%s\\%s\\%s_%d%d.cos.emz", kFolder, code, code, c / 10, c % 10) < size;
}

bool MakeColourPath(char* out, int32_t size, int32_t index, int32_t costume, int32_t colour) {
  const char* code = CharacterCode(index);
  // ValidCharacter also checks the index, so code is non-null past this line. For example, index
  // 3, costume 0, colour 2 gives "Battle\Chara\F03\F03_01_03.col.emz".
  if (!ValidCharacter(index, costume, colour)) return false;
  const int32_t c = costume + 1;
  const int32_t k = colour + 1;
  return std::snprintf(out, size, "%s\\%s\\%s_%d%d_%d%d.col.emz", kFolder, code, code, c / 10,
                       c % 10, k / 10, k % 10) < size;
}

bool MakeVoicePath(char* out, int32_t size, int32_t index) {
  const char* code = CharacterCode(index);
  if (code == nullptr) return false;
  return std::snprintf(out, size, "%s\\%s\\%s%s", kFolder, code, code, "_J.csb") < size;
}

// Ids above 18 or below 0 fall to the default and get an empty mask.
uint32_t GetCharacterSetMask(uint32_t fallback, int32_t id) {
  switch (id) {
    case 0: case 4: case 5: case 9: case 15: return 0xFFFF;
    case 1: case 11: return 0;
    case 2: case 7: return 0x60000;
    case 3: case 8: return 0x6FFFF;
    case 6: case 10: return fallback;
    case 12: return 0x7FFFFFF;
    case 13: case 14: return 0x90FF;
    case 16: return 1;
    case 17: return 0x500;
    case 18: return 0xF00;
    default: return 0;
  }
}

CharacterDataManager* CharacterDataManager::Instance() {
  static CharacterDataManager manager;
  return &manager;
}

CharacterDataManager::~CharacterDataManager() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Shutdown();
}

int32_t CharacterDataManager::Initialize() {
  if (initialized_) return kOk;
  // Allocation uses nothrow so a failure returns an error code; initialized_ stays 0 and a later
  // call may retry.
  entries_ = new (std::nothrow) CharacterDataEntry[kRosterCount];
  if (entries_ == nullptr) return kErrOutOfMemory;
  entryCount_ = kRosterCount;
  initialized_ = 1;
  return kOk;
}

void CharacterDataManager::Shutdown() {
  if (!initialized_) return;
  // Slots are released before the array that holds them is freed.
  ReleaseAll();
  delete[] entries_;
  entries_ = nullptr;
  entryCount_ = 0;
  initialized_ = 0;
}

CharacterDataEntry* CharacterDataManager::GetEntry(int32_t id) const {
  if (!initialized_ || id < 0 || id >= entryCount_) return nullptr;
  return &entries_[id];
}

void CharacterDataManager::Request(const ResourceRequest& request, uint32_t synchronous) {
  if (request.Kind() != kRequestCharacter || !initialized_) return;
  const int32_t id = request.words[1];
  const int32_t costume = request.words[2];
  const int32_t colour = request.words[3];
  if (!ValidCharacter(id, costume, colour)) return;
  CharacterDataEntry& entry = entries_[id];
  // Normalised to 0 or 1 before it is passed to Acquire.
  const int32_t sync = synchronous != 0;
  char path[kPathSize];
  if (MakeCommonPath(path, kPathSize, id)) entry.common.Acquire(path, sync, kCharacterFileFlags);
  if (MakeCostumePath(path, kPathSize, id, costume)) {
    entry.costumes[costume].Acquire(path, sync, kCharacterFileFlags);
  }
  if (MakeColourPath(path, kPathSize, id, costume, colour)) {
    // Colour slots are laid out ten per costume: costume 1, colour 3 uses slot 13.
    entry.colours[costume * kColourCount + colour].Acquire(path, sync, kCharacterFileFlags);
  }
  if (MakeVoicePath(path, kPathSize, id)) entry.voice.Acquire(path, sync, kVoiceFileFlags);
}

void CharacterDataManager::Release(const ResourceRequest& request) {
  if (request.Kind() != kRequestCharacter || !initialized_) return;
  const int32_t id = request.words[1];
  const int32_t costume = request.words[2];
  const int32_t colour = request.words[3];
  if (!ValidCharacter(id, costume, colour)) return;
  CharacterDataEntry& entry = entries_[id];
  // The same four slots that Request acquired for this id, costume and colour, released in the
  // same order.
  entry.common.Release(false);
  entry.costumes[costume].Release(false);
  entry.colours[costume * kColourCount + colour].Release(false);
  entry.voice.Release(false);
}

void CharacterDataManager::ReleaseAll() {
  if (!initialized_) return;
  for (int32_t i = 0; i < entryCount_; ++i) {
    CharacterDataEntry& entry = entries_[i];
    entry.common.Release(true);
    for (FileRef& slot : entry.costumes) slot.Release(true);
    for (FileRef& slot : entry.colours) slot.Release(true);
    entry.voice.Release(true);
  }
}

int32_t CharacterDataManager::IsReady(const ResourceRequest& request) {
  if (!initialized_) return 0;
  // Kinds this module does not load count as ready, so they never hold up a combined readiness
  // check.
  if (request.Kind() != kRequestCharacter) return 1;
  const int32_t id = request.words[1];
  const int32_t costume = request.words[2];
  const int32_t colour = request.words[3];
  if (!ValidCharacter(id, costume, colour)) return kErrInvalid;
  const CharacterDataEntry& entry = entries_[id];
  const FileRef* slots[4] = {&entry.common, &entry.costumes[costume],
                             &entry.colours[costume * kColourCount + colour], &entry.voice};
  // Any missing or failed slot ends the poll at once with an error, even if other slots are still
  // loading. A slot that is still loading only clears the ready flag.
  int32_t ready = 1;
  for (const FileRef* slot : slots) {
    const int32_t state = SlotState(*slot);
    if (state < 0) return kErrOpenFailure;
    if (state == 0) ready = 0;
  }
  return ready;
}

int32_t CharacterDataManager::GetBlocks(CharacterDataBlocks* out, int32_t id, int32_t costume,
                                        int32_t colour) {
  // Clearing first means a refused request leaves every block null with voice size -1, as the
  // header promises.
  out->Clear();
  if (!initialized_ || !ValidCharacter(id, costume, colour)) return kErrInvalid;
  const CharacterDataEntry& entry = entries_[id];
  const FileRef* files[3] = {&entry.common, &entry.costumes[costume],
                             &entry.colours[costume * kColourCount + colour]};
  for (int32_t i = 0; i < 15; ++i) {
    const FileRef& file = *files[kSources[i].file];
    // Blocks of a file that is not loaded stay null with size 0, and the loop continues with the
    // other files.
    if (!file.IsLoaded()) continue;
    const EmbContainer container(file.GetData(), static_cast<uint32_t>(file.GetSize()));
    out->blocks[i] = container.ItemData(kSources[i].entry);
    out->sizes[i] = container.ItemSize(kSources[i].entry);
  }
  if (entry.voice.IsLoaded()) {
    out->blocks[kBlockVoiceData] = entry.voice.GetData();
    out->sizes[kBlockVoiceData] = static_cast<uint32_t>(entry.voice.GetSize());
    // The size is packed into the pointer slot so VoiceSize can read it back as an integer.
    out->blocks[kBlockVoiceSize] = reinterpret_cast<const void*>(intptr_t{entry.voice.GetSize()});
  }
  // The action scripts are read without further checks: a block whose offsets, counts or body
  // size table do not fit is not handed out.
  const void* script = out->blocks[kBlockActionScript];
  // Only the action-script block is dropped; the other blocks stay set even though the call
  // returns an error.
  if (script != nullptr && !CheckCharacterScript(script, out->sizes[kBlockActionScript])) {
    out->blocks[kBlockActionScript] = nullptr;
    out->sizes[kBlockActionScript] = 0;
    return kErrBadData;
  }
  return kOk;
}

bool CheckCharacterScript(const void* block, uint32_t size) {
  if (ValidateScriptBlock(block, static_cast<int32_t>(size)) != kOk) return false;
  ScriptBlockHeader header;
  std::memcpy(&header, block, sizeof header);
  // The end is computed in 64 bits so that a large offset plus the table's byte length cannot wrap
  // past the block size. An offset of 0 is refused as an absent table.
  const int64_t tableEnd = int64_t{header.sizeTableOffset} + kSizeRecordCount * kSizeRecordFloats * 4;
  if (header.sizeTableOffset == 0 || tableEnd > size) return false;
  // Every attack box names a damage set inside the block.
  return CheckDamageSets(block, size) == kOk;
}
