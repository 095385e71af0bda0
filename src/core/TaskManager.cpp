/*
 * Manages a fixed pool of TaskList objects: a stack of free lists plus a doubly linked chain of
 * live lists, in creation order. Each list's id packs its slot index above a 4-bit generation. A
 * task is resolved to its list by address first, and only then by comparing the list id held in
 * its TaskId, so a handle kept from a destroyed list fails the check.
 */
#include "core/TaskManager.h"

#include "platform/system/ProgramEnding.h"

namespace {

// The generation takes the low 4 bits of a list id, and the slot index sits above it.
constexpr uint32_t kGenerationMask = 0xF;

}  // namespace

TaskManager& TaskManager::Instance() {
  static TaskManager manager;
  return manager;
}

TaskManager::TaskManager() {
  for (int32_t i = 0; i < kListCount; ++i) {
    lists_[i].slot_ = static_cast<uint32_t>(i);
    lists_[i].generation_ = 1;
    lists_[i].manager_ = this;
    freeLists_[i] = &lists_[i];
  }
}

TaskManager::~TaskManager() {
  // When the program is ending mid-run, the live lists are left as they are and their release
  // callbacks do not run.
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  while (liveHead_ != nullptr) DestroyTaskList(liveHead_);
}

bool TaskManager::IsOwnList(const TaskList* list) const {
  return list >= &lists_[0] && list < &lists_[kListCount];
}

TaskList* TaskManager::CreateTaskList(const TaskListDesc* desc) {
  if (liveCount_ >= kListCount) return nullptr;
  // The free stack is indexed by liveCount_. If Build fails, liveCount_ is not incremented, so
  // this list stays on the stack for the next attempt.
  TaskList* list = freeLists_[liveCount_];
  // Example: slot 3 with generation 2 gives (3 << 4) | 2 = 0x32.
  list->id_ = list->slot_ << 4 | list->generation_;
  if (!list->Build(desc)) {
    list->Clear();
    return nullptr;
  }
  ++liveCount_;
  list->prevList_ = liveTail_;
  list->nextList_ = nullptr;
  if (liveTail_ != nullptr) {
    liveTail_->nextList_ = list;
  } else {
    liveHead_ = list;
  }
  liveTail_ = list;
  return list;
}

void TaskManager::DestroyTaskList(TaskList* list) {
  if (list == nullptr || !IsOwnList(list) || !list->valid_) return;
  if (list->prevList_ != nullptr) {
    list->prevList_->nextList_ = list->nextList_;
  } else {
    liveHead_ = list->nextList_;
  }
  if (list->nextList_ != nullptr) {
    list->nextList_->prevList_ = list->prevList_;
  } else {
    liveTail_ = list->prevList_;
  }
  list->prevList_ = nullptr;
  list->nextList_ = nullptr;
  --liveCount_;
  // The list is pushed back at the index that was just vacated, so it is the next one
  // CreateTaskList hands out.
  freeLists_[liveCount_] = list;
  list->Clear();
  // Generations run 1..15; 0 is never used.
  list->generation_ = (list->generation_ + 1) & kGenerationMask;
  // From generation 15, (15 + 1) & 0xF gives 0, so the generation wraps back to 1.
  if (list->generation_ == 0) list->generation_ = 1;
}

TaskList* TaskManager::FindTaskList(const Task* task) {
  if (task == nullptr) return nullptr;
  for (TaskList* list = liveHead_; list != nullptr; list = list->nextList_) {
    if (!list->OwnsTask(task)) continue;
    // The task lies inside this list, so its id can be read: the owner must match it.
    const TaskId id = task->id;
    // id >> 26 selects the slot, and id >> 22 gives the slot together with its generation. Both
    // must name this same list.
    TaskList* bySlot = &lists_[id >> 26];
    if (bySlot != list || list->GetId() != id >> 22) return nullptr;
    // A slot that is not handed out can only be reached through a stale handle.
    return task->life == TaskLife::kFree ? nullptr : list;
  }
  return nullptr;
}
