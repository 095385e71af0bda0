#pragma once
// An ordered list of tasks run once per frame by its owner: callbacks in ascending sort key,
// equal keys in registration order. Tasks can be paused, resumed, held for a number of frames
// and released at any time, also from inside a running callback: released tasks stay linked
// until the end of the run. All tasks, their data blocks and the shared block live in one block
// allocated when the list is built. Main thread only.
#include <cstdint>
#include <type_traits>

#include "core/TaskListBase.h"

class TaskManager;

struct TaskListDesc {
  int32_t capacity;    // above 1024 -> 1024; 0 or below -> 256
  int32_t dataSize;    // bytes of private data per task; negative -> 0
  int32_t sharedSize;  // bytes of one block shared by the list; negative -> 0
  int32_t alignment;   // 8, 16, 32, 64 or 128; anything else -> 16
  int32_t timing;      // non-zero: measure run and callback times
};

// What every list of the game is created with.
constexpr TaskListDesc kDefaultTaskListDesc{256, 32, 32, 16, 0};

class TaskList final : public TaskListBase {
 public:
  TaskList() = default;
  ~TaskList() override;
  TaskList(const TaskList&) = delete;
  TaskList& operator=(const TaskList&) = delete;

  void Release() override;
  // Adds a live task without callbacks under a new serial; stores the handle in *handle too.
  // A null handle when the list is full.
  TaskHandle AddTask(TaskHandle* handle, uint32_t sortKey, uint32_t groupMask,
                uint32_t attributeMask) override;
  // Calls the release callback, clears the callbacks and the name and nulls *handle. The task
  // stays linked, doing nothing, until the end of the next run.
  void ReleaseTask(TaskHandle* handle) override;
  void ReleaseTasksByMask(uint32_t groupMask, uint32_t attributeMask,
                          TaskMatchMode mode) override;
  // Tasks with low <= key < high that share a group bit.
  void ReleaseTasksInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask) override;
  void SetName(const char* name) override;
  void SetTaskName(TaskHandle* handle, const char* name) override;
  void SetTaskCallback(TaskHandle* handle, TaskCallback callback) override;
  void SetTaskReleaseCallback(TaskHandle* handle, TaskCallback callback) override;
  const char* GetTaskName(TaskHandle* handle) override;
  const char* GetName() override { return name_; }
  int32_t GetCapacity() override { return capacity_; }
  // Tasks in use, released ones included until they are recycled.
  int32_t GetTaskCount() override { return inUse_; }
  void* GetTaskData(TaskHandle* handle) override;
  void* GetSharedBlock() override { return shared_; }
  int32_t GetTaskDataSize() override { return dataSize_; }
  int32_t GetSharedBlockSize() override { return sharedSize_; }
  // deferred: the change takes effect at the next run's state step.
  void PauseTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                  bool deferred) override;
  void ResumeTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                   bool deferred) override;
  // Immediate: the task is skipped from now on and runs again in the frames-th run that follows.
  // Deferred: it may still run in this pass and runs again in the (frames + 1)-th run.
  void SetTaskWait(TaskHandle* handle, int16_t frames, bool deferred) override;
  void SetWaitByMask(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                     int16_t frames, bool deferred) override;
  void SetWaitInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask, int16_t frames,
                         bool deferred) override;
  void Run() override;

  // Run times in counter ticks (low 32 bits), kept only by lists built with timing.
  uint32_t GetLastRunTicks() const { return lastTicks_; }
  uint32_t GetMaxRunTicks() const { return maxTicks_; }
  bool IsValid() const { return valid_; }
  // slot << 4 | generation
  uint32_t GetId() const { return id_; }

 private:
  friend class TaskManager;

  // Lays out and allocates the list's block; false (the list stays invalid) when it cannot.
  bool Build(const TaskListDesc* desc);
  // Releases every task (release callbacks run), frees the block and zeroes the list; the
  // manager's bookkeeping (slot, generation, owner) stays.
  void Clear();
  // True when task is the start of one of this list's tasks.
  bool OwnsTask(const Task* task) const;
  // The handle's task when it lies in this list and still carries the handle's serial; null for
  // a null or stale handle.
  Task* TaskOf(const TaskHandle* handle) const;

  void StepStates();
  void RunCallbacks();
  void RunCallbacksTimed();
  void RecycleReleased();
  void InsertByKey(Task* task);
  void Unlink(Task* task);

  char name_[32] = {};
  int32_t dataSize_ = 0;
  int32_t sharedSize_ = 0;
  void* shared_ = nullptr;
  uint32_t* sharedGuardBefore_ = nullptr;
  uint32_t* sharedGuardAfter_ = nullptr;
  Task** tasks_ = nullptr;      // by index
  Task** freeTasks_ = nullptr;  // stack; inUse_ is its index
  int32_t inUse_ = 0;
  int32_t capacity_ = 0;
  Task* head_ = nullptr;
  Task* tail_ = nullptr;
  uint32_t* endGuard_ = nullptr;
  void* block_ = nullptr;
  uint32_t id_ = 0;
  uint32_t lastTicks_ = 0;
  uint32_t maxTicks_ = 0;
  bool valid_ = false;
  bool timing_ = false;
  size_t taskStride_ = 0;
  // Kept across Clear: the manager's bookkeeping.
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  TaskManager* manager_ = nullptr;
  TaskList* prevList_ = nullptr;
  TaskList* nextList_ = nullptr;
};

// The task's data block as a record of type T, or null when the list's data blocks are too
// small for it. Records that hold pointers must fit the 32 data bytes of the game's lists.
template <typename T>
T* GetTaskDataAs(TaskList* list, TaskHandle* handle) {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
  if (list == nullptr || sizeof(T) > static_cast<size_t>(list->GetTaskDataSize())) return nullptr;
  return static_cast<T*>(list->GetTaskData(handle));
}
