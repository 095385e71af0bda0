#pragma once
// The stage's script libraries and the conventions they share: numbers are single floats,
// integers truncate toward zero, flags follow Lua truth (0 is true), angles are degrees, names
// compare without regard to case, every function clears the stack before it pushes its results,
// and stage objects cross to scripts as checked handles.
#include <cstdint>

#include <lauxlib.h>
#include <lua.h>

class ScriptHost;
class StageManager;
class StageObject;

constexpr float kStageDegrees = 0.01745329f;

// Opens base (with coroutine), string, table and math in every stage task (no package, io, os
// or debug), removes the functions that load code from files or strings, replaces math.random
// with the stage's battle-seeded generator, and registers the stage libraries ("Setup",
// "Object", "Reaction", "Light", "Coli", "Force", "Sound", "Util", "Effect").
void QueueStageScriptLibraries(ScriptHost& host);

const luaL_Reg* StageSetupLibrary();
const luaL_Reg* StageObjectLibrary();
const luaL_Reg* StageReactionLibrary();
const luaL_Reg* StageLightLibrary();
const luaL_Reg* StageColiLibrary();
const luaL_Reg* StageForceLibrary();
const luaL_Reg* StageSoundLibrary();
const luaL_Reg* StageUtilLibrary();
const luaL_Reg* StageEffectLibrary();

// Argument readers (1-based stack positions; a missing argument reads as 0, false or null).
float StageArgNumber(lua_State* state, int index);
int32_t StageArgInteger(lua_State* state, int index);
int32_t StageArgFlag(lua_State* state, int index);
const char* StageArgString(lua_State* state, int index);
// The object of a handle argument of the running stage, or null.
StageObject* StageArgObject(lua_State* state, int index);
// A kind given by number (or a string that reads as one: 0..count-1, anything else 0) or by
// one of the names (without regard to case; names[i] is kind i, an unknown name gives 0).
int32_t StageArgChoice(lua_State* state, int index, const char* const* names, int32_t nameCount, int32_t count);
// A pack entry by number or by name: index or -1.
int32_t StageArgEntry(lua_State* state, int index);
int StageReturnNothing(lua_State* state);
int StageReturnNumbers(lua_State* state, const float* values, int count);
int StageReturnObject(lua_State* state, StageObject* object);
