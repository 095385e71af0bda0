#pragma once
// Reading the arguments of native functions. The holder is any record whose first member is a
// Lua state; inside a native function that is simply the address of its state parameter:
//
//   int SetName(lua_State* state) { const char* name = ScriptGetString(&state, 1); ... }
//
// An index that names no value on the stack (0, or beyond either end) reads as no value.
#include <cstdint>

// The string at the stack index (a number there is turned into its text in place, as
// lua_tostring does); null for any other value, a null holder or a null state.
const char* ScriptGetString(const void* holder, int32_t index);
// 1 for a number or a string that converts to one; 0 otherwise or for a null holder or state.
int32_t ScriptIsNumber(const void* holder, int32_t index);
