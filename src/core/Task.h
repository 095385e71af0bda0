#pragma once
// One unit of per-frame work in a TaskList: a 128-byte header followed by the task's data
// block. Owners keep a task through a handle variable (a TaskHandle) and pass its address to
// the list's operations or to the validated handle functions (TaskHandle.h).
#include <cstddef>
#include <cstdint>

struct Task;

// What owners keep of a task: its address and the serial number it was handed out with. Every
// AddTask draws a new serial from one counter of the whole program and a recycled task loses
// its serial, so a handle kept after its task was released, or after its list was destroyed,
// matches nothing, even when the same memory now holds another owner's task.
struct TaskHandle {
  Task* task = nullptr;
  uint32_t serial = 0;

  TaskHandle() = default;
  TaskHandle(std::nullptr_t) {}
  TaskHandle(Task* t, uint32_t s) : task(t), serial(s) {}
  explicit operator bool() const { return task != nullptr; }
  bool operator==(std::nullptr_t) const { return task == nullptr; }
  bool operator==(const TaskHandle&) const = default;
};

// TaskId: list slot in bits 26-31, list generation in bits 22-25 (the upper ten bits are the
// list's id), task index in bits 12-21, task generation in bits 0-11.
using TaskId = uint32_t;

// Called with the address of a copy of the task pointer, so the callback can hand it to the
// handle functions; it reaches its data through TaskList::GetTaskData.
using TaskCallback = void (*)(TaskHandle* handle);

constexpr uint32_t kTaskGuard = 0x80020280u;
constexpr size_t kTaskHeaderSize = 128;

enum class TaskLife : int32_t { kFree = 0, kLive = 1, kReleased = 2 };

enum class TaskRunState : int32_t {
  kRunning = 0,
  kPauseRequested = 1,  // becomes kPaused at the next run's state step
  kPaused = 2,
  kResumeRequested = 3,  // becomes kRunning at the next run's state step
};

// How the by-mask operations pick tasks; every mode also needs a group bit in common.
enum class TaskMatchMode : int32_t {
  kAnyAttribute = 0,      // any given attribute bit set
  kAllAttributes = 1,     // all given attribute bits set
  kNoAttribute = 2,       // none of them set
  kNotAllAttributes = 3,  // not all of them set
  kGroupOnly = 4,
  // any other value matches nothing
};

struct Task {
  uint32_t guard;
  uint32_t groupMask;
  uint32_t attributeMask;
  uint32_t sortKey;  // compared unsigned
  int16_t wait;      // frames still to wait; -1 holds the task until another wait is set
  int16_t gate;      // the task is skipped while this is non-zero
  TaskCallback callback;
  TaskCallback releaseCallback;
  Task* prev;  // chain in key order
  Task* next;
  TaskId id;
  TaskLife life;
  TaskRunState runState;
  void* data;  // the bytes after the header; null when the list has no task data
  uint32_t lastTicks;
  uint32_t maxTicks;
  char name[32];  // at most 31 characters used
  uint32_t serial;  // of the handle it was handed out with; 0 while free
  uint32_t guardEnd;  // last word of the header
};
static_assert(sizeof(Task) == kTaskHeaderSize);
static_assert(offsetof(Task, guardEnd) == kTaskHeaderSize - 4);
