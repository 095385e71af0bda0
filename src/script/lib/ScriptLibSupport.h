#pragma once
// What the engine script libraries share: engine objects cross to scripts as light userdata
// (a full userdata hands over the pointer in its payload), numbers are single precision, angles
// are degrees, and every function clears the stack before it pushes its results. A function whose
// object is missing changes nothing and returns zeros or nil.
#include <cstdint>

#include "core/Angles.h"

#include <lauxlib.h>
#include <lua.h>


// The kinds of engine object the libraries hand out. Scripts can pass any pointer back, so every
// object a library made is registered with its kind (and the object it belongs to), and only a
// registered object of the right kind is ever used: anything else reads as missing.
enum class ScriptKind : int32_t {
  kCamera = 1, kLightManager, kLight, kMaterial, kMotion, kTexture, kFile, kModel, kLayout,
  kLayoutNode, kSpriteBatch,
};
constexpr int32_t kScriptObjectCapacity = 1024;
// False when the registry is full (the creator then destroys what it made).
bool ScriptRegister(void* object, ScriptKind kind, void* owner = nullptr);
// Forgets the object and every object it owns.
void ScriptUnregister(void* object);
bool ScriptIsRegistered(const void* object, ScriptKind kind);
// The object a registered object belongs to (a light's manager), or null.
void* ScriptOwnerOf(const void* object);
// Calls visit(object, context) for every registered object of that kind.
void ScriptForEachRegistered(ScriptKind kind, void (*visit)(void* object, void* context),
                             void* context);

// The registered engine object of that kind at the stack index, or null.
void* ScriptObjectArg(lua_State* state, int index, ScriptKind kind);
float ScriptNumber(lua_State* state, int index);
int32_t ScriptInteger(lua_State* state, int index);
// A flag given as a boolean or a number: true, or a non-zero number (0 is false, unlike Lua's own
// truth).
bool ScriptFlag(lua_State* state, int index);
// Clears the stack, then pushes the values; returns their count.
int ScriptReturnNumbers(lua_State* state, const float* values, int count);
int ScriptReturnObject(lua_State* state, void* object);
// Registers the new object and returns it, or destroys it through `destroy` and returns null when
// the registry is full.
int ScriptReturnNew(lua_State* state, void* object, ScriptKind kind, void (*destroy)(void*));
int ScriptReturnNothing(lua_State* state);
// A file read whole through the program's file reader into a heap copy that the caller frees
// with delete[]; null (and size 0) when the read does not finish.
uint8_t* ScriptLoadFile(const char* path, uint32_t* size);

// True when argument 1 names a source for a creator: a path (a string or a number) for the file
// form, a userdata for the buffer form. Without one every creator returns a null object.
bool ScriptHasSource(lua_State* state, bool fromFile);
// How many bytes can be read from the userdata at the stack index: a full userdata's own size,
// or, for a light userdata, what is left of the loaded file of the File library that it points
// into (its buffer or one of its entries); 0 for anything else.
size_t ScriptReadableBytes(lua_State* state, int index);

// The bytes a creator works on: a copy of the file named by argument 1, or a copy of
// (data, size) from arguments 1 and 2, never more than the data holds. The objects made from
// them read them in place.
struct OwnedBytes {
  uint8_t* data = nullptr;
  uint32_t size = 0;

  // False when there is nothing to copy: no source, a file that does not load, a size of 0 or
  // less, or data whose size is not known.
  bool FromArgs(lua_State* state, bool fromFile);
  OwnedBytes() = default;
  OwnedBytes(const OwnedBytes&) = delete;
  OwnedBytes& operator=(const OwnedBytes&) = delete;
  ~OwnedBytes() { delete[] data; }
};

class MaterialLibrary;
class TextureList;
// The material library or texture list of the script object at the stack index, or null.
MaterialLibrary* ScriptMaterialLibrary(lua_State* state, int index);
TextureList* ScriptTextureList(lua_State* state, int index);

// The library tables, each a null-terminated list for luaL_register.
const luaL_Reg* CameraScriptLibrary();
const luaL_Reg* LightScriptLibrary();
const luaL_Reg* MaterialScriptLibrary();
const luaL_Reg* MotionScriptLibrary();
const luaL_Reg* PostEffectScriptLibrary();
const luaL_Reg* TextureScriptLibrary();
const luaL_Reg* PadScriptLibrary();
const luaL_Reg* FileScriptLibrary();
const luaL_Reg* ModelScriptLibrary();
const luaL_Reg* SpriteScriptLibrary();

class ScriptObject;
// Registers the libraries under "Camera", "Light", "Material", "Motion", "Model",
// "PostEffect", "Sprite", "Texture", "Pad" and "File"; the number registered.
int32_t RegisterEngineScriptLibraries(ScriptObject& script);
