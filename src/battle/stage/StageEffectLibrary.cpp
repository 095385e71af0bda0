// "Effect": stage scripts start particle effects from "#EME" data of the stage pack, place them
// in the world, in stage space or on a node of a stage object, make them loop, follow their node
// or go away when the stage stops, and stop or release them. An effect is named by its id (a
// number); an id that no effect in use carries makes a function do nothing.
#include <strings.h>

#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageScriptLibraries.h"
#include "battle/vfx/particle/ParticleFormat.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"
#include "script/ScriptArguments.h"

namespace {

StageEffectPool* Pool() {
  StageManager* stage = CurrentStage();
  return stage != nullptr ? stage->GetEffects() : nullptr;
}

StageEffect* EffectArg(lua_State* state, int index) {
  StageEffectPool* pool = Pool();
  if (pool == nullptr || index > lua_gettop(state) || !ScriptIsNumber(&state, index)) return nullptr;
  return pool->Find(StageArgInteger(state, index));
}

// A pack entry by number or by name; a missing entry gives no block.
StagePackBlock BlockArg(lua_State* state, int index) {
  StagePackBlock block;
  StageManager* stage = CurrentStage();
  if (stage == nullptr || index > lua_gettop(state)) return block;
  block.data = stage->PackEntry(StageArgEntry(state, index), &block.size);
  if (block.data == nullptr) block.size = 0;
  return block;
}

// An on/off argument: a boolean by its truth, anything else as an integer other than 0.
bool SwitchArg(lua_State* state, int index) {
  if (index <= lua_gettop(state) && lua_isboolean(state, index)) return lua_toboolean(state, index) != 0;
  return StageArgInteger(state, index) != 0;
}

int Create(lua_State* state) {
  if (lua_gettop(state) < 2) {
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  StagePackBlock particles = BlockArg(state, 2);
  // Particle data is outside input: a block that does not check out reads as absent.
  if (particles.data != nullptr && CheckParticleData(particles.data, particles.size) != kOk) particles = StagePackBlock{};
  const StagePackBlock materials = BlockArg(state, 3);
  const StagePackBlock textures = BlockArg(state, 4);
  StageEffectPool* pool = Pool();
  StageEffect* effect = pool != nullptr ? pool->Create(particles, materials, textures) : nullptr;
  lua_settop(state, 0);
  // A full pool gives nothing rather than an effect that is not there.
  if (effect == nullptr) {
    lua_pushnil(state);
    return 1;
  }
  lua_pushnumber(state, static_cast<lua_Number>(effect->id));
  return 1;
}

int Release(lua_State* state) {
  if (StageEffect* effect = EffectArg(state, 1)) effect->ReleaseResources();
  return StageReturnNothing(state);
}

int Kill(lua_State* state) {
  if (StageEffect* effect = EffectArg(state, 1)) effect->Kill();
  return StageReturnNothing(state);
}

int SetBaseType(lua_State* state) {
  StageEffect* effect = EffectArg(state, 1);
  if (effect != nullptr) {
    if (ScriptIsNumber(&state, 2)) {
      effect->baseType = StageArgInteger(state, 2);
    } else {
      const char* name = StageArgString(state, 2);
      effect->baseType = name != nullptr && strcasecmp(name, "WORLD") == 0 ? 0 : 1;
    }
  }
  return StageReturnNothing(state);
}

Vec4 VectorArg(lua_State* state, int index, float w) {
  return Vec4{StageArgNumber(state, index), StageArgNumber(state, index + 1), StageArgNumber(state, index + 2), w};
}

int SetTranslate(lua_State* state) {
  if (StageEffect* effect = EffectArg(state, 1)) effect->translate = VectorArg(state, 2, 1.0f);
  return StageReturnNothing(state);
}

// Radians, as given.
int SetRotate(lua_State* state) {
  if (StageEffect* effect = EffectArg(state, 1)) effect->rotation = VectorArg(state, 2, 0.0f);
  return StageReturnNothing(state);
}

int SetFlag(lua_State* state, uint32_t bit) {
  if (StageEffect* effect = EffectArg(state, 1)) {
    effect->flags = SwitchArg(state, 2) ? (effect->flags | bit) : (effect->flags & ~bit);
  }
  return StageReturnNothing(state);
}

int Loop(lua_State* state) { return SetFlag(state, kStageEffectLoop); }
int MoveAll(lua_State* state) { return SetFlag(state, kStageEffectMoveAll); }
int SetTmp(lua_State* state) { return SetFlag(state, kStageEffectTemporary); }

// A node of the object's model by number or by name, as the Object library reads it; a node
// that gives -1 holds at node 0.
int32_t NodeArg(lua_State* state, int index, StageObject* object) {
  int32_t node = -1;
  if (ScriptIsNumber(&state, index)) {
    node = StageArgInteger(state, index);
  } else {
    const char* name = StageArgString(state, index);
    ModelInstance* model = object != nullptr ? object->GetModel() : nullptr;
    if (model != nullptr && name != nullptr) node = SkeletonFindNode(model->Model().skeleton, name);
  }
  return node == -1 ? 0 : node;
}

int Hold(lua_State* state) {
  StageEffect* effect = EffectArg(state, 1);
  if (effect != nullptr) {
    StageObject* object = StageArgObject(state, 2);
    effect->holdObject = object;
    effect->holdNode = NodeArg(state, 3, object);
  }
  return StageReturnNothing(state);
}

// The material set stays in the cache until the stage unloads.
int CreatePoolMaterial(lua_State* state) {
  const StagePackBlock block = BlockArg(state, 1);
  StageEffectPool* pool = Pool();
  if (pool != nullptr && block.data != nullptr) pool->Materials().Acquire(block.data, block.size);
  return StageReturnNothing(state);
}

const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"Release", Release},
    {"Kill", Kill},
    {"SetBaseType", SetBaseType},
    {"SetTranslate", SetTranslate},
    {"SetRotate", SetRotate},
    {"Loop", Loop},
    {"MoveAll", MoveAll},
    {"SetTmp", SetTmp},
    {"Hold", Hold},
    {"CreatePoolMaterial", CreatePoolMaterial},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageEffectLibrary() { return kFunctions; }
