/*
 * Holds the shared plumbing behind the stage script libraries. QueueStageScriptLibraries limits
 * the host to four standard libraries, queues a chunk that removes the code-loading functions,
 * then registers the battle-seeded math functions and the nine stage tables, all in queue order.
 * The argument readers return zero values for positions outside the stack. Object handles travel
 * as light userdata and are resolved through the current stage's object manager. The return
 * helpers empty the stack before pushing, so each function returns exactly its results.
 */
#include <strings.h>

#include "battle/stage/StageManager.h"
#include "battle/stage/StageObjectManager.h"
#include "battle/stage/StagePack.h"
#include "battle/stage/StageScriptLibraries.h"
#include "script/ScriptArguments.h"
#include "script/ScriptHost.h"

namespace {

// Stage scripts come from outside data: nothing may load more code from files or strings.
constexpr char kSandbox[] = "dofile = nil loadfile = nil load = nil loadstring = nil";

// math.random drawing from the stage's generator (seeded from the battle at load) instead of
// the C library's, with Lua's argument forms: none [0, 1), (m) 1..m, (m, n) m..n.
int MathRandom(lua_State* state) {
  // The argument count is taken before anything else, because the form (none, m, or m and n) is
  // chosen by how many arguments were passed, not by their values.
  const int count = lua_gettop(state);
  const int32_t a = StageArgInteger(state, 1);
  const int32_t b = StageArgInteger(state, 2);
  StageManager* stage = CurrentStage();
  // With no current stage, the draw comes from a local generator seeded with 0.
  Random fallback(0);
  Random& random = stage != nullptr ? stage->GetScriptRandom() : fallback;
  // A float is drawn for every form, including the integer ones, and the stack is cleared only
  // after both arguments have been read.
  const float r = random.NextFloat();
  lua_settop(state, 0);
  if (count == 0) {
    lua_pushnumber(state, r);
    return 1;
  }
  const int32_t low = count == 1 ? 1 : a;
  const int32_t high = count == 1 ? a : b;
  // An empty range returns its lower bound: random(5, 2) gives 5.
  if (high < low) {
    lua_pushnumber(state, static_cast<lua_Number>(low));
    return 1;
  }
  // The range is scaled by its size. With r = 0.5, random(6) gives 1 + int(0.5 * 6) = 4. The clamp
  // on the next line covers float rounding that lets r * size reach the size when r is close to 1.
  const int32_t value = low + static_cast<int32_t>(r * static_cast<float>(high - low + 1));
  lua_pushnumber(state, static_cast<lua_Number>(value > high ? high : value));
  return 1;
}

int MathRandomSeed(lua_State* state) {
  const int32_t seed = StageArgInteger(state, 1);
  // The seed is reinterpreted as unsigned, so -1 seeds with 0xFFFFFFFF. Without a stage the call
  // changes nothing.
  if (StageManager* stage = CurrentStage()) stage->GetScriptRandom().SetSeed(static_cast<uint32_t>(seed));
  return StageReturnNothing(state);
}

const luaL_Reg kMathFunctions[] = {{"random", MathRandom}, {"randomseed", MathRandomSeed}, {nullptr, nullptr}};

}  // namespace

void QueueStageScriptLibraries(ScriptHost& host) {
  // The library mask is set before anything is queued. The sandbox chunk runs before the stage
  // tables are registered, and the size passed leaves out the terminating zero.
  host.SetLibraryMask(kScriptLibBase | kScriptLibString | kScriptLibTable | kScriptLibMath);
  host.QueueRunBuffer(kSandbox, sizeof kSandbox - 1);
  host.QueueRegisterLibrary(kMathFunctions, "math");
  host.QueueRegisterLibrary(StageSetupLibrary(), "Setup");
  host.QueueRegisterLibrary(StageObjectLibrary(), "Object");
  host.QueueRegisterLibrary(StageReactionLibrary(), "Reaction");
  host.QueueRegisterLibrary(StageLightLibrary(), "Light");
  host.QueueRegisterLibrary(StageColiLibrary(), "Coli");
  host.QueueRegisterLibrary(StageForceLibrary(), "Force");
  host.QueueRegisterLibrary(StageSoundLibrary(), "Sound");
  host.QueueRegisterLibrary(StageUtilLibrary(), "Util");
  host.QueueRegisterLibrary(StageEffectLibrary(), "Effect");
}

// The bound check makes a missing argument read as 0. lua_tonumber also gives 0 for values that
// are not numbers.
float StageArgNumber(lua_State* state, int index) {
  if (index < 1 || index > lua_gettop(state)) return 0;
  return static_cast<float>(lua_tonumber(state, index));
}

int32_t StageArgInteger(lua_State* state, int index) {
  if (index < 1 || index > lua_gettop(state)) return 0;
  return static_cast<int32_t>(lua_tointeger(state, index));
}

// Uses Lua truth: only nil and false give 0, so a script passing the number 0 gets 1.
int32_t StageArgFlag(lua_State* state, int index) {
  if (index < 1 || index > lua_gettop(state)) return 0;
  return lua_toboolean(state, index) ? 1 : 0;
}

const char* StageArgString(lua_State* state, int index) { return ScriptGetString(&state, index); }

// Only light userdata is accepted. The pointer value is cut to 32 bits and looked up in the
// current stage's object manager.
StageObject* StageArgObject(lua_State* state, int index) {
  if (index < 1 || index > lua_gettop(state) || !lua_islightuserdata(state, index)) return nullptr;
  StageManager* stage = CurrentStage();
  if (stage == nullptr || stage->GetObjects() == nullptr) return nullptr;
  const uintptr_t handle = reinterpret_cast<uintptr_t>(lua_touserdata(state, index));
  return stage->GetObjects()->FromHandle(static_cast<uint32_t>(handle));
}

// With count 2 and names {"A", "B"}: the number 3 gives 0, the string "b" gives 1, and an unknown
// name or a non-string gives 0.
int32_t StageArgChoice(lua_State* state, int index, const char* const* names, int32_t nameCount, int32_t count) {
  if (ScriptIsNumber(&state, index)) {
    const int32_t value = StageArgInteger(state, index);
    return value >= 0 && value < count ? value : 0;
  }
  const char* name = StageArgString(state, index);
  for (int32_t i = 0; name != nullptr && i < nameCount; ++i) {
    if (strcasecmp(name, names[i]) == 0) return i;
  }
  return 0;
}

int32_t StageArgEntry(lua_State* state, int index) {
  // Numbers pass through unchecked, negatives included. Names are looked up in the loaded pack,
  // bounded by its recorded size.
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  StageManager* stage = CurrentStage();
  const char* name = StageArgString(state, index);
  if (stage == nullptr || name == nullptr) return -1;
  const StageFiles& files = stage->GetFiles();
  return StageFindPackEntry(files.pack, static_cast<uint32_t>(files.packSize), name);
}

int StageReturnNothing(lua_State* state) {
  lua_settop(state, 0);
  return 0;
}

int StageReturnNumbers(lua_State* state, const float* values, int count) {
  lua_settop(state, 0);
  for (int i = 0; i < count; ++i) lua_pushnumber(state, values[i]);
  return count;
}

// A handle of 0 is treated as no object, so scripts receive nil in that case too.
int StageReturnObject(lua_State* state, StageObject* object) {
  lua_settop(state, 0);
  if (object == nullptr || object->handle == 0) {
    lua_pushnil(state);
  } else {
    lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(object->handle)));
  }
  return 1;
}
