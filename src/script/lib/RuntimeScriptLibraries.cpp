// "PostEffect", "Pad" and "File": the post-effect parameter block, the two players' pads and the
// program's file slots.
#include <cstring>

#include "core/AsciiText.h"
#include "graphics/post/PostEffectRenderer.h"
#include "input/InputManager.h"
#include "io/EmbContainer.h"
#include "io/FileRef.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// ---- PostEffect: every setter stores its numbers in order into the parameter block ----

PostEffectParams& Params() { return PostEffectRenderer::Instance().params; }

// Reads arguments 1 to count in order. Missing or non-number arguments become 0.
void ReadFloats(lua_State* state, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = ScriptNumber(state, i + 1);
}

// Group 0 is common, 1 chara and 2 vfx, as the three wrappers below pass.
int SetBlur(lua_State* state, int group) {
  float v[4];
  ReadFloats(state, v, 4);
  Params().blurParams[group] = Vec4{v[0], v[1], v[2], v[3]};
  return ScriptReturnNothing(state);
}
int SetBlurCommon(lua_State* state) { return SetBlur(state, 0); }
int SetBlurChara(lua_State* state) { return SetBlur(state, 1); }
int SetBlurVfx(lua_State* state) { return SetBlur(state, 2); }
int SetRadialBlurEnable(lua_State* state) {
  // Stored as 0 or 1; ScriptFlag accepts a boolean or a number.
  Params().radialBlur = ScriptFlag(state, 1) ? 1 : 0;
  return ScriptReturnNothing(state);
}
int SetRadialBlurParam(lua_State* state) {
  // Writes straight into the parameter array, four values.
  ReadFloats(state, Params().radialParams, 4);
  return ScriptReturnNothing(state);
}
int SetGlareCommon(lua_State* state) {
  float v[3];
  ReadFloats(state, v, 3);
  Params().glareScale = v[0];
  Params().glareStep = v[1];
  Params().glareWeight = v[2];
  return ScriptReturnNothing(state);
}
int SetGlareBg(lua_State* state) {
  // Five values here, unlike the three of SetGlareCommon.
  ReadFloats(state, Params().glareBackground, 5);
  return ScriptReturnNothing(state);
}
int SetGlareVfx(lua_State* state) {
  ReadFloats(state, Params().glareVfx, 5);
  return ScriptReturnNothing(state);
}
int SetEdgeType(lua_State* state) {
  // Stored without a range check.
  Params().edgeType = ScriptInteger(state, 1);
  return ScriptReturnNothing(state);
}
int SetEdgeParam(lua_State* state) {
  float v[3];
  ReadFloats(state, v, 3);
  Params().edgeWidth = v[0];
  Params().edgeParam2 = v[1];
  Params().edgeParam3 = v[2];
  return ScriptReturnNothing(state);
}
int SetEdgeColor(lua_State* state) {
  ReadFloats(state, Params().edgeColor, 3);
  return ScriptReturnNothing(state);
}
// Channel 0, 1 or 2. Its three values go to three separate arrays at that channel's index.
int SetColor(lua_State* state, int channel) {
  float v[3];
  ReadFloats(state, v, 3);
  Params().filterLow[channel] = v[0];
  Params().filterHigh[channel] = v[1];
  Params().filterOutLow[channel] = v[2];
  return ScriptReturnNothing(state);
}
int SetColorR(lua_State* state) { return SetColor(state, 0); }
int SetColorG(lua_State* state) { return SetColor(state, 1); }
int SetColorB(lua_State* state) { return SetColor(state, 2); }

const luaL_Reg kPostEffectFunctions[] = {
    {"SetBlurCommon", SetBlurCommon},
    {"SetBlurChara", SetBlurChara},
    {"SetBlurVfx", SetBlurVfx},
    {"SetRadialBlurEnable", SetRadialBlurEnable},
    {"SetRadialBlurParam", SetRadialBlurParam},
    {"SetGlareCommon", SetGlareCommon},
    {"SetGlareBg", SetGlareBg},
    {"SetGlareVfx", SetGlareVfx},
    {"SetEdgeType", SetEdgeType},
    {"SetEdgeParam", SetEdgeParam},
    {"SetEdgeColor", SetEdgeColor},
    {"SetColorR", SetColorR},
    {"SetColorG", SetColorG},
    {"SetColorB", SetColorB},
    {nullptr, nullptr},
};

// ---- Pad ----

using PadWord = uint32_t (InputManager::*)(int) const;

// Argument 1 is a button mask, and without it all bits are tested. Argument 2 picks player 0 or 1,
// and without it both are tested. PadTest(0x10, 1) checks only player 1. A player of 2 or more
// matches no pad, so the result is false.
int PadTest(lua_State* state, PadWord word) {
  const bool hasBit = lua_gettop(state) >= 1 && !lua_isnil(state, 1);
  const uint32_t bit = hasBit ? static_cast<uint32_t>(ScriptInteger(state, 1)) : 0xFFFFFFFFu;
  const bool hasPlayer = lua_gettop(state) >= 2 && !lua_isnil(state, 2);
  const int32_t player = hasPlayer ? ScriptInteger(state, 2) : -1;
  const InputManager& input = InputManager::Instance();
  bool result = false;
  for (int p = 0; p < 2; ++p) {
    if (player >= 0 && player != p) continue;
    // Short-circuits, so once one pad matches the other is not read.
    result = result || ((input.*word)(p) & bit) != 0;
  }
  lua_settop(state, 0);
  lua_pushboolean(state, result ? 1 : 0);
  return 1;
}
int GetDirect(lua_State* state) { return PadTest(state, &InputManager::GetHeld); }
int GetPress(lua_State* state) { return PadTest(state, &InputManager::GetPressed); }
int GetRepeat(lua_State* state) { return PadTest(state, &InputManager::GetRepeat); }
int GetRelease(lua_State* state) { return PadTest(state, &InputManager::GetReleased); }

const luaL_Reg kPadFunctions[] = {
    {"GetDirect", GetDirect},
    {"GetPress", GetPress},
    {"GetRepeat", GetRepeat},
    {"GetRelease", GetRelease},
    {nullptr, nullptr},
};

// ---- File ----

FileRef* FileArg(lua_State* state) {
  return static_cast<FileRef*>(ScriptObjectArg(state, 1, ScriptKind::kFile));
}

int Load(lua_State* state) {
  // Argument 1 is the path and argument 2 the asynchronous flag.
  const char* path = lua_tostring(state, 1);
  const bool asynchronous = ScriptFlag(state, 2);
  if (path == nullptr) return ScriptReturnObject(state, nullptr);
  FileRef* file = new FileRef;
  if (file == nullptr) return ScriptReturnObject(state, nullptr);
  // Fails if Acquire returns a negative result, or if a synchronous load has not finished.
  if (file->Acquire(path, asynchronous ? 0 : 1, 0) < 0 || (!asynchronous && !file->IsLoaded())) {
    delete file;
    // Unlike the earlier failures, which return a null light userdata, this returns nil.
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  // The deleter runs only if the registry is full.
  return ScriptReturnNew(state, file, ScriptKind::kFile,
                         [](void* f) { delete static_cast<FileRef*>(f); });
}
int Unload(lua_State* state) {
  FileRef* file = FileArg(state);
  ScriptUnregister(file);
  delete file;
  return ScriptReturnNothing(state);
}
// Returns the data pointer and its size. The size is -1 when there is no file object or GetFile is
// null, and the pointer may be null.
int GetBuffer(lua_State* state) {
  FileRef* file = FileArg(state);
  lua_settop(state, 0);
  const void* data = file != nullptr ? file->GetData() : nullptr;
  lua_pushlightuserdata(state, const_cast<void*>(data));
  lua_pushnumber(state, file != nullptr && file->GetFile() != nullptr ? file->GetSize() : -1);
  return 2;
}
// Searches the "#EMB" data of a file (given as the file object, which knows the data's size).
int GetBindBuffer(lua_State* state) {
  FileRef* file = FileArg(state);
  const char* name = lua_tostring(state, 2);
  const void* entry = nullptr;
  uint32_t size = 0;
  if (file != nullptr && name != nullptr && file->GetData() != nullptr && file->GetSize() > 0) {
    const EmbContainer pack(file->GetData(), static_cast<uint32_t>(file->GetSize()));
    // There is no break, so with duplicate names the last match wins. Names are compared ignoring
    // ASCII case.
    for (uint32_t i = 0; pack.IsValid() && i < pack.Count(); ++i) {
      const char* item = pack.ItemName(static_cast<int32_t>(i));
      if (item != nullptr && AsciiEqualNoCase(item, name)) {
        entry = pack.ItemData(static_cast<int32_t>(i));
        size = pack.ItemSize(static_cast<int32_t>(i));
      }
    }
  }
  lua_settop(state, 0);
  // A miss returns nil and 0, so a script can test the first value.
  if (entry == nullptr) {
    lua_pushnil(state);
    lua_pushnumber(state, 0);
  } else {
    lua_pushlightuserdata(state, const_cast<void*>(entry));
    lua_pushnumber(state, size);
  }
  return 2;
}
// Lets a script poll a file that Load started asynchronously.
int IsComplete(lua_State* state) {
  FileRef* file = FileArg(state);
  const bool loaded = file != nullptr && file->IsLoaded();
  lua_settop(state, 0);
  lua_pushboolean(state, loaded ? 1 : 0);
  return 1;
}

const luaL_Reg kFileFunctions[] = {
    {"Load", Load},
    {"Unload", Unload},
    {"GetBuffer", GetBuffer},
    {"GetBindBuffer", GetBindBuffer},
    {"IsComplete", IsComplete},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* PostEffectScriptLibrary() { return kPostEffectFunctions; }
const luaL_Reg* PadScriptLibrary() { return kPadFunctions; }
const luaL_Reg* FileScriptLibrary() { return kFileFunctions; }
