#pragma once
// The resource module of the stage: one slot per row of the stage table, each holding the stage
// pack and the two cue sheets of that stage while requests reference it. Stage requests (kind 2,
// word 1 the stage id) prefetch the files through the loader thread or load them at once.
#include <cstdint>

#include "battle/ResourceModule.h"
#include "battle/stage/StageTable.h"

class FileStream;

// What the stage manager loads from. All fields are zero (null) unless the three files of the
// stage are loaded. The pack's size travels with it so that readers of the pack stay in bounds.
struct StageFiles {
  const void* pack;
  const void* commonCues;
  const void* ambienceCues;
  int32_t commonCuesSize;
  int32_t ambienceCuesSize;
  int32_t packSize;

  void Clear();
};

struct StageResourceSlot {
  int32_t references = 0;
  int32_t keep = 0;  // files survive the last release while set (nothing sets it)
  FileStream* files[kStageFileCount] = {nullptr, nullptr, nullptr};
  uint32_t failedReads = 0;  // bit i: the synchronous read of file i failed (it reads as closed)

  ~StageResourceSlot() { DeleteFiles(); }
  void DeleteFiles();
  bool AllLoaded() const;
  bool AnyFailed() const;
};

class StageResourceSet : public ResourceModule {
 public:
  static StageResourceSet* Instance();

  StageResourceSet() = default;
  ~StageResourceSet() override;
  StageResourceSet(const StageResourceSet&) = delete;
  StageResourceSet& operator=(const StageResourceSet&) = delete;

  // Uses the built-in table unless one was set; 0, or 0x80000003 when the slots cannot be had.
  int32_t Initialize() override;
  void Shutdown() override;
  // Stage requests with an id in the table only. `loadNow` reads the missing files on the calling
  // thread; otherwise the first reference queues reads on the loader thread.
  void Request(const ResourceRequest& request, uint32_t loadNow) override;
  void Release(const ResourceRequest& request) override;
  void ReleaseAll() override;
  // 1 for other kinds and ids outside the table, or when the three files are loaded; 0 while one
  // is missing or loading; 0x81000000 when one of them failed to load.
  int32_t IsReady(const ResourceRequest& request) override;

  void GetStageFiles(StageFiles* out, int32_t stageId) const;
  int32_t GetStageCount() const { return table_ != nullptr && slots_ != nullptr ? table_->stageCount : 0; }

  // A table other than the built-in one; takes effect at the next Initialize.
  void SetTable(const StageTable* table) { table_ = table; }
  const StageResourceSlot* GetSlot(int32_t stageId) const;

 private:
  StageResourceSlot* SlotOf(const ResourceRequest& request) const;
  void LoadNow(StageResourceSlot& slot, const StageRow& row);
  void Prefetch(StageResourceSlot& slot, const StageRow& row);

  const StageTable* table_ = nullptr;
  StageResourceSlot* slots_ = nullptr;
};
