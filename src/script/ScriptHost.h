#pragma once
// Script tasks run as cooperative coroutines. A host owns up to 64 tasks, each a ScriptObject
// (a Lua state of its own) with the caller's two classification masks, prepares every new task
// alike (standard libraries by mask, then the queued setup steps: native-function libraries,
// shared code, files), resumes every task once per Update and removes those that returned.
//
// Hosts come from a process-wide pool of 64. Handles carry slots and generations, so that a
// handle of a removed task or a destroyed host finds nothing:
//   host id     = (pool index * 256 + host generation) << 18      (generations 1..255)
//   task handle = host id | task index << 10 | task generation    (generations 1..1023)
// Bits 0-9 task generation, 10-17 task index, 18-25 host generation, 26-31 host index; the
// handle AND 0xFFFC0000 is the host id; 0 is never a handle.
//
// Main thread only (or one thread at a time): nothing here locks.
#include <cstddef>
#include <cstdint>

#include "script/ScriptHostBase.h"
#include "script/ScriptObject.h"

// Kinds of setup steps.
constexpr int32_t kScriptSetupRegisterLibrary = 0;
constexpr int32_t kScriptSetupRunBuffer = 1;
constexpr int32_t kScriptSetupRunFile = 2;

// Mask match modes. Every mode first requires the task's mask 1 to share a bit with the given
// mask 1; any other mode matches nothing.
constexpr int32_t kScriptMatchAny = 0;         // mask 2 shares a bit
constexpr int32_t kScriptMatchAll = 1;         // mask 2 holds every given bit
constexpr int32_t kScriptMatchNone = 2;        // mask 2 shares no bit
constexpr int32_t kScriptMatchNotAll = 3;      // mask 2 lacks at least one given bit
constexpr int32_t kScriptMatchMask1Only = 4;   // nothing more

constexpr uint32_t kScriptHostIdMask = 0xFFFC0000u;
constexpr int32_t kScriptHostCapacity = 64;
constexpr int32_t kScriptTaskCapacity = 64;
constexpr uint16_t kScriptHostGenerationLimit = 255;
constexpr uint16_t kScriptTaskGenerationLimit = 1023;

struct ScriptTask {
  uint16_t index;         // fixed, 0..63
  uint16_t generation;    // 1..1023, advanced at each removal
  uint32_t handle;
  uint32_t mask1;
  uint32_t mask2;
  ScriptObject* script;
  ScriptTask* previous;
  ScriptTask* next;
};

// A step applied to every new task, in the order queued. The host keeps the caller's pointers:
// lists, code and paths must outlive the host.
struct ScriptSetupStep {
  int32_t kind;
  const void* data;   // kind 0: the function list; kind 1: the code; kind 2: the path
  const char* name;   // kind 0: the library name
  size_t size;        // kind 1: the code size
  ScriptSetupStep* next;
};

class ScriptHost : public ScriptHostBase {
 public:
  // The pool. InitializePool builds it on first use (entries in index order on the free stack,
  // generations 1); it is destroyed at exit together with the hosts still live.
  static void InitializePool();
  // A new host from the pool; null when 64 hosts live or no memory is left.
  static ScriptHost* Create();
  // Destroys the host and returns its pool entry with the generation advanced; nothing for a
  // host that is not live.
  static void Destroy(ScriptHost* host);
  // The live host whose id equals handle AND 0xFFFC0000, else null.
  static ScriptHost* FindByHandle(uint32_t handle);
  // Loads script code into the task of the handle (ScriptObject::LoadBuffer, code name "?"); 1,
  // or 0 when the host, the task or its script is missing or the load fails.
  static int32_t LoadScript(uint32_t handle, const void* data, size_t size);
  static int32_t GetLiveHostCount();

  // Returns the host to the pool.
  void Release() override;
  // Frees the setup queue, removes every task (destroying its script), frees the records.
  ~ScriptHost() override;
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Resumes every task in spawn order and removes those whose status then reads 4; tasks that
  // failed or were never loaded stay until killed. A task removed while it runs (by a native
  // function it called) is removed when its resume has returned.
  void Update() override;
  // The standard libraries every new task opens; 0 opens none.
  void SetLibraryMask(uint32_t mask) override { libraryMask_ = mask; }
  // Ignored for a null or empty path.
  void QueueRunFile(const char* path) override;
  // Ignored for null data.
  void QueueRunBuffer(const void* data, size_t size) override;
  // Ignored for a null list.
  void QueueRegisterLibrary(const luaL_Reg* functions, const char* name) override;
  // Writes 0 to the handle, then, when a record and a script can be had, creates the task
  // (libraries, setup steps until the first that fails; the task is kept even then), writes
  // its handle, names the script (31 characters at most) and appends the task. Returns handle.
  uint32_t* Spawn(uint32_t* handle, const char* name, uint32_t mask1, uint32_t mask2) override;
  // A handle that is zero or stale does nothing.
  void Kill(uint32_t handle) override;
  void KillByMask(uint32_t mask1, uint32_t mask2, int32_t mode) override;
  void PauseTask(uint32_t handle) override;
  void PauseByMask(uint32_t mask1, uint32_t mask2, int32_t mode) override;
  void ResumeTask(uint32_t handle) override;
  void ResumeByMask(uint32_t mask1, uint32_t mask2, int32_t mode) override;
  // Writes the handle of the first task in spawn order whose script name equals name ignoring
  // case, else 0. Returns handle.
  uint32_t* FindByName(uint32_t* handle, const char* name) override;
  const char* GetName() const override { return name_; }
  // At most 31 characters; null empties the name.
  void SetName(const char* text) override;

  uint32_t GetHostId() const { return hostId_; }
  uint32_t GetLibraryMask() const { return libraryMask_; }
  int32_t GetTaskCount() const { return usedCount_; }
  bool IsReady() const { return records_ != nullptr && freeRecords_ != nullptr; }
  // The script of the task with that handle, else null.
  ScriptObject* FindScript(uint32_t handle) const;

 private:
  friend class ScriptHostPool;

  ScriptHost();
  void SetHostId(uint32_t id) { hostId_ = id; }
  void Queue(int32_t kind, const void* data, const char* name, size_t size);
  void PrepareTask(ScriptObject* script) const;
  ScriptTask* FindTask(uint32_t handle) const;
  void RemoveTask(ScriptTask* task);
  enum class TaskAction { kKill, kPause, kUnpause };
  void ApplyByMask(uint32_t mask1, uint32_t mask2, int32_t mode, TaskAction action);

  char name_[kScriptNameCapacity] = {};
  uint32_t libraryMask_ = 0;
  ScriptTask* records_ = nullptr;
  ScriptTask** freeRecords_ = nullptr;  // stack; usedCount_ is its index
  int32_t usedCount_ = 0;
  int32_t capacity_ = kScriptTaskCapacity;
  ScriptTask* head_ = nullptr;
  ScriptTask* tail_ = nullptr;
  ScriptSetupStep* setupHead_ = nullptr;
  ScriptSetupStep* setupTail_ = nullptr;
  uint32_t hostId_ = 0;
  ScriptTask* running_ = nullptr;       // the task inside its resume during Update
  bool runningRemoved_ = false;
  ScriptMemory memory_;  // the budget the states of all tasks share
};

// True when the task's masks match the given masks under the mode (see the mode constants).
bool ScriptMasksMatch(uint32_t taskMask1, uint32_t taskMask2, uint32_t mask1, uint32_t mask2,
                      int32_t mode);
