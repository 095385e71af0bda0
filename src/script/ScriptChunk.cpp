#include "script/ScriptChunk.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstdio>
#include <cstring>

#include "io/File.h"

namespace {

struct MemoryReader {
  const char* data;
  size_t size;
};

// Hands the whole block over in one piece, then reports the end.
const char* ReadMemory(lua_State* /*state*/, void* userData, size_t* size) {
  auto* reader = static_cast<MemoryReader*>(userData);
  *size = reader->size;
  reader->size = 0;
  return *size != 0 ? reader->data : nullptr;
}

bool IsPrecompiled(const char* data, size_t size) {
  return size != 0 && data[0] == LUA_SIGNATURE[0];
}

}  // namespace

int32_t LoadScriptChunk(lua_State* state, const void* data, size_t size, const char* name) {
  MemoryReader reader{static_cast<const char*>(data), data != nullptr ? size : 0};
  if (IsPrecompiled(reader.data, reader.size)) return LUA_ERRSYNTAX;
  return lua_load(state, &ReadMemory, &reader, name);
}

int32_t LoadScriptFile(lua_State* state, const char* path) {
  if (path == nullptr) return LUA_ERRFILE;
  File file;
  if (file.LoadSync(path, kFileShareable | kFileBufferHeap | kFilePriorityNormal) != 1) {
    return LUA_ERRFILE;
  }
  const char* data = static_cast<const char*>(file.GetData());
  size_t size = static_cast<size_t>(file.GetSize());
  // A '#' line gives way to the newline that ends it, so line numbers stay those of the file;
  // a precompiled chunk right after it is seen (and refused) as one.
  if (size != 0 && data[0] == '#') {
    const void* newline = std::memchr(data, '\n', size);
    size_t skipped = newline != nullptr ? static_cast<const char*>(newline) - data : size;
    if (size - skipped > 1 && data[skipped + 1] == LUA_SIGNATURE[0]) ++skipped;
    data += skipped;
    size -= skipped;
  }
  char name[kFilePathCapacity + 1];
  std::snprintf(name, sizeof(name), "@%s", path);
  return LoadScriptChunk(state, data, size, name);
}
