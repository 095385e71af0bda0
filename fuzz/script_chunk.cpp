// Loads arbitrary bytes as the script of a task and runs the host for a few frames: the chunk
// is compiled, resumed, paused, killed and its host destroyed, and every block of the Lua states
// must be back in their heap at the end. Every thread runs under an instruction budget, so no
// input can loop for ever. Lua's own parser and virtual machine are the dependency's; what is
// checked here is the host's handling of whatever they report.
//
// Input: byte 0 chooses the handling (bit 0 pause for two frames, bit 1 spawn a second task with
// the same code, bit 2 kill by mask half-way, bit 3 shared code runs the input at setup too),
// the rest is the chunk. Precompiled chunks are refused here: Lua 5.1 cannot load them safely
// from untrusted data.
#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Heap.h"
#include "script/ScriptAllocator.h"
#include "script/ScriptChunk.h"
#include "script/ScriptHost.h"

namespace {

constexpr int kHookInterval = 1000;  // instructions between budget checks
constexpr int kBudget = 200;         // budget checks per input
constexpr int kFrames = 8;

int g_checks = 0;

// Once the budget is spent every instruction fails, so that no protected call inside the script
// can catch the failure for long.
void BudgetHook(lua_State* state, lua_Debug*) {
  if (++g_checks <= kBudget) return;
  lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, 1);
  luaL_error(state, "instruction budget spent");
}

void Limit(lua_State* state) { lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kHookInterval); }

// Called by the setup code, so that code run on the state itself has the budget too.
int LimitState(lua_State* state) {
  Limit(state);
  return 0;
}
const luaL_Reg kFuzzLibrary[] = {{"Limit", LimitState}, {nullptr, nullptr}};

// Runs first in every task: the budget on the state, and nothing that reads files or the
// standard streams, or compiles further code, and no finalizers: Lua runs them with hooks off.
const char kSandbox[] =
    "Fuzz.Limit() Fuzz = nil print = nil dofile = nil loadfile = nil load = nil "
    "loadstring = nil newproxy = nil";

Heap& FuzzHeap() {
  static Heap* heap = [] {
    auto* made = new Heap;
    const HeapConfig config{32u << 20, 1u << 16, 0, 0, nullptr};
    if (made->Configure(&config) != kOk) std::abort();
    return made;
  }();
  return *heap;
}

uint32_t SpawnLimited(ScriptHost* host, const char* name, uint32_t mask2) {
  uint32_t handle = 0;
  host->Spawn(&handle, name, 1, mask2);
  if (ScriptObject* script = host->FindScript(handle)) {
    lua_State* thread = nullptr;
    script->GetThread(&thread);
    if (thread != nullptr) Limit(thread);
  }
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Heap& heap = FuzzHeap();
  SetScriptHeap(&heap);
  // The host's own budget of a run, kept as small as the input's whole budget.
  SetScriptInstructionBudget(kHookInterval * kBudget);
  const uint32_t liveBefore = heap.GetLiveCount();
  g_checks = 0;

  const uint8_t flags = data[0];
  const char* code = reinterpret_cast<const char*>(data + 1);
  const size_t codeSize = size - 1;

  ScriptHost* host = ScriptHost::Create();
  if (host == nullptr) std::abort();
  host->SetLibraryMask(kScriptLibBase);
  host->QueueRegisterLibrary(kFuzzLibrary, "Fuzz");
  host->QueueRunBuffer(kSandbox, sizeof(kSandbox) - 1);
  if ((flags & 8) != 0) host->QueueRunBuffer(code, codeSize);

  const uint32_t first = SpawnLimited(host, "first", 1);
  ScriptHost::LoadScript(first, code, codeSize);
  if ((flags & 2) != 0) {
    const uint32_t second = SpawnLimited(host, "second", 2);
    ScriptHost::LoadScript(second, code, codeSize);
  }

  for (int frame = 0; frame < kFrames; ++frame) {
    if ((flags & 1) != 0 && frame == 1) host->PauseByMask(1, 1, kScriptMatchAny);
    if ((flags & 1) != 0 && frame == 3) host->ResumeTask(first);
    if ((flags & 4) != 0 && frame == kFrames / 2) host->KillByMask(1, 2, kScriptMatchAll);
    host->Update();
  }
  ScriptHost::Destroy(host);

  if (ScriptHost::GetLiveHostCount() != 0) std::abort();
  if (heap.GetLiveCount() != liveBefore) std::abort();
  return 0;
}
