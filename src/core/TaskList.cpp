/*
 * Builds, runs and recycles one list's tasks. Build lays out a single block: a task pointer table,
 * a free stack, tasks at a fixed stride each followed by its data, an end guard and an optional
 * shared block between two guards. AddTask pops the free stack and links the task by key, and
 * ReleaseTask only marks it. Run steps states and calls callbacks, then RecycleReleased unlinks
 * marked tasks and pushes them back. Handles reach a task only through TaskOf's address and serial
 * check.
 */
#include "core/TaskList.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/TaskManager.h"
#include "platform/system/Clock.h"

namespace {

// 1024 indices, 0 to 1023, are what the 10-bit task index field of a TaskId (bits 12-21) can hold.
constexpr int32_t kMaxCapacity = 1024;
// operator new gives at least this alignment; larger list alignments need slack in the block.
constexpr size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

uintptr_t RoundUpAddress(uintptr_t value, uintptr_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// Run times keep the low 32 bits of the performance counter.
uint32_t ReadTicks() { return static_cast<uint32_t>(platform::QueryPerformanceCounter()); }

// A null desc takes the defaults. Each out-of-range field is replaced on its own: capacity 5000
// becomes 1024, capacity -3 becomes 256 and alignment 24 becomes 16.
TaskListDesc Normalized(const TaskListDesc* desc) {
  TaskListDesc d = desc != nullptr ? *desc : kDefaultTaskListDesc;
  if (d.capacity > kMaxCapacity) d.capacity = kMaxCapacity;
  if (d.capacity <= 0) d.capacity = 256;
  if (d.dataSize < 0) d.dataSize = 0;
  if (d.sharedSize < 0) d.sharedSize = 0;
  const int32_t a = d.alignment;
  if (a != 8 && a != 16 && a != 32 && a != 64 && a != 128) d.alignment = 16;
  return d;
}

// Offsets inside a list's block, counted from a base aligned to the list's alignment.
struct TaskListLayout {
  size_t freeStack;
  size_t firstTask;
  size_t taskStride;
  size_t endGuard;
  size_t sharedGuardBefore;
  size_t shared;
  size_t sharedGuardAfter;
  size_t size;
};

// With the default desc and 8-byte pointers: freeStack 2048, firstTask 4096, taskStride 160, end
// guard at 4096 + 255 x 160 + 160 = 45056. The shared guard goes at 45060, the shared block at
// 45072 (rounded to 16) and its after-guard at 45104, giving size 45108.
TaskListLayout LayOut(const TaskListDesc& d) {
  const size_t capacity = static_cast<size_t>(d.capacity);
  const size_t alignment = static_cast<size_t>(d.alignment);
  TaskListLayout layout{};
  layout.freeStack = capacity * sizeof(Task*);
  layout.firstTask = RoundUp(2 * capacity * sizeof(Task*), alignment);
  layout.taskStride = RoundUp(kTaskHeaderSize + static_cast<size_t>(d.dataSize), alignment);
  // The last task takes only its header and data, not a full stride, so its trailing padding is
  // not allocated.
  const size_t tasksEnd = layout.firstTask + (capacity - 1) * layout.taskStride + kTaskHeaderSize +
                          static_cast<size_t>(d.dataSize);
  layout.endGuard = RoundUp(tasksEnd, 4);
  layout.size = layout.endGuard + 4;
  if (d.sharedSize > 0) {
    layout.sharedGuardBefore = layout.size;
    layout.shared = RoundUp(layout.sharedGuardBefore + 4, alignment);
    layout.sharedGuardAfter = RoundUp(layout.shared + static_cast<size_t>(d.sharedSize), 4);
    layout.size = layout.sharedGuardAfter + 4;
  }
  return layout;
}

// Zeroing first and copying at most 31 bytes keeps the last byte 0, so a longer name is cut to 31
// characters and a null name leaves it empty.
void CopyName(char (&target)[32], const char* name) {
  std::memset(target, 0, sizeof(target));
  if (name != nullptr) std::strncpy(target, name, sizeof(target) - 1);
}

// The group test comes first for every mode. With attributeMask 0, common is 0, so kAllAttributes
// and kNoAttribute match every task in the group, while kAnyAttribute and kNotAllAttributes match
// none.
bool Matches(const Task* task, uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode) {
  if ((task->groupMask & groupMask) == 0) return false;
  const uint32_t common = task->attributeMask & attributeMask;
  switch (mode) {
    case TaskMatchMode::kAnyAttribute: return common != 0;
    case TaskMatchMode::kAllAttributes: return common == attributeMask;
    case TaskMatchMode::kNoAttribute: return common == 0;
    case TaskMatchMode::kNotAllAttributes: return common != attributeMask;
    case TaskMatchMode::kGroupOnly: return true;
  }
  return false;
}

bool InKeyRange(const Task* task, uint32_t low, uint32_t high, uint32_t groupMask) {
  return task->sortKey >= low && task->sortKey < high && (task->groupMask & groupMask) != 0;
}

// One counter for the whole program, so that no two tasks handed out in its run, in any list or
// life of a list, share a serial. 0 is never handed out: it marks free tasks.
uint32_t NextSerial() {
  static std::atomic<uint32_t> last{0};
  uint32_t serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
  while (serial == 0) serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return serial;
}

TaskHandle HandleOf(Task* task) { return TaskHandle(task, task->serial); }

}  // namespace

TaskList::~TaskList() { Clear(); }

bool TaskList::Build(const TaskListDesc* desc) {
  const TaskListDesc d = Normalized(desc);
  const TaskListLayout layout = LayOut(d);
  const size_t alignment = static_cast<size_t>(d.alignment);
  // The slack lets the first task move up to the list's alignment: with alignment 64 and a default
  // new alignment of 16, slack is 48 bytes.
  const size_t slack = alignment > kNewAlignment ? alignment - kNewAlignment : 0;
  // A shortage leaves the list unbuilt rather than stopping the program.
  void* block = ::operator new(layout.size + slack, std::nothrow);
  if (block == nullptr) return false;
  std::memset(block, 0, layout.size + slack);

  auto* base = static_cast<uint8_t*>(block);
  tasks_ = reinterpret_cast<Task**>(base);
  freeTasks_ = reinterpret_cast<Task**>(base + layout.freeStack);
  // Everything from the first task on keeps its layout offsets from `origin`, the address an
  // aligned block would have had.
  const uintptr_t firstTask =
      RoundUpAddress(reinterpret_cast<uintptr_t>(base) + 2 * layout.freeStack, alignment);
  // firstTask and layout.firstTask are both multiples of the alignment, so origin is aligned too,
  // and the guards and shared block keep the alignment the layout gave them.
  const uintptr_t origin = firstTask - layout.firstTask;

  block_ = block;
  capacity_ = d.capacity;
  dataSize_ = d.dataSize;
  sharedSize_ = d.sharedSize;
  taskStride_ = layout.taskStride;
  inUse_ = 0;
  for (int32_t i = 0; i < capacity_; ++i) {
    auto* task = reinterpret_cast<Task*>(firstTask + i * layout.taskStride);
    task->guard = kTaskGuard;
    task->guardEnd = kTaskGuard;
    task->data = dataSize_ > 0 ? reinterpret_cast<uint8_t*>(task) + kTaskHeaderSize : nullptr;
    // id_ is copied into each task's upper bits, so the list's id must be set before Build.
    // Example: id_ 0x25 and index 3 give 0x09403000, generation 0.
    task->id = id_ << 22 | static_cast<uint32_t>(i) << 12;
    task->life = TaskLife::kFree;
    task->runState = TaskRunState::kRunning;
    tasks_[i] = task;
    freeTasks_[i] = task;
  }
  endGuard_ = reinterpret_cast<uint32_t*>(origin + layout.endGuard);
  *endGuard_ = kTaskGuard;
  if (sharedSize_ > 0) {
    sharedGuardBefore_ = reinterpret_cast<uint32_t*>(origin + layout.sharedGuardBefore);
    shared_ = reinterpret_cast<void*>(origin + layout.shared);
    sharedGuardAfter_ = reinterpret_cast<uint32_t*>(origin + layout.sharedGuardAfter);
    *sharedGuardBefore_ = kTaskGuard;
    *sharedGuardAfter_ = kTaskGuard;
  }
  valid_ = true;
  timing_ = d.timing != 0;
  return true;
}

void TaskList::Clear() {
  // ReleaseTask leaves tasks linked, so reading next afterwards still works, and tasks already
  // released fail its live check. On an unbuilt list block_ is null, and deleting it does nothing.
  for (Task* task = head_; task != nullptr; task = task->next) {
    TaskHandle handle = HandleOf(task);
    ReleaseTask(&handle);
  }
  ::operator delete(block_);
  std::memset(name_, 0, sizeof(name_));
  dataSize_ = 0;
  sharedSize_ = 0;
  shared_ = nullptr;
  sharedGuardBefore_ = nullptr;
  sharedGuardAfter_ = nullptr;
  tasks_ = nullptr;
  freeTasks_ = nullptr;
  inUse_ = 0;
  capacity_ = 0;
  head_ = nullptr;
  tail_ = nullptr;
  endGuard_ = nullptr;
  block_ = nullptr;
  id_ = 0;
  lastTicks_ = 0;
  maxTicks_ = 0;
  valid_ = false;
  timing_ = false;
  taskStride_ = 0;
}

// The offset from task 0 must be a whole number of strides with an index below capacity. With
// stride 160, offset 320 is task 2 and offset 330 is rejected; addresses below task 0 return
// before the subtraction.
bool TaskList::OwnsTask(const Task* task) const {
  if (!valid_ || task == nullptr || capacity_ == 0) return false;
  const auto first = reinterpret_cast<uintptr_t>(tasks_[0]);
  const auto address = reinterpret_cast<uintptr_t>(task);
  if (address < first) return false;
  const uintptr_t offset = address - first;
  if (offset % taskStride_ != 0) return false;
  return offset / taskStride_ < static_cast<uintptr_t>(capacity_);
}

Task* TaskList::TaskOf(const TaskHandle* handle) const {
  if (handle == nullptr || !OwnsTask(handle->task)) return nullptr;
  // The address lies in this list's block, so the task can be read; free tasks carry serial 0.
  Task* task = handle->task;
  // A handle with serial 0, such as a default one, therefore never matches.
  return task->serial != 0 && task->serial == handle->serial ? task : nullptr;
}

void TaskList::Release() {
  if (manager_ != nullptr) manager_->DestroyTaskList(this);
}

// The walk passes every key lower or equal, so a new task goes behind all tasks of its key: with
// keys 1, 3, 3, 5, a new 3 goes between the second 3 and the 5.
void TaskList::InsertByKey(Task* task) {
  Task* after = head_;
  while (after != nullptr && after->sortKey <= task->sortKey) after = after->next;
  // task goes in front of `after`, or at the tail when every key is lower or equal.
  task->next = after;
  task->prev = after != nullptr ? after->prev : tail_;
  if (task->prev != nullptr) {
    task->prev->next = task;
  } else {
    head_ = task;
  }
  if (after != nullptr) {
    after->prev = task;
  } else {
    tail_ = task;
  }
}

void TaskList::Unlink(Task* task) {
  if (task->prev != nullptr) {
    task->prev->next = task->next;
  } else {
    head_ = task->next;
  }
  if (task->next != nullptr) {
    task->next->prev = task->prev;
  } else {
    tail_ = task->prev;
  }
  task->prev = nullptr;
  task->next = nullptr;
}

TaskHandle TaskList::AddTask(TaskHandle* handle, uint32_t sortKey, uint32_t groupMask,
                             uint32_t attributeMask) {
  // A null handle pointer returns a null handle and changes nothing; a full or unbuilt list also
  // nulls *handle.
  if (handle == nullptr) return nullptr;
  if (!valid_ || inUse_ >= capacity_) {
    *handle = nullptr;
    return nullptr;
  }
  Task* task = freeTasks_[inUse_];
  ++inUse_;
  task->groupMask = groupMask;
  task->attributeMask = attributeMask;
  task->sortKey = sortKey;
  task->wait = 0;
  task->gate = 0;
  task->callback = nullptr;
  task->releaseCallback = nullptr;
  task->life = TaskLife::kLive;
  task->runState = TaskRunState::kRunning;
  task->serial = NextSerial();
  InsertByKey(task);
  *handle = HandleOf(task);
  return *handle;
}

// life changes only after the callback. So a release of the same task from inside it passes the
// live check, marks the task and nulls *handle, and the outer call then finishes through its saved
// task pointer.
void TaskList::ReleaseTask(TaskHandle* handle) {
  Task* task = TaskOf(handle);
  // Only live tasks: releasing a free slot would put it on the free stack twice.
  if (task == nullptr || task->life != TaskLife::kLive) return;
  const TaskCallback onRelease = task->releaseCallback;
  task->releaseCallback = nullptr;  // a release from inside the callback does not recurse
  if (onRelease != nullptr) onRelease(handle);
  task->callback = nullptr;
  task->releaseCallback = nullptr;
  task->life = TaskLife::kReleased;
  task->name[0] = '\0';
  *handle = nullptr;
}

void TaskList::ReleaseTasksByMask(uint32_t groupMask, uint32_t attributeMask,
                                  TaskMatchMode mode) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Matches(task, groupMask, attributeMask, mode)) continue;
    TaskHandle handle = HandleOf(task);
    ReleaseTask(&handle);
  }
}

void TaskList::ReleaseTasksInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!InKeyRange(task, low, high, groupMask)) continue;
    TaskHandle handle = HandleOf(task);
    ReleaseTask(&handle);
  }
}

void TaskList::SetName(const char* name) { CopyName(name_, name); }

void TaskList::SetTaskName(TaskHandle* handle, const char* name) {
  Task* task = TaskOf(handle);
  if (task != nullptr) CopyName(task->name, name);
}

void TaskList::SetTaskCallback(TaskHandle* handle, TaskCallback callback) {
  Task* task = TaskOf(handle);
  if (task != nullptr) task->callback = callback;
}

void TaskList::SetTaskReleaseCallback(TaskHandle* handle, TaskCallback callback) {
  Task* task = TaskOf(handle);
  if (task != nullptr) task->releaseCallback = callback;
}

const char* TaskList::GetTaskName(TaskHandle* handle) {
  Task* task = TaskOf(handle);
  return task != nullptr ? task->name : nullptr;
}

void* TaskList::GetTaskData(TaskHandle* handle) {
  Task* task = TaskOf(handle);
  return task != nullptr ? task->data : nullptr;
}

// Every matching linked task changes, released ones included. A deferred pause leaves the task
// runnable for the rest of this pass, since Runnable excludes only kPaused and kResumeRequested.
void TaskList::PauseTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                          bool deferred) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Matches(task, groupMask, attributeMask, mode)) continue;
    task->runState = deferred ? TaskRunState::kPauseRequested : TaskRunState::kPaused;
  }
}

// A deferred resume stays unrunnable until the next state step, so a task resumed from inside a
// callback does not run in the same pass.
void TaskList::ResumeTasks(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                           bool deferred) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Matches(task, groupMask, attributeMask, mode)) continue;
    task->runState = deferred ? TaskRunState::kResumeRequested : TaskRunState::kRunning;
  }
}

// Frames -1 is kept as is. An immediate -1 sets gate to -1, and because StepStates counts down
// only positive waits, the task stays skipped until another wait is set.
void TaskList::SetTaskWait(TaskHandle* handle, int16_t frames, bool deferred) {
  Task* task = TaskOf(handle);
  if (task == nullptr) return;
  // The deferred form counts the state step of the next run as one of the frames.
  task->wait = static_cast<int16_t>(deferred && frames != -1 ? frames + 1 : frames);
  // Only the immediate form sets gate, which Runnable checks. Trace with frames 2: immediate gives
  // wait 2 and gate 2, so the next run counts down to 1 and skips, and the second counts to 0 and
  // runs. Deferred gives wait 3 with gate untouched, so the task runs again in the third run.
  if (!deferred) task->gate = task->wait;
}

void TaskList::SetWaitByMask(uint32_t groupMask, uint32_t attributeMask, TaskMatchMode mode,
                             int16_t frames, bool deferred) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Matches(task, groupMask, attributeMask, mode)) continue;
    TaskHandle handle = HandleOf(task);
    SetTaskWait(&handle, frames, deferred);
  }
}

void TaskList::SetWaitInKeyRange(uint32_t low, uint32_t high, uint32_t groupMask, int16_t frames,
                                 bool deferred) {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!InKeyRange(task, low, high, groupMask)) continue;
    TaskHandle handle = HandleOf(task);
    SetTaskWait(&handle, frames, deferred);
  }
}

// States and waits step before any callback, so deferred requests take effect first. Recycling
// comes last, so tasks released by callbacks keep their links while the walk passes them.
void TaskList::Run() {
  if (!timing_) {
    if (head_ == nullptr) return;
    StepStates();
    RunCallbacks();
    RecycleReleased();
    return;
  }
  if (head_ == nullptr) {
    lastTicks_ = 0;
    return;
  }
  const uint32_t start = ReadTicks();
  StepStates();
  RunCallbacksTimed();
  RecycleReleased();
  lastTicks_ = ReadTicks() - start;
  if (lastTicks_ > maxTicks_) maxTicks_ = lastTicks_;
}

// A pause request becomes kPaused before the resume check, and a paused task's wait does not count
// down. gate follows wait only when wait counts down, so a wait of 0 or -1 leaves gate as it is.
void TaskList::StepStates() {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (task->runState == TaskRunState::kPauseRequested) task->runState = TaskRunState::kPaused;
    if (task->runState == TaskRunState::kResumeRequested) task->runState = TaskRunState::kRunning;
    if (task->runState != TaskRunState::kPaused && task->wait > 0) {
      --task->wait;
      task->gate = task->wait;
    }
  }
}

namespace {

// kPauseRequested still runs. kResumeRequested appears mid-pass only when a callback resumes
// tasks, and such a task is skipped until the next state step.
bool Runnable(const Task* task) {
  return task->runState != TaskRunState::kPaused &&
         task->runState != TaskRunState::kResumeRequested && task->callback != nullptr &&
         task->gate == 0;
}

}  // namespace

void TaskList::RunCallbacks() {
  // The next task is read only after the callback: tasks it adds behind the current one run in
  // this pass, and tasks it releases stay linked until RecycleReleased.
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Runnable(task)) continue;
    TaskHandle handle = HandleOf(task);
    task->callback(&handle);
  }
}

void TaskList::RunCallbacksTimed() {
  for (Task* task = head_; task != nullptr; task = task->next) {
    if (!Runnable(task)) {
      task->lastTicks = 0;
      continue;
    }
    const uint32_t start = ReadTicks();
    TaskHandle handle = HandleOf(task);
    task->callback(&handle);
    task->lastTicks = ReadTicks() - start;
    if (task->lastTicks > task->maxTicks) task->maxTicks = task->lastTicks;
  }
}

void TaskList::RecycleReleased() {
  Task* task = head_;
  while (task != nullptr) {
    Task* next = task->next;
    if (task->life == TaskLife::kReleased) {
      Unlink(task);
      // The generation in the low 12 bits steps by one and wraps from 0xFFF to 0 without touching
      // the index: 0x09403FFF becomes 0x09403000.
      task->id = (task->id & ~0xFFFu) | ((task->id + 1) & 0xFFFu);
      task->serial = 0;
      task->life = TaskLife::kFree;
      --inUse_;
      freeTasks_[inUse_] = task;
    }
    task = next;
  }
}
