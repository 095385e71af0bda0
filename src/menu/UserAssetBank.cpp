/*
 * Keeps one FileRef per user asset file in a single process-wide bank. The file index picks both
 * the FileRef and its path and flags in kFiles. Every method checks the index first, so a bad
 * index yields -1, null, false or 0 and changes nothing. Release forwards to the FileRef only
 * while that file's use count is positive.
 */
#include "menu/UserAssetBank.h"

#include "platform/system/ProgramEnding.h"

namespace {

struct UserAssetFile {
  const char* path;
  uint32_t flags;
};

// The package is compressed as a whole and read decompressed; the picture files are containers
// whose entries are compressed one by one and decoded only when a picture is asked for.
constexpr UserAssetFile kFiles[kUserAssetCount] = {
    {"Game\\User\\title.emb", 0},
    {"Game\\User\\gflag.emb", 0},
    {"Game\\User\\title_effect.emz", 0x4000},
    {"Game\\User\\title_effect_table.emb", 0},
};

// Valid indices run from 0 to 3; kUserAssetCount itself is out of range.
bool ValidIndex(int32_t i) { return i >= 0 && i < kUserAssetCount; }

}  // namespace

UserAssetBank* UserAssetBank::Instance() {
  static UserAssetBank bank;
  return &bank;
}

UserAssetBank::~UserAssetBank() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  ReleaseAllForced(1);
}

const char* UserAssetBank::PathOf(int32_t i) { return ValidIndex(i) ? kFiles[i].path : nullptr; }

void UserAssetBank::LoadAll() {
  for (int32_t i = 0; i < kUserAssetCount; ++i) Load(i, 0);
}

void UserAssetBank::ReleaseAll() { ReleaseAllForced(1); }

int32_t UserAssetBank::Load(int32_t i, int32_t mode) {
  if (!ValidIndex(i)) return -1;
  // Any mode other than 1 is passed on as 0, so mode 2 also queues.
  return files_[i].Acquire(kFiles[i].path, mode == 1 ? 1 : 0, kFiles[i].flags);
}

void UserAssetBank::Release(int32_t i, int32_t force) {
  if (!ValidIndex(i) || files_[i].GetReferences() <= 0) return;
  files_[i].Release(force != 0);
}

void UserAssetBank::ReleaseAllForced(int32_t force) {
  for (int32_t i = 0; i < kUserAssetCount; ++i) Release(i, force);
}

bool UserAssetBank::IsLoaded(int32_t i) const { return ValidIndex(i) && files_[i].IsLoaded(); }

bool UserAssetBank::AllLoaded() const {
  for (int32_t i = 0; i < kUserAssetCount; ++i) {
    if (!IsLoaded(i)) return false;
  }
  return true;
}

const void* UserAssetBank::GetData(int32_t i, uint32_t* size) const {
  // *size is cleared first so a caller sees 0 for a bad index or a file not yet read.
  if (size != nullptr) *size = 0;
  if (!IsLoaded(i)) return nullptr;
  if (size != nullptr) *size = static_cast<uint32_t>(files_[i].GetSize());
  return files_[i].GetData();
}

int32_t UserAssetBank::GetUseCount(int32_t i) const {
  return ValidIndex(i) ? files_[i].GetReferences() : 0;
}
