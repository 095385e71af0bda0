/*
 * Runs the pooled script host over a fixed array of 64 task records, a stack of free record
 * pointers indexed by usedCount_, and a doubly linked list of live tasks in spawn order. Spawn
 * pops a record, builds a ScriptObject charged to the host's shared memory record, applies the
 * queued setup steps and appends the task. RemoveTask unlinks the task, releases its script,
 * advances its generation and pushes the record back. Update marks the task it is resuming, so a
 * removal asked for from inside that resume waits until the resume returns.
 */
#include "script/ScriptHost.h"

#include <cstring>
#include <new>

#include "core/AsciiText.h"
#include "core/GlobalNew.h"

// For example, a task with masks 0x3/0x5, given 0x1/0x4: the first masks share bit 0, so
// kScriptMatchAll gives true (0x4 == 0x4) and kScriptMatchNone gives false.
bool ScriptMasksMatch(uint32_t taskMask1, uint32_t taskMask2, uint32_t mask1, uint32_t mask2,
                      int32_t mode) {
  if ((taskMask1 & mask1) == 0) return false;
  switch (mode) {
    case kScriptMatchAny:
      return (taskMask2 & mask2) != 0;
    case kScriptMatchAll:
      return (taskMask2 & mask2) == mask2;
    case kScriptMatchNone:
      return (taskMask2 & mask2) == 0;
    case kScriptMatchNotAll:
      return (taskMask2 & mask2) != mask2;
    case kScriptMatchMask1Only:
      return true;
    default:
      return false;
  }
}

ScriptHost::ScriptHost() {
  // The pool budget is fixed when the host is built; a later SetScriptMemoryBudget does not change
  // it.
  memory_.budget = GetScriptMemoryBudget() * kScriptHostBudgetStates;
  records_ = new ScriptTask[kScriptTaskCapacity]();
  freeRecords_ = static_cast<ScriptTask**>(
      NewTagged(sizeof(ScriptTask*) * kScriptTaskCapacity, "ScriptHost", __LINE__));
  // If either allocation failed, the records stay unset and IsReady reports false.
  if (records_ == nullptr || freeRecords_ == nullptr) return;
  for (int32_t i = 0; i < kScriptTaskCapacity; ++i) {
    records_[i].index = static_cast<uint16_t>(i);
    // Generations start at 1, so every handle has a nonzero low field and is never 0.
    records_[i].generation = 1;
    freeRecords_[i] = &records_[i];
  }
}

ScriptHost::~ScriptHost() {
  // Cleared first so that the RemoveTask calls below unlink tasks rather than deferring them.
  running_ = nullptr;
  while (setupHead_ != nullptr) {
    ScriptSetupStep* next = setupHead_->next;
    ReleaseMemory(setupHead_);
    setupHead_ = next;
  }
  setupTail_ = nullptr;
  while (head_ != nullptr) RemoveTask(head_);
  ReleaseMemory(freeRecords_);
  delete[] records_;
}

void ScriptHost::Release() { Destroy(this); }

void ScriptHost::SetName(const char* text) {
  std::memset(name_, 0, sizeof(name_));
  // The memset plus a copy of at most capacity - 1 characters always leaves a terminator.
  if (text != nullptr) std::strncpy(name_, text, kScriptNameCapacity - 1);
}

void ScriptHost::Queue(int32_t kind, const void* data, const char* name, size_t size) {
  void* memory = NewTagged(sizeof(ScriptSetupStep), "ScriptHost", __LINE__);
  if (memory == nullptr) return;
  auto* step = new (memory) ScriptSetupStep{kind, data, name, size, nullptr};
  // Appended at the tail, so PrepareTask applies the steps in the order they were queued.
  if (setupTail_ != nullptr) {
    setupTail_->next = step;
  } else {
    setupHead_ = step;
  }
  setupTail_ = step;
}

void ScriptHost::QueueRunFile(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  Queue(kScriptSetupRunFile, path, nullptr, 0);
}

void ScriptHost::QueueRunBuffer(const void* data, size_t size) {
  if (data == nullptr) return;
  Queue(kScriptSetupRunBuffer, data, nullptr, size);
}

void ScriptHost::QueueRegisterLibrary(const luaL_Reg* functions, const char* name) {
  if (functions == nullptr) return;
  Queue(kScriptSetupRegisterLibrary, functions, name, 0);
}

uint32_t* ScriptHost::Spawn(uint32_t* handle, const char* name, uint32_t mask1, uint32_t mask2) {
  uint32_t unused = 0;
  uint32_t* out = handle != nullptr ? handle : &unused;
  *out = 0;
  // A full host still leaves 0 in the handle.
  if (usedCount_ >= capacity_) return handle;
  void* memory = NewTagged(sizeof(ScriptObject), "ScriptHost", __LINE__);
  if (memory == nullptr) return handle;
  auto* script = new (memory) ScriptObject(&memory_);

  // Pops the top of the free stack; usedCount_ is both the count of live tasks and the stack
  // index.
  ScriptTask* task = freeRecords_[usedCount_++];
  task->mask1 = mask1;
  task->mask2 = mask2;
  task->script = script;
  task->previous = nullptr;
  task->next = nullptr;
  // For example, host id 0x40000 (pool index 0, host generation 1), record 3 and generation 2 give
  // 0x40000 | 0xC00 | 2 = 0x40C02.
  task->handle = hostId_ | static_cast<uint32_t>(task->index) << 10 | task->generation;
  // Runs before the task is linked, so setup code cannot find or kill the new task; the task is
  // kept whatever the steps return.
  PrepareTask(script);

  *out = task->handle;
  script->SetName(name);
  task->previous = tail_;
  if (tail_ != nullptr) {
    tail_->next = task;
  } else {
    head_ = task;
  }
  tail_ = task;
  return handle;
}

// Standard libraries, then the setup steps in order until one fails.
void ScriptHost::PrepareTask(ScriptObject* script) const {
  if (libraryMask_ != 0) script->OpenLibraries(libraryMask_);
  for (const ScriptSetupStep* step = setupHead_; step != nullptr; step = step->next) {
    int32_t done = 0;
    switch (step->kind) {
      case kScriptSetupRegisterLibrary:
        done = script->RegisterLibrary(static_cast<const luaL_Reg*>(step->data), step->name);
        break;
      case kScriptSetupRunBuffer:
        done = script->RunBuffer(step->data, step->size);
        break;
      case kScriptSetupRunFile:
        done = script->RunFile(static_cast<const char*>(step->data));
        break;
    }
    // A step returning 0 ends setup and skips the later steps; an unknown kind also ends it,
    // because done stays 0.
    if (done == 0) return;
  }
}

ScriptTask* ScriptHost::FindTask(uint32_t handle) const {
  // Freed records carry handle 0, but they are also off the list, so 0 is refused at once.
  if (handle == 0) return nullptr;
  for (ScriptTask* task = head_; task != nullptr; task = task->next) {
    if (task->handle == handle) return task;
  }
  return nullptr;
}

ScriptObject* ScriptHost::FindScript(uint32_t handle) const {
  const ScriptTask* task = FindTask(handle);
  return task != nullptr ? task->script : nullptr;
}

void ScriptHost::RemoveTask(ScriptTask* task) {
  // Closing the state of a task inside its own resume would pull the stack from under Lua.
  if (task == running_) {
    // Only flagged; Update removes the task after its resume returns.
    runningRemoved_ = true;
    return;
  }
  if (task->previous != nullptr) {
    task->previous->next = task->next;
  } else {
    head_ = task->next;
  }
  if (task->next != nullptr) {
    task->next->previous = task->previous;
  } else {
    tail_ = task->previous;
  }
  task->previous = nullptr;
  task->next = nullptr;
  if (task->script != nullptr) task->script->Release();
  task->script = nullptr;
  task->handle = 0;
  // Wraps from 1023 back to 1 and skips 0. A handle only becomes stale for good while its record
  // has gone through fewer than 1023 removals.
  task->generation =
      task->generation >= kScriptTaskGenerationLimit ? 1 : static_cast<uint16_t>(task->generation + 1);
  // Pushing onto the slot just vacated keeps the records from 0 to usedCount_ - 1 in use and the
  // rest free.
  freeRecords_[--usedCount_] = task;
}

void ScriptHost::Update() {
  ScriptTask* task = head_;
  while (task != nullptr) {
    running_ = task;
    runningRemoved_ = false;
    task->script->Resume();
    running_ = nullptr;
    // Read after the resume: the native functions it called may have spawned or removed tasks.
    ScriptTask* next = task->next;
    // running_ is already null, so this RemoveTask really unlinks the task.
    if (runningRemoved_ || task->script->GetStatus() == kScriptFinished) RemoveTask(task);
    task = next;
  }
}

void ScriptHost::Kill(uint32_t handle) {
  ScriptTask* task = FindTask(handle);
  if (task != nullptr) RemoveTask(task);
}

void ScriptHost::ApplyByMask(uint32_t mask1, uint32_t mask2, int32_t mode, TaskAction action) {
  ScriptTask* task = head_;
  while (task != nullptr) {
    // Read before the action, because a kill unlinks the task and clears its next pointer.
    ScriptTask* next = task->next;
    if (ScriptMasksMatch(task->mask1, task->mask2, mask1, mask2, mode)) {
      switch (action) {
        case TaskAction::kKill:
          RemoveTask(task);
          break;
        case TaskAction::kPause:
          task->script->Pause();
          break;
        case TaskAction::kUnpause:
          task->script->Unpause();
          break;
      }
    }
    task = next;
  }
}

void ScriptHost::KillByMask(uint32_t mask1, uint32_t mask2, int32_t mode) {
  ApplyByMask(mask1, mask2, mode, TaskAction::kKill);
}

void ScriptHost::PauseTask(uint32_t handle) {
  ScriptTask* task = FindTask(handle);
  if (task != nullptr) task->script->Pause();
}

void ScriptHost::PauseByMask(uint32_t mask1, uint32_t mask2, int32_t mode) {
  ApplyByMask(mask1, mask2, mode, TaskAction::kPause);
}

void ScriptHost::ResumeTask(uint32_t handle) {
  ScriptTask* task = FindTask(handle);
  if (task != nullptr) task->script->Unpause();
}

void ScriptHost::ResumeByMask(uint32_t mask1, uint32_t mask2, int32_t mode) {
  ApplyByMask(mask1, mask2, mode, TaskAction::kUnpause);
}

uint32_t* ScriptHost::FindByName(uint32_t* handle, const char* name) {
  // Unlike Spawn, a null handle returns null here instead of the handle.
  if (handle == nullptr) return nullptr;
  *handle = 0;
  if (name == nullptr) return handle;
  for (const ScriptTask* task = head_; task != nullptr; task = task->next) {
    // The list is walked from the head, so the earliest spawned task with a matching name wins.
    if (AsciiEqualNoCase(task->script->GetName(), name)) {
      *handle = task->handle;
      break;
    }
  }
  return handle;
}
