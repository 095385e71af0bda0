#pragma once
// Compiling script code into a Lua state: from a memory block, or from a data file read whole
// through the game's file reader (so game paths resolve as everywhere else). On success 0 is
// returned and the compiled function pushed; on failure Lua's status code (LUA_ERRSYNTAX,
// LUA_ERRMEM, LUA_ERRFILE) is returned and at most an error message pushed.
//
// Lua 5.1 does not check precompiled chunks well enough to load them from untrusted data, so
// every load refuses them: a chunk whose first byte is Lua's signature byte gives LUA_ERRSYNTAX
// with nothing pushed. Script code is source text.
#include <cstddef>
#include <cstdint>

struct lua_State;

// Null data loads as an empty chunk.
int32_t LoadScriptChunk(lua_State* state, const void* data, size_t size, const char* name);
// The chunk is named "@" and the path. A first line starting with '#' is skipped, as the
// stand-alone interpreter does. A missing or unreadable file (or a null path) is LUA_ERRFILE.
int32_t LoadScriptFile(lua_State* state, const char* path);
