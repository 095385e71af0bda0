/*
 * Owns the stage objects and the lists that tie them together. Each object is allocated here and
 * given a handle that packs a slot number and a generation, so a handle kept after deletion no
 * longer resolves. Every object sits in a list in creation order, used for drawing, restarting and
 * name search. Objects not held by another object also sit in a separate update list. Hold moves
 * an object out of the update list onto its holder's chain, and releasing it, or deleting its
 * holder, links it back. Updates run either in place through UpdateAll or split into jobs of four
 * objects through QueueUpdateJobs.
 */
#include "battle/stage/StageObjectManager.h"

#include <strings.h>

#include <new>

#include "battle/stage/StageTexturePool.h"
#include "core/JobScheduler.h"

namespace {

// UpdateObjectsJob and the skip loop in QueueUpdateJobs both use this count; if they differed,
// objects would be skipped or updated twice.
constexpr int32_t kObjectsPerJob = 4;

struct ObjectJobData {
  StageObject* first;
};

// Up to four objects of the update list from the first.
void UpdateObjectsJob(Job* job) {
  // The job holds only the first object and walks updateNext from it. Next is read before Update,
  // so links changed during Update do not change which objects this job visits.
  const ObjectJobData* data = static_cast<const ObjectJobData*>(job->data);
  StageObject* object = data->first;
  for (int32_t i = 0; i < kObjectsPerJob && object != nullptr; ++i) {
    StageObject* next = object->updateNext;
    object->Update();
    object = next;
  }
}

}  // namespace

StageObjectManager::~StageObjectManager() { DeleteAll(); }

uint32_t StageObjectManager::AddHandle(StageObject* object) {
  for (int32_t i = 0; i < kHandleSlots; ++i) {
    if (slots_[i] != nullptr) continue;
    slots_[i] = object;
    // The generation cycles through 1..0xFFF and is never 0. The handle is (slot + 1) << 12 |
    // generation, so for example slot 0 with generation 1 gives 0x1001, and a valid handle is
    // never 0.
    generations_[i] = static_cast<uint16_t>(generations_[i] % 0xFFF + 1);
    object->handle = static_cast<uint32_t>(i + 1) << 12 | generations_[i];
    return object->handle;
  }
  return 0;
}

void StageObjectManager::RemoveHandle(StageObject* object) {
  // For handle 0 the slot wraps to a huge value, but the handle != 0 test rejects it. The slot is
  // cleared only if it still holds this very object.
  const uint32_t slot = (object->handle >> 12) - 1;
  if (object->handle != 0 && slot < kHandleSlots && slots_[slot] == object) slots_[slot] = nullptr;
  object->handle = 0;
}

StageObject* StageObjectManager::FromHandle(uint32_t handle) const {
  const uint32_t slot = (handle >> 12) - 1;
  // A stale handle fails the equality test because the reused slot's object carries a different
  // generation.
  if (handle == 0 || slot >= kHandleSlots) return nullptr;
  StageObject* object = slots_[slot];
  return object != nullptr && object->handle == handle ? object : nullptr;
}

StageObject* StageObjectManager::NewObject(uint32_t seed) {
  // Returns null if allocation fails, or if every handle slot is taken, in which case the new
  // object is deleted again.
  StageObject* object = new (std::nothrow) StageObject(world_, seed);
  if (object == nullptr) return nullptr;
  if (AddHandle(object) == 0) {
    delete object;
    return nullptr;
  }
  object->listPrev = last_;
  if (last_ != nullptr) last_->listNext = object; else first_ = object;
  last_ = object;
  LinkUpdate(object);
  ++count_;
  return object;
}

void StageObjectManager::LinkUpdate(StageObject* object) {
  object->updateNext = nullptr;
  object->updatePrev = lastUpdate_;
  if (lastUpdate_ != nullptr) lastUpdate_->updateNext = object; else firstUpdate_ = object;
  lastUpdate_ = object;
}

void StageObjectManager::UnlinkUpdate(StageObject* object) {
  // The else branches leave the heads alone for an object that is not in the list, such as a held
  // one whose links are null.
  if (object->updatePrev != nullptr) object->updatePrev->updateNext = object->updateNext;
  else if (firstUpdate_ == object) firstUpdate_ = object->updateNext;
  if (object->updateNext != nullptr) object->updateNext->updatePrev = object->updatePrev;
  else if (lastUpdate_ == object) lastUpdate_ = object->updatePrev;
  object->updatePrev = object->updateNext = nullptr;
}

// Removes the object from its holder's singly linked chain. It does not relink the object into the
// update list; callers do that when needed.
void StageObjectManager::LeaveHolder(StageObject* object) {
  StageObject* holder = object->holder_;
  if (holder == nullptr) return;
  StageObject** link = &holder->firstHeld;
  while (*link != nullptr && *link != object) link = &(*link)->nextHeld;
  if (*link == object) *link = object->nextHeld;
  object->nextHeld = nullptr;
  object->holder_ = nullptr;
}

// With the same holder again, only the node changes. A new holder takes the object off its old
// holder or off the update list and appends it at the end of the new chain. A null holder releases
// the object back to the update list.
void StageObjectManager::Hold(StageObject* object, StageObject* holder, int32_t node) {
  if (object == nullptr || holder == object) return;
  if (holder != nullptr && holder != object->holder_) {
    if (object->holder_ != nullptr) LeaveHolder(object); else UnlinkUpdate(object);
    StageObject** link = &holder->firstHeld;
    while (*link != nullptr) link = &(*link)->nextHeld;
    *link = object;
    object->holder_ = holder;
  } else if (object->holder_ != nullptr) {
    LeaveHolder(object);
    LinkUpdate(object);
  }
  object->holdNode_ = node;
}

void StageObjectManager::DeleteObject(StageObject* object) {
  if (object == nullptr) return;
  // A held object is not in the update list, so it only leaves its holder.
  if (object->holder_ != nullptr) {
    LeaveHolder(object);
  } else {
    UnlinkUpdate(object);
  }
  // Objects this one held are released with node -1 and relinked for update, so they outlive it.
  while (StageObject* held = object->firstHeld) {
    object->firstHeld = held->nextHeld;
    held->nextHeld = nullptr;
    held->holder_ = nullptr;
    held->holdNode_ = -1;
    LinkUpdate(held);
  }
  if (object->listPrev != nullptr) object->listPrev->listNext = object->listNext; else first_ = object->listNext;
  if (object->listNext != nullptr) object->listNext->listPrev = object->listPrev; else last_ = object->listPrev;
  RemoveHandle(object);
  delete object;
  --count_;
}

void StageObjectManager::DeleteAll() {
  while (first_ != nullptr) DeleteObject(first_);
  if (world_ != nullptr) {
    if (StageTexturePool* pool = world_->TexturePool()) pool->Clear();
  }
}

void StageObjectManager::QueueUpdateJobs() {
  JobScheduler& scheduler = JobScheduler::Instance();
  StageObject* object = firstUpdate_;
  while (object != nullptr) {
    ObjectJobData data{object};
    // When AddJob fails, the objects not yet queued are updated here at once, so none of them
    // misses this frame.
    if (scheduler.AddJob(kStageObjectJobKey, &UpdateObjectsJob, &data, sizeof data) == nullptr) {
      // No job left in the pool this frame: the rest update here, before the jobs run.
      while (object != nullptr) {
        StageObject* next = object->updateNext;
        object->Update();
        object = next;
      }
      return;
    }
    for (int32_t i = 0; i < kObjectsPerJob && object != nullptr; ++i) object = object->updateNext;
  }
}

void StageObjectManager::UpdateAll() {
  for (StageObject* object = firstUpdate_; object != nullptr;) {
    StageObject* next = object->updateNext;
    object->Update();
    object = next;
  }
}

void StageObjectManager::Draw(int32_t kind, uint32_t drawFlags, uint32_t groupMask) {
  // Walks the creation-order list, so held objects are drawn too.
  for (StageObject* object = first_; object != nullptr; object = object->listNext) {
    object->Draw(kind, drawFlags, groupMask);
  }
}

void StageObjectManager::RestartAll() {
  for (StageObject* object = first_; object != nullptr; object = object->listNext) object->Restart();
}

StageObject* StageObjectManager::FindByName(const char* name) const {
  if (name == nullptr) return nullptr;
  for (StageObject* object = first_; object != nullptr; object = object->listNext) {
    if (strcasecmp(object->GetName(), name) == 0) return object;
  }
  return nullptr;
}
