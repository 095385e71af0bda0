#include "script/ScriptObject.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <cstring>

#include "platform/system/DebugOutput.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptChunk.h"

namespace {

struct StandardLibrary {
  lua_CFunction open;
  const char* name;
};

// In the order of the mask bits.
constexpr StandardLibrary kStandardLibraries[] = {
    {luaopen_base, ""},
    {luaopen_package, LUA_LOADLIBNAME},
    {luaopen_string, LUA_STRLIBNAME},
    {luaopen_table, LUA_TABLIBNAME},
    {luaopen_math, LUA_MATHLIBNAME},
    {luaopen_io, LUA_IOLIBNAME},
    {luaopen_os, LUA_OSLIBNAME},
    {luaopen_debug, LUA_DBLIBNAME},
};

// The registry key that keeps the thread alive for as long as the state.
const char kThreadAnchor = 0;

// Every run (a resume, a run of code on the state) may execute this many instructions; a script
// that loops without yielding is ended instead of freezing its caller.
constexpr int kBudgetCheckInterval = 1000;  // instructions between two checks
uint32_t g_instructionBudget = kScriptDefaultInstructionBudget;

struct RunBudgetState {
  int64_t checksLeft = 0;
  bool spent = false;
};
RunBudgetState g_runBudget;

void BudgetHook(lua_State* state, lua_Debug*) {
  if (--g_runBudget.checksLeft >= 0) return;
  g_runBudget.spent = true;
  // From here on every instruction fails, so that a protected call inside the script cannot
  // catch the end of the run and go on.
  lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, 1);
  luaL_error(state, "instruction budget spent");
}

// The budget of one run on one Lua state, given back when the run ends; runs may nest.
class RunBudget {
 public:
  explicit RunBudget(lua_State* state) : state_(state), outer_(g_runBudget) {
    g_runBudget.checksLeft = g_instructionBudget / kBudgetCheckInterval;
    g_runBudget.spent = false;
    lua_sethook(state_, &BudgetHook, LUA_MASKCOUNT, kBudgetCheckInterval);
  }
  ~RunBudget() {
    lua_sethook(state_, nullptr, 0, 0);
    g_runBudget = outer_;
  }
  RunBudget(const RunBudget&) = delete;
  RunBudget& operator=(const RunBudget&) = delete;

  bool Spent() const { return g_runBudget.spent; }

 private:
  lua_State* state_;
  RunBudgetState outer_;
};

void ReportBudgetSpent(const char* name) {
  char text[128];
  std::snprintf(text, sizeof text,
                "script \"%s\": ran past its instruction budget (%u) and was ended\n", name,
                g_instructionBudget);
  platform::OutputDebugString(text);
}

// Everything below that allocates runs through lua_cpcall, so that a shortage of memory becomes
// a status code instead of Lua's panic, which would end the process. These functions are called
// by Lua and may be left by a long jump: they hold nothing that needs destroying.

int MakeThread(lua_State* state) {
  auto* thread = static_cast<lua_State**>(lua_touserdata(state, 1));
  lua_pushlightuserdata(state, const_cast<char*>(&kThreadAnchor));
  *thread = lua_newthread(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
  return 0;
}

int OpenStandardLibraries(lua_State* state) {
  const uint32_t mask = *static_cast<const uint32_t*>(lua_touserdata(state, 1));
  if ((mask & 0xFF) == 0xFF) {
    luaL_openlibs(state);
    return 0;
  }
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    lua_pushcfunction(state, kStandardLibraries[bit].open);
    lua_pushstring(state, kStandardLibraries[bit].name);
    lua_call(state, 1, 0);
  }
  return 0;
}

struct Registration {
  const luaL_Reg* functions;
  const char* name;
};

int RegisterFunctions(lua_State* state) {
  const auto* registration = static_cast<const Registration*>(lua_touserdata(state, 1));
  if (registration->name == nullptr) lua_pushvalue(state, LUA_GLOBALSINDEX);
  luaL_register(state, registration->name, registration->functions);
  return 0;
}

}  // namespace

ScriptObject::ScriptObject(ScriptMemory* pool) {
  memory_.pool = pool;
  status_ = Create();
}

ScriptObject::~ScriptObject() {
  CloseState();
  status_ = 0;
}

int32_t ScriptObject::Create() {
  lua_State* made = nullptr;
  if (state_ == nullptr) {
    memory_.heap = GetScriptHeap();
    memory_.budget = GetScriptMemoryBudget();
    memory_.used = 0;
    memory_.refused = false;
    made = lua_newstate(&ScriptAllocate, &memory_);
    state_ = made;
  }
  if (state_ != nullptr && thread_ == nullptr) {
    lua_State* thread = nullptr;
    if (lua_cpcall(state_, &MakeThread, &thread) == 0) thread_ = thread;
  }
  if (state_ != nullptr && thread_ != nullptr) return kScriptReady;
  if (made != nullptr) {
    lua_close(made);
    state_ = nullptr;
  }
  error_ = kScriptErrorNoState;
  return kScriptError;
}

void ScriptObject::CloseState() {
  if (state_ != nullptr) lua_close(state_);
  state_ = nullptr;
  thread_ = nullptr;
}

int32_t ScriptObject::Fail(int32_t code) {
  status_ = kScriptError;
  error_ = code;
  return 0;
}

int32_t ScriptObject::Resume() {
  if (paused_ != 0 || (status_ != kScriptLoaded && status_ != kScriptYielded)) return GetStatus();
  int arguments = lua_gettop(thread_);
  if (status_ == kScriptLoaded) --arguments;  // the loaded function lies below them
  int code = 0;
  bool spent = false;
  {
    RunBudget budget(thread_);
    code = lua_resume(thread_, arguments);
    spent = budget.Spent();
  }
  if (code == LUA_YIELD) {
    status_ = kScriptYielded;
  } else if (code == 0) {
    status_ = kScriptFinished;
  } else {
    if (spent) ReportBudgetSpent(name_);
    Fail(code);
  }
  return GetStatus();
}

int32_t ScriptObject::OpenLibraries(uint32_t mask) {
  if (state_ == nullptr) return 0;
  lua_gc(state_, LUA_GCSTOP, 0);
  const int code = lua_cpcall(state_, &OpenStandardLibraries, &mask);
  lua_gc(state_, LUA_GCRESTART, 0);
  return code == 0 ? 1 : Fail(code);
}

int32_t ScriptObject::RunFile(const char* path) {
  if (state_ == nullptr) return 0;
  const int top = lua_gettop(state_);
  int code = LoadScriptFile(state_, path);
  if (code == 0) code = RunLoaded();
  lua_settop(state_, top);  // an error message is not kept
  return code == 0 ? 1 : Fail(code);
}

int32_t ScriptObject::RunBuffer(const void* data, size_t size) {
  if (state_ == nullptr) return 0;
  const int top = lua_gettop(state_);
  int code = LoadScriptChunk(state_, data, size, "?");
  if (code == 0) code = RunLoaded();
  lua_settop(state_, top);
  return code == 0 ? 1 : Fail(code);
}

// Runs the function on top of the state's stack under a run's budget; Lua's status code.
int ScriptObject::RunLoaded() {
  int code = 0;
  bool spent = false;
  {
    RunBudget budget(state_);
    code = lua_pcall(state_, 0, 0, 0);
    spent = budget.Spent();
  }
  if (spent) ReportBudgetSpent(name_);
  return code;
}

void SetScriptInstructionBudget(uint32_t instructions) {
  g_instructionBudget = instructions < kBudgetCheckInterval ? kBudgetCheckInterval : instructions;
}

uint32_t GetScriptInstructionBudget() { return g_instructionBudget; }

int32_t ScriptObject::RegisterLibrary(const luaL_Reg* functions, const char* name) {
  if (state_ == nullptr || functions == nullptr) return 0;
  Registration registration{functions, name};
  const int code = lua_cpcall(state_, &RegisterFunctions, &registration);
  return code == 0 ? 1 : Fail(code);
}

int32_t ScriptObject::LoadFile(const char* path) {
  if (status_ != kScriptReady) return 0;
  const int code = LoadScriptFile(thread_, path);
  if (code != 0) return Fail(code);
  lua_insert(thread_, 1);
  status_ = kScriptLoaded;
  return 1;
}

int32_t ScriptObject::LoadBuffer(const void* data, size_t size, const char* name) {
  if (status_ != kScriptReady) return 0;
  const int code = LoadScriptChunk(thread_, data, size, name != nullptr ? name : "?");
  if (code != 0) return Fail(code);
  lua_insert(thread_, 1);
  status_ = kScriptLoaded;
  return 1;
}

int32_t ScriptObject::GetStatus() const {
  if (paused_ != 0 && (status_ == kScriptLoaded || status_ == kScriptYielded)) return kScriptPaused;
  return status_;
}

int32_t ScriptObject::GetError() const { return status_ == kScriptError ? error_ : 0; }

void ScriptObject::GetThread(lua_State** thread) const {
  if (thread != nullptr) *thread = thread_;
}

size_t ScriptObject::GetMemoryUsage() const {
  if (state_ == nullptr) return 0;
  const auto kilobytes = static_cast<size_t>(lua_gc(state_, LUA_GCCOUNT, 0));
  return kilobytes * 1024 + static_cast<size_t>(lua_gc(state_, LUA_GCCOUNTB, 0));
}

void ScriptObject::SetName(const char* text) {
  std::memset(name_, 0, sizeof(name_));
  if (text != nullptr) std::strncpy(name_, text, kScriptNameCapacity - 1);
}

void ScriptObject::Reset() {
  CloseState();
  status_ = kScriptFinished;
  paused_ = 0;
}
