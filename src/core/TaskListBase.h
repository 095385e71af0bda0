/*
 * An abstract interface made only of pure virtual methods, which a task list implements. Each task
 * is reached through a TaskHandle pointer. Tasks can also be chosen in bulk, either by a group
 * mask and an attribute mask combined under a TaskMatchMode, or by a range of sort keys within a
 * group mask. The pause, resume and wait operations take a deferred flag.
 */
#pragma once
// The interface of a task list (TaskList implements it), in the order of its operations.
#include <cstdint>

#include "core/Task.h"

class TaskListBase {
 public:
  // The destructor is virtual, so deleting a derived list through this base runs the derived
  // destructor.
  virtual ~TaskListBase() = default;

  // Gives the list back to its manager (TaskManager::DestroyTaskList).
  virtual void Release() = 0;
  virtual TaskHandle AddTask(TaskHandle* handle, uint32_t sortKey, uint32_t groupMask,
                        uint32_t attributeMask) = 0;
  virtual void ReleaseTask(TaskHandle* handle) = 0;
  virtual void ReleaseTasksByMask(uint32_t groupMask, uint32_t attributeMask,
                                  TaskMatchMode mode) = 0;
  // The key-range selection has only a group mask: it takes no attribute mask and no match mode,
  // unlike the mask-based variants.
  virtual void ReleaseTasksInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask) = 0;
  virtual void SetName(const char* name) = 0;
  virtual void SetTaskName(TaskHandle* handle, const char* name) = 0;
  virtual void SetTaskCallback(TaskHandle* handle, TaskCallback callback) = 0;
  virtual void SetTaskReleaseCallback(TaskHandle* handle, TaskCallback callback) = 0;
  virtual const char* GetTaskName(TaskHandle* handle) = 0;
  virtual const char* GetName() = 0;
  virtual int32_t GetCapacity() = 0;
  virtual int32_t GetTaskCount() = 0;
  virtual void* GetTaskData(TaskHandle* handle) = 0;
  virtual void* GetSharedBlock() = 0;
  virtual int32_t GetTaskDataSize() = 0;
  virtual int32_t GetSharedBlockSize() = 0;
  virtual void PauseTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                          bool deferred) = 0;
  virtual void ResumeTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                           bool deferred) = 0;
  // Wait lengths are counted in frames and held in a signed 16-bit value, so the largest is 32767.
  virtual void SetTaskWait(TaskHandle* handle, int16_t frames, bool deferred) = 0;
  virtual void SetWaitByMask(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                             int16_t frames, bool deferred) = 0;
  virtual void SetWaitInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask, int16_t frames,
                                 bool deferred) = 0;
  virtual void Run() = 0;
};
