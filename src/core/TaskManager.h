#pragma once
// Owner of the 64 task lists of the program. A list is taken from the free stack when created
// and returns to it, with its generation advanced, when destroyed, so handles kept across the
// destruction no longer match it. Main thread only.
#include <cstdint>

#include "core/TaskList.h"

class TaskManager {
 public:
  static constexpr int32_t kListCount = 64;

  static TaskManager& Instance();

  TaskManager();
  // Destroys every live list (their release callbacks run).
  virtual ~TaskManager();
  TaskManager(const TaskManager&) = delete;
  TaskManager& operator=(const TaskManager&) = delete;

  // Null when all 64 lists are live or the list's block cannot be allocated. A null desc means
  // kDefaultTaskListDesc.
  TaskList* CreateTaskList(const TaskListDesc* desc);
  // Nothing for null, a list that is not live, or one of another manager.
  void DestroyTaskList(TaskList* list);

  int32_t GetLiveCount() const { return liveCount_; }
  // The list that owns this task, checked by address before the task is read, then by the
  // list id in its TaskId; null when none does (a stale handle of a destroyed list).
  TaskList* FindTaskList(const Task* task);

 private:
  bool IsOwnList(const TaskList* list) const;

  TaskList lists_[kListCount];
  TaskList* freeLists_[kListCount];  // stack; liveCount_ is its index
  int32_t liveCount_ = 0;
  TaskList* liveHead_ = nullptr;
  TaskList* liveTail_ = nullptr;
};
