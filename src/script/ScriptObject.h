#pragma once
// One script task: a Lua state of its own with one Lua thread made in it. Script code is compiled
// into the thread and run as a coroutine: each Resume runs it until it yields, returns or fails.
// Lua errors never leave the object: every load and run is protected, and a failure leaves
// status -1 with Lua's status code kept for GetError. Main thread only (or one thread at a time).
#include <cstddef>
#include <cstdint>

#include "script/ScriptAllocator.h"
#include "script/ScriptObjectBase.h"

// Statuses.
constexpr int32_t kScriptReady = 1;     // made; no code loaded yet
constexpr int32_t kScriptLoaded = 2;    // compiled code waits in the thread
constexpr int32_t kScriptYielded = 3;
constexpr int32_t kScriptFinished = 4;
constexpr int32_t kScriptPaused = 5;    // only as reported: paused at status 2 or 3
constexpr int32_t kScriptError = -1;

// The error of an object whose state or thread could not be made; other errors are Lua's codes.
constexpr int32_t kScriptErrorNoState = 4;

// Standard library mask bits. A mask whose low byte is 0xFF opens every library at once.
constexpr uint32_t kScriptLibBase = 0x01;     // registered under the empty name (with coroutine)
constexpr uint32_t kScriptLibPackage = 0x02;
constexpr uint32_t kScriptLibString = 0x04;
constexpr uint32_t kScriptLibTable = 0x08;
constexpr uint32_t kScriptLibMath = 0x10;
constexpr uint32_t kScriptLibIo = 0x20;
constexpr uint32_t kScriptLibOs = 0x40;
constexpr uint32_t kScriptLibDebug = 0x80;

constexpr size_t kScriptNameCapacity = 32;  // at most 31 characters are kept

// Instructions one run may execute: a resume, or a file or block run on the state. A run that
// goes past it (a loop that never yields) is ended as a Lua run-time error (status -1, error 2)
// and a debug message names the script. Checked every 1000 instructions; at least 1000.
constexpr uint32_t kScriptDefaultInstructionBudget = 20000000;
void SetScriptInstructionBudget(uint32_t instructions);
uint32_t GetScriptInstructionBudget();

class ScriptObject : public ScriptObjectBase {
 public:
  // Makes the state (in the heap that GetScriptHeap names, within the budget that
  // GetScriptMemoryBudget names and, when given, within a pool shared with other states) and its
  // thread: status 1, or -1 with error 4.
  explicit ScriptObject(ScriptMemory* pool = nullptr);
  // Closes the state, which frees the thread too.
  ~ScriptObject() override;
  ScriptObject(const ScriptObject&) = delete;
  ScriptObject& operator=(const ScriptObject&) = delete;

  // Makes whatever of state and thread is missing; 1, or -1 with error 4 (a state made here is
  // closed again).
  int32_t Create();

  // At status 2 or 3 and not paused: resumes the thread with every value on its stack as
  // arguments (at status 2 all but the loaded function below them). A yield gives status 3, a
  // return status 4, an error (the instruction budget spent too) status -1. Returns GetStatus.
  int32_t Resume() override;
  // Opens the standard libraries of the mask (bit order) with the collector stopped; 1, or 0
  // without a state or when Lua fails (status -1).
  int32_t OpenLibraries(uint32_t mask) override;
  // Compiles a file or a memory block (code name "?") on the state and runs it with no arguments
  // and no results; 1, or 0 with status -1 and Lua's code (0 without a state).
  int32_t RunFile(const char* path) override;
  int32_t RunBuffer(const void* data, size_t size) override;
  // luaL_register of the null-terminated {name, function} list under the library name (a null
  // name puts the functions among the globals); 1, or 0 without a state or a list, or when Lua
  // fails (status -1).
  int32_t RegisterLibrary(const luaL_Reg* functions, const char* name) override;
  // Only at status 1: compiles the code into the thread, below any values pushed there before
  // (they become the code's arguments), and sets status 2; 1. A failed load sets status -1; it
  // and any other status return 0. A null name is "?".
  int32_t LoadFile(const char* path) override;
  int32_t LoadBuffer(const void* data, size_t size, const char* name) override;
  // The status, except 5 while paused at status 2 or 3.
  int32_t GetStatus() const override;
  // The error code at status -1, else 0.
  int32_t GetError() const override;
  void GetThread(lua_State** thread) const override;
  // Bytes in use by the state; 0 without one.
  size_t GetMemoryUsage() const override;
  const char* GetName() const override { return name_; }
  // At most 31 characters; null empties the name.
  void SetName(const char* text) override;
  void Pause() override { paused_ = 1; }
  void Unpause() override { paused_ = 0; }
  // Closes the state: status 4, unpaused.
  void Reset() override;

  bool IsPaused() const { return paused_ != 0; }
  // True once the state asked for memory past its budget (or its pool's), even when the script
  // caught the memory error that followed.
  bool RanOutOfMemory() const { return memory_.refused; }

 private:
  int32_t Fail(int32_t code);
  int RunLoaded();
  void CloseState();

  int32_t status_ = 0;
  int32_t error_ = 0;
  lua_State* state_ = nullptr;
  lua_State* thread_ = nullptr;
  uint32_t paused_ = 0;
  char name_[kScriptNameCapacity] = {};
  ScriptMemory memory_;  // the allocator's record of the state
};
