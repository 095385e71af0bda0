// "Material", "Motion" and "Texture": material libraries, motions and texture lists made from a
// file or from data in memory. Each holder keeps the bytes it was made from, which the object
// reads in place.
#include "core/AsciiText.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/Motion.h"
#include "graphics/resource/TextureList.h"
#include "io/EmbContainer.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// Owns the bytes that the library is bound to, so they live exactly as long as the library.
struct MaterialHolder {
  MaterialLibrary library;
  OwnedBytes bytes;
};

struct MotionHolder {
  Motion motion;  // first: scripts hold the motion's address, which is the holder's
  OwnedBytes bytes;
};

// The list is made separately and owned here, which is why the destructor deletes it.
struct TextureHolder {
  TextureList* list = nullptr;
  OwnedBytes bytes;
  ~TextureHolder() { delete list; }
};

// Gives the script a null object whenever a creator cannot produce one.
int ReturnNull(lua_State* state) { return ScriptReturnObject(state, nullptr); }

// ---- Material ----

// Like the texture creator, it returns its holder also when the data does not load.
int MaterialCreateFrom(lua_State* state, bool fromFile) {
  // Without a source argument nothing is allocated.
  if (!ScriptHasSource(state, fromFile)) return ReturnNull(state);
  MaterialHolder* holder = new MaterialHolder;
  if (holder == nullptr) return ReturnNull(state);
  // The library is bound only when the bytes were read; otherwise the holder comes back with an
  // unbound library.
  if (holder->bytes.FromArgs(state, fromFile)) {
    holder->library.Bind(holder->bytes.data, holder->bytes.size);
  }
  // The holder is passed together with a lambda that deletes it as a MaterialHolder.
  return ScriptReturnNew(state, holder, ScriptKind::kMaterial,
                         [](void* h) { delete static_cast<MaterialHolder*>(h); });
}
int MaterialCreate(lua_State* state) { return MaterialCreateFrom(state, true); }
int MaterialCreateFromBuffer(lua_State* state) { return MaterialCreateFrom(state, false); }
int MaterialRelease(lua_State* state) {
  // Unregistering first removes the object from the script registry before its memory is freed;
  // deleting a null holder does nothing.
  auto* holder = static_cast<MaterialHolder*>(ScriptObjectArg(state, 1, ScriptKind::kMaterial));
  ScriptUnregister(holder);
  delete holder;
  return ScriptReturnNothing(state);
}

const luaL_Reg kMaterialFunctions[] = {
    {"Create", MaterialCreate},
    {"CreateFromBuffer", MaterialCreateFromBuffer},
    {"Release", MaterialRelease},
    {nullptr, nullptr},
};

// ---- Motion ----

// The holder's motion is its first member: the object scripts see is the motion itself.
Motion* MotionArg(lua_State* state) {
  return static_cast<Motion*>(ScriptObjectArg(state, 1, ScriptKind::kMotion));
}

// Unlike the material and texture creators, there is no source check, and any failure frees the
// holder and returns null.
int MotionCreateFrom(lua_State* state, bool fromFile) {
  MotionHolder* holder = new MotionHolder;
  if (holder == nullptr) return ReturnNull(state);
  if (!holder->bytes.FromArgs(state, fromFile) ||
      holder->motion.SetData(holder->bytes.data, holder->bytes.size) != kOk) {
    delete holder;
    return ReturnNull(state);
  }
  // The motion's address is the holder's, so the deleter can cast it back to MotionHolder.
  return ScriptReturnNew(state, &holder->motion, ScriptKind::kMotion,
                         [](void* m) { delete reinterpret_cast<MotionHolder*>(m); });
}
int MotionCreate(lua_State* state) { return MotionCreateFrom(state, true); }
int MotionCreateFromBuffer(lua_State* state) { return MotionCreateFrom(state, false); }
int MotionRelease(lua_State* state) {
  Motion* motion = MotionArg(state);
  ScriptUnregister(motion);
  // Safe to cast only because the motion is the holder's first member.
  delete reinterpret_cast<MotionHolder*>(motion);
  return ScriptReturnNothing(state);
}
int MotionUpdate(lua_State* state) {
  if (Motion* motion = MotionArg(state)) motion->Update();
  return ScriptReturnNothing(state);
}
int MotionSetId(lua_State* state) {
  Motion* motion = MotionArg(state);
  if (motion != nullptr) {
    // A string picks the animation by name, and an unknown name leaves the animation unchanged;
    // any other value is passed on as an index.
    if (lua_type(state, 2) == LUA_TSTRING) {
      const int32_t index = motion->FindAnimation(lua_tostring(state, 2));
      if (index >= 0) motion->SetAnimation(index);
    } else {
      motion->SetAnimation(ScriptInteger(state, 2));
    }
  }
  return ScriptReturnNothing(state);
}
int MotionGetIdCount(lua_State* state) {
  Motion* motion = MotionArg(state);
  // Counts go back to scripts as floats; without a motion the count is 0.
  const float count = motion != nullptr ? static_cast<float>(motion->AnimationCount()) : 0.0f;
  return ScriptReturnNumbers(state, &count, 1);
}
int MotionSetFrame(lua_State* state) {
  if (Motion* motion = MotionArg(state)) motion->SetFrameF(ScriptNumber(state, 2));
  return ScriptReturnNothing(state);
}
int MotionGetFrameCount(lua_State* state) {
  Motion* motion = MotionArg(state);
  const float count = motion != nullptr ? static_cast<float>(motion->FrameCount()) : 0.0f;
  return ScriptReturnNumbers(state, &count, 1);
}
int MotionMirroring(lua_State* state) {
  if (Motion* motion = MotionArg(state)) motion->Mirror();
  return ScriptReturnNothing(state);
}

const luaL_Reg kMotionFunctions[] = {
    {"Create", MotionCreate},
    {"CreateFromBuffer", MotionCreateFromBuffer},
    {"Release", MotionRelease},
    {"Update", MotionUpdate},
    {"SetId", MotionSetId},
    {"GetIdCount", MotionGetIdCount},
    {"SetFrame", MotionSetFrame},
    {"GetFrameCount", MotionGetFrameCount},
    {"Mirroring", MotionMirroring},
    {nullptr, nullptr},
};

// ---- Texture ----

// The holder comes back also when the data does not load (with an empty list).
int TextureCreateFrom(lua_State* state, bool fromFile) {
  if (!ScriptHasSource(state, fromFile)) return ReturnNull(state);
  TextureHolder* holder = new TextureHolder;
  if (holder == nullptr) return ReturnNull(state);
  const bool loaded = holder->bytes.FromArgs(state, fromFile);
  // The list is made even when the bytes failed to load, so the holder always carries a list when
  // creation succeeded.
  holder->list = TextureList::Create();
  if (holder->list != nullptr && loaded) {
    // The flags follow the source arguments: stack index 2 after a file's arguments, 3 after a
    // memory block's.
    const auto flags = static_cast<uint32_t>(ScriptInteger(state, fromFile ? 2 : 3));
    holder->list->LoadPack(holder->bytes.data, holder->bytes.size, flags);
  }
  return ScriptReturnNew(state, holder, ScriptKind::kTexture,
                         [](void* h) { delete static_cast<TextureHolder*>(h); });
}
int TextureCreate(lua_State* state) { return TextureCreateFrom(state, true); }
int TextureCreateFromBuffer(lua_State* state) { return TextureCreateFrom(state, false); }
int TextureRelease(lua_State* state) {
  auto* holder = static_cast<TextureHolder*>(ScriptObjectArg(state, 1, ScriptKind::kTexture));
  ScriptUnregister(holder);
  delete holder;
  return ScriptReturnNothing(state);
}
// Searches the pack's item names in the holder's raw bytes, ignoring ASCII case, and returns the
// zero-based index of the first match or -1. With items "a" and "B", a search for "b" gives 1.
int TextureGetIndex(lua_State* state) {
  const auto* holder =
      static_cast<const TextureHolder*>(ScriptObjectArg(state, 1, ScriptKind::kTexture));
  const char* name = lua_tostring(state, 2);
  float index = -1;
  if (holder != nullptr && name != nullptr && holder->bytes.data != nullptr) {
    const EmbContainer pack(holder->bytes.data, holder->bytes.size);
    // An invalid pack ends the loop at once, leaving -1.
    for (uint32_t i = 0; pack.IsValid() && i < pack.Count(); ++i) {
      const char* entry = pack.ItemName(static_cast<int32_t>(i));
      if (entry != nullptr && AsciiEqualNoCase(entry, name)) {
        index = static_cast<float>(i);
        break;
      }
    }
  }
  return ScriptReturnNumbers(state, &index, 1);
}

const luaL_Reg kTextureFunctions[] = {
    {"Create", TextureCreate},
    {"CreateFromBuffer", TextureCreateFromBuffer},
    {"Release", TextureRelease},
    {"GetTextureIndex", TextureGetIndex},
    {nullptr, nullptr},
};

}  // namespace

// Used by other libraries to take a material argument; gives null when the argument is not a
// material.
MaterialLibrary* ScriptMaterialLibrary(lua_State* state, int index) {
  auto* holder = static_cast<MaterialHolder*>(ScriptObjectArg(state, index, ScriptKind::kMaterial));
  return holder != nullptr ? &holder->library : nullptr;
}
// Gives the holder's list, which may itself be null when TextureList::Create failed.
TextureList* ScriptTextureList(lua_State* state, int index) {
  auto* holder = static_cast<TextureHolder*>(ScriptObjectArg(state, index, ScriptKind::kTexture));
  return holder != nullptr ? holder->list : nullptr;
}

// Null-terminated lists for luaL_register.
const luaL_Reg* MaterialScriptLibrary() { return kMaterialFunctions; }
const luaL_Reg* MotionScriptLibrary() { return kMotionFunctions; }
const luaL_Reg* TextureScriptLibrary() { return kTextureFunctions; }
