/*
 * Keeps a fixed-size registry of the raw pointers that script libraries hand to Lua as light
 * userdata, with the argument and return helpers those libraries share. An object is usable from a
 * script only while it has an entry. ScriptReturnNew registers new objects, ScriptObjectArg gives
 * a pointer back only if it is registered with the asked kind, and ScriptUnregister runs before an
 * object is freed. Each returning helper clears the Lua stack first, so a library function returns
 * only what it pushes. OwnedBytes copies model data from a path, or from a buffer bounded by what
 * ScriptReadableBytes can show is readable.
 */
#include "script/lib/ScriptLibSupport.h"

#include <cstring>

#include "io/File.h"
#include "io/FileRef.h"
#include "script/ScriptObject.h"

namespace {

// owner lets ScriptUnregister drop an object together with the objects registered under it, as
// lights are under their manager.
struct Registered {
  void* object;
  void* owner;
  ScriptKind kind;
};

// A slot is free when object is null. The array is zero-initialised at namespace scope, so it
// starts empty.
Registered registry[kScriptObjectCapacity];

}  // namespace

// Takes the first free slot without checking for duplicates. It fails on null or when all
// kScriptObjectCapacity slots are taken.
bool ScriptRegister(void* object, ScriptKind kind, void* owner) {
  if (object == nullptr) return false;
  for (Registered& entry : registry) {
    if (entry.object == nullptr) {
      entry = Registered{object, owner, kind};
      return true;
    }
  }
  return false;
}

void ScriptUnregister(void* object) {
  if (object == nullptr) return;
  for (Registered& entry : registry) {
    // Clears entries whose object or owner matches, one level deep. Objects owned by an owned
    // object are not reached.
    if (entry.object == object || entry.owner == object) entry = Registered{nullptr, nullptr, ScriptKind{}};
  }
}

// The kind must match as well, so a light passed where a manager is expected reads as
// unregistered.
bool ScriptIsRegistered(const void* object, ScriptKind kind) {
  if (object == nullptr) return false;
  for (const Registered& entry : registry) {
    if (entry.object == object && entry.kind == kind) return true;
  }
  return false;
}

void* ScriptOwnerOf(const void* object) {
  if (object == nullptr) return nullptr;
  for (const Registered& entry : registry) {
    if (entry.object == object) return entry.owner;
  }
  return nullptr;
}

void ScriptForEachRegistered(ScriptKind kind, void (*visit)(void* object, void* context),
                             void* context) {
  for (const Registered& entry : registry) {
    if (entry.object != nullptr && entry.kind == kind) visit(entry.object, context);
  }
}

// Accepts light userdata, or full userdata whose first bytes hold a pointer and is at least
// pointer-sized. Anything else, or an unregistered pointer, gives null.
void* ScriptObjectArg(lua_State* state, int index, ScriptKind kind) {
  void* object = nullptr;
  if (lua_islightuserdata(state, index)) {
    object = lua_touserdata(state, index);
  } else if (lua_type(state, index) == LUA_TUSERDATA) {
    void* payload = lua_touserdata(state, index);
    if (payload != nullptr && lua_objlen(state, index) >= sizeof object) {
      std::memcpy(&object, payload, sizeof object);
    }
  }
  return ScriptIsRegistered(object, kind) ? object : nullptr;
}

// If registration fails, destroy frees the object and the script receives a null light userdata.
int ScriptReturnNew(lua_State* state, void* object, ScriptKind kind, void (*destroy)(void*)) {
  if (object != nullptr && !ScriptRegister(object, kind)) {
    destroy(object);
    object = nullptr;
  }
  return ScriptReturnObject(state, object);
}

// lua_tonumber gives 0 for values it cannot convert, and the result is narrowed to float.
float ScriptNumber(lua_State* state, int index) {
  return static_cast<float>(lua_tonumber(state, index));
}

int32_t ScriptInteger(lua_State* state, int index) {
  return static_cast<int32_t>(lua_tointeger(state, index));
}

// Booleans count as themselves; any other value is true only if lua_tonumber gives a non-zero
// number. Nil is false and the string "1" is true.
bool ScriptFlag(lua_State* state, int index) {
  if (lua_type(state, index) == LUA_TBOOLEAN) return lua_toboolean(state, index) != 0;
  return lua_tonumber(state, index) != 0;
}

int ScriptReturnNumbers(lua_State* state, const float* values, int count) {
  lua_settop(state, 0);
  for (int i = 0; i < count; ++i) lua_pushnumber(state, values[i]);
  return count;
}

// A null object is pushed as a null light userdata, not nil.
int ScriptReturnObject(lua_State* state, void* object) {
  lua_settop(state, 0);
  lua_pushlightuserdata(state, object);
  return 1;
}

int ScriptReturnNothing(lua_State* state) {
  lua_settop(state, 0);
  return 0;
}

uint8_t* ScriptLoadFile(const char* path, uint32_t* size) {
  *size = 0;
  if (path == nullptr) return nullptr;
  File file;
  // A zero result from LoadSync, or empty data, counts as failure.
  if (file.LoadSync(path, 0) == 0 || file.GetData() == nullptr || file.GetSize() <= 0) {
    file.Close();
    return nullptr;
  }
  const auto bytes = static_cast<uint32_t>(file.GetSize());
  // The bytes are copied so the result outlives the File closed below. The caller owns the array.
  uint8_t* copy = new uint8_t[bytes];
  if (copy != nullptr) {
    std::memcpy(copy, file.GetData(), bytes);
    *size = bytes;
  }
  file.Close();
  return copy;
}

bool ScriptHasSource(lua_State* state, bool fromFile) {
  return fromFile ? lua_tostring(state, 1) != nullptr : lua_touserdata(state, 1) != nullptr;
}

namespace {

struct BufferSearch {
  const uint8_t* pointer;
  size_t readable;
};

// If the searched pointer lies inside this file's data, records the bytes from it to the end. With
// 100 bytes of data and the pointer at offset 40, readable becomes 60.
void MeasureInFile(void* object, void* context) {
  const auto* file = static_cast<const FileRef*>(object);
  auto* search = static_cast<BufferSearch*>(context);
  const auto* start = static_cast<const uint8_t*>(file->GetData());
  if (start == nullptr || file->GetSize() <= 0) return;
  const uint8_t* end = start + file->GetSize();
  if (search->pointer >= start && search->pointer < end) {
    search->readable = static_cast<size_t>(end - search->pointer);
  }
}

}  // namespace

// Full userdata reports its whole block size. Light userdata counts only when it points into a
// registered file's data; otherwise the result is 0.
size_t ScriptReadableBytes(lua_State* state, int index) {
  if (lua_type(state, index) == LUA_TUSERDATA) return lua_objlen(state, index);
  if (!lua_islightuserdata(state, index)) return 0;
  BufferSearch search{static_cast<const uint8_t*>(lua_touserdata(state, index)), 0};
  if (search.pointer != nullptr) ScriptForEachRegistered(ScriptKind::kFile, MeasureInFile, &search);
  return search.readable;
}

bool OwnedBytes::FromArgs(lua_State* state, bool fromFile) {
  if (fromFile) {
    data = ScriptLoadFile(lua_tostring(state, 1), &size);
    return data != nullptr;
  }
  const void* source = lua_touserdata(state, 1);
  const lua_Number wanted = lua_tonumber(state, 2);
  const size_t readable = ScriptReadableBytes(state, 1);
  // The !(wanted > 0) test also rejects a NaN size.
  if (source == nullptr || !(wanted > 0) || readable == 0) return false;
  // Copies the smaller of the asked and readable sizes. If 500 bytes are asked and 60 are
  // readable, 60 bytes are copied.
  const size_t bytes = wanted < static_cast<lua_Number>(readable) ? static_cast<size_t>(wanted) : readable;
  // size is 32-bit, so larger copies are refused.
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  data = new uint8_t[bytes];
  std::memcpy(data, source, bytes);
  size = static_cast<uint32_t>(bytes);
  return true;
}

int32_t RegisterEngineScriptLibraries(ScriptObject& script) {
  const struct {
    const char* name;
    const luaL_Reg* functions;
  } libraries[] = {
      {"Camera", CameraScriptLibrary()},         {"Light", LightScriptLibrary()},
      {"Material", MaterialScriptLibrary()},     {"Motion", MotionScriptLibrary()},
      {"Model", ModelScriptLibrary()},           {"PostEffect", PostEffectScriptLibrary()},
      {"Sprite", SpriteScriptLibrary()},         {"Texture", TextureScriptLibrary()},
      {"Pad", PadScriptLibrary()},               {"File", FileScriptLibrary()},
  };
  int32_t registered = 0;
  for (const auto& library : libraries) {
    // Sums what each RegisterLibrary call returns over the ten tables.
    registered += script.RegisterLibrary(library.functions, library.name);
  }
  return registered;
}
