#include "script/ScriptArguments.h"

#include <lua.h>

namespace {

lua_State* HolderState(const void* holder) {
  return holder != nullptr ? *static_cast<lua_State* const*>(holder) : nullptr;
}

// Lua reads outside the stack for an index past its bottom, so such indices are refused here.
// Pseudo-indices (registry, globals, upvalues) are left to Lua.
bool NamesStackValue(lua_State* state, int32_t index) {
  if (index > 0 || index <= LUA_REGISTRYINDEX) return true;
  return index < 0 && -index <= lua_gettop(state);
}

}  // namespace

const char* ScriptGetString(const void* holder, int32_t index) {
  lua_State* state = HolderState(holder);
  if (state == nullptr || !NamesStackValue(state, index)) return nullptr;
  return lua_tostring(state, index);
}

int32_t ScriptIsNumber(const void* holder, int32_t index) {
  lua_State* state = HolderState(holder);
  if (state == nullptr || !NamesStackValue(state, index)) return 0;
  return lua_isnumber(state, index) != 0 ? 1 : 0;
}
