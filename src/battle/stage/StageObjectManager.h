#pragma once
// Owns every stage object but the base object: the object list (creation order) and the update
// list (objects not held by another), updated four at a time in parallel jobs and drawn for
// each render pass. Objects reach scripts as checked handles (slot and generation), so a handle
// of a deleted object finds nothing.
#include <cstdint>

#include "battle/stage/StageObject.h"

constexpr int32_t kStageObjectJobKey = 0x310000;

class StageObjectManager {
 public:
  static constexpr int32_t kHandleSlots = 256;

  explicit StageObjectManager(StageObjectWorld* world) : world_(world) {}
  virtual ~StageObjectManager();
  StageObjectManager(const StageObjectManager&) = delete;
  StageObjectManager& operator=(const StageObjectManager&) = delete;

  // A new object at the end of both lists (seeded with `seed`); null without memory or handle.
  StageObject* NewObject(uint32_t seed);
  void DeleteObject(StageObject* object);
  void DeleteAll();
  void QueueUpdateJobs();
  void UpdateAll();  // every object of the update list on the calling thread
  void Draw(int32_t kind, uint32_t drawFlags, uint32_t groupMask);
  void RestartAll();
  StageObject* FindByName(const char* name) const;
  int32_t GetCount() const { return count_; }
  StageObject* First() const { return first_; }
  StageObject* FirstUpdated() const { return firstUpdate_; }

  // Holding: a different holder moves the object into its chain; null (or the same holder)
  // puts it back at the end of the update list.
  void Hold(StageObject* object, StageObject* holder, int32_t node);

  // Handles of objects not in the lists (the base object) too.
  uint32_t AddHandle(StageObject* object);
  void RemoveHandle(StageObject* object);
  StageObject* FromHandle(uint32_t handle) const;

 private:
  void LinkUpdate(StageObject* object);
  void UnlinkUpdate(StageObject* object);
  void LeaveHolder(StageObject* object);

  StageObjectWorld* world_;
  StageObject* first_ = nullptr;
  StageObject* last_ = nullptr;
  StageObject* firstUpdate_ = nullptr;
  StageObject* lastUpdate_ = nullptr;
  int32_t count_ = 0;
  StageObject* slots_[kHandleSlots] = {};
  uint16_t generations_[kHandleSlots] = {};
};
