#pragma once
// The four files behind card players' titles and guild flags, loaded once at game start and
// kept for the program's life: the title pictures, the guild-flag pictures, the "title_effect"
// sprite package and the table mapping title ids to its effect elements. The file index is the
// file's identity everywhere.
#include <cstdint>

#include "io/FileRef.h"

constexpr int32_t kUserAssetTitles = 0;
constexpr int32_t kUserAssetGuildFlags = 1;
constexpr int32_t kUserAssetEffectPackage = 2;
constexpr int32_t kUserAssetEffectTable = 3;
constexpr int32_t kUserAssetCount = 4;

class UserAssetBank {
 public:
  // Built on first use, destroyed at program exit.
  static UserAssetBank* Instance();

  // Load (i, queued) for every file.
  virtual void LoadAll();
  // Every file released at once.
  virtual void ReleaseAll();
  virtual ~UserAssetBank();
  // Acquires file i: mode 0 queues it on the loader thread, mode 1 reads it at once. The new use
  // count, or -1 for a bad index or a file that cannot be opened.
  virtual int32_t Load(int32_t i, int32_t mode);
  // Use count - 1 (never below 0), or 0 at once with force; at 0 the file is let go.
  virtual void Release(int32_t i, int32_t force);
  virtual void ReleaseAllForced(int32_t force);
  // File i is held and completely read.
  virtual bool IsLoaded(int32_t i) const;
  virtual bool AllLoaded() const;
  // The data of a loaded file, or null; the size goes to *size when asked.
  virtual const void* GetData(int32_t i, uint32_t* size = nullptr) const;

  static const char* PathOf(int32_t i);
  int32_t GetUseCount(int32_t i) const;

 private:
  UserAssetBank() = default;
  FileRef files_[kUserAssetCount];
};
