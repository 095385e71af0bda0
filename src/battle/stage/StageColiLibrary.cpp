// "Coli": stage scripts put collision volumes on stage objects, the stage base or the world,
// shape them, choose what they react to (body states of the characters, attack boxes), read the
// frame's hit and arm the volume again. A handle that names no volume of the running stage makes
// setters do nothing and getters answer their defaults.
#include <strings.h>

#include "battle/chara/CollisionBox.h"
#include "battle/stage/StageColiPool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageObject.h"
#include "battle/stage/StageScriptLibraries.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Skeleton.h"
#include "script/ScriptArguments.h"

namespace {

// The handle is accepted only when the argument exists, is a light userdata, a stage with a
// collision pool is running and that pool's FromHandle maps it to a volume in use; in every other
// case the caller gets null and does nothing or answers a default.
StageColiVolume* VolumeArg(lua_State* state, int index) {
  if (index > lua_gettop(state) || !lua_islightuserdata(state, index)) return nullptr;
  StageManager* stage = CurrentStage();
  StageColiPool* pool = stage != nullptr ? stage->GetColi() : nullptr;
  return pool != nullptr ? pool->FromHandle(lua_touserdata(state, index)) : nullptr;
}

// An on/off argument: a boolean by its truth, anything else as an integer other than 0.
bool SwitchArg(lua_State* state, int index) {
  if (index <= lua_gettop(state) && lua_isboolean(state, index)) return lua_toboolean(state, index) != 0;
  return StageArgInteger(state, index) != 0;
}

// A number is taken as the node index as it stands. The names WORLD and STAGE, in any letter case,
// give the two special nodes. Any other name is looked up in the skeleton of the object's model,
// and an unknown name, no object or no model gives node 0 rather than an error.
int32_t NodeArg(lua_State* state, int index, StageObject* object) {
  if (ScriptIsNumber(&state, index)) return StageArgInteger(state, index);
  const char* name = StageArgString(state, index);
  if (name != nullptr && strcasecmp(name, "WORLD") == 0) return kColiNodeWorld;
  if (name != nullptr && strcasecmp(name, "STAGE") == 0) return kColiNodeStage;
  ModelInstance* model = object != nullptr ? object->GetModel() : nullptr;
  const int32_t node = model != nullptr ? SkeletonFindNode(model->Model().skeleton, name) : -1;
  return node >= 0 ? node : 0;
}

int Create(lua_State* state) {
  StageObject* object = StageArgObject(state, 1);
  int32_t node = NodeArg(state, 2, object);
  // A volume without an object keeps only the stage node; any other node, a skeleton index
  // included, becomes the world. For example, a nil object with "STAGE" stays on the stage, and a
  // nil object with 5 goes to the world.
  if (object == nullptr && node != kColiNodeStage) node = kColiNodeWorld;
  StageManager* stage = CurrentStage();
  StageColiPool* pool = stage != nullptr ? stage->GetColi() : nullptr;
  StageColiVolume* volume = pool != nullptr ? pool->Create(object) : nullptr;
  // The stack is emptied so that the single pushed value is the only result.
  lua_settop(state, 0);
  // A full pool gives nothing rather than a volume that is not there.
  if (volume == nullptr) {
    lua_pushnil(state);
    return 1;
  }
  // The pool's Create writes the world node into the box data, so the chosen node has to be set
  // after it.
  volume->Data()->node = node;
  // Scripts hold the volume's own address, and every later call checks it again through
  // FromHandle.
  lua_pushlightuserdata(state, volume);
  return 1;
}

int Remove(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  // The volume is returned to the pool that FromHandle found it in.
  if (volume != nullptr) volume->pool->Remove(volume);
  return StageReturnNothing(state);
}

int SetPoint(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  if (volume != nullptr) {
    // Four points of three numbers each are read from arguments 2 to 13, with point i starting at
    // 2 + 3i. Point 2, for example, takes arguments 8, 9 and 10. Each w is set to 1.
    for (int i = 0; i < 4; ++i) {
      const int at = 2 + i * 3;
      volume->points[i] = Vec4{StageArgNumber(state, at), StageArgNumber(state, at + 1), StageArgNumber(state, at + 2), 1};
    }
  }
  return StageReturnNothing(state);
}

int SetPosition(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  if (volume != nullptr) volume->offset = Vec4{StageArgNumber(state, 2), StageArgNumber(state, 3), StageArgNumber(state, 4), 1};
  return StageReturnNothing(state);
}

int SetRadius(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  if (volume != nullptr) volume->Data()->radius = StageArgNumber(state, 2);
  return StageReturnNothing(state);
}

int SetSuspend(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  if (volume != nullptr) volume->box->SetSuspended(SwitchArg(state, 2) ? 1 : 0);
  return StageReturnNothing(state);
}

int GetSuspend(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  // The answer is the number 1 or 0, not a boolean; a bad handle reads as 0.
  const float value = volume != nullptr && volume->box->IsSuspended() ? 1.0f : 0.0f;
  return StageReturnNumbers(state, &value, 1);
}

int IsHit(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  const float value = volume != nullptr ? static_cast<float>(volume->hitFlag) : 0.0f;
  return StageReturnNumbers(state, &value, 1);
}

int GetDirection(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  float values[3] = {0, 0, 0};
  if (volume != nullptr) {
    values[0] = volume->hitDirection.x;
    values[1] = volume->hitDirection.y;
    values[2] = volume->hitDirection.z;
  }
  return StageReturnNumbers(state, values, 3);
}

int GetType(lua_State* state) {
  StageColiVolume* volume = VolumeArg(state, 1);
  // A bad handle answers -1 rather than 0.
  const float value = volume != nullptr ? static_cast<float>(volume->hitType) : -1.0f;
  return StageReturnNumbers(state, &value, 1);
}

int SetFlagBits(lua_State* state, uint32_t bits) {
  StageColiVolume* volume = VolumeArg(state, 1);
  if (volume != nullptr) {
    StageColiBoxData* data = volume->Data();
    // Only the given bits are set or cleared, and every other flag bit keeps its value.
    data->flags = SwitchArg(state, 2) ? (data->flags | bits) : (data->flags & ~bits);
  }
  return StageReturnNothing(state);
}

int SetFlagBodyNormal(lua_State* state) { return SetFlagBits(state, kColiBodyNormal); }
int SetFlagBodyGuard(lua_State* state) { return SetFlagBits(state, kColiBodyGuard); }
int SetFlagBodyBlow(lua_State* state) { return SetFlagBits(state, kColiBodyBlow); }
int SetFlagBodyBound(lua_State* state) { return SetFlagBits(state, kColiBodyBound); }
int SetFlagBodyDamage(lua_State* state) { return SetFlagBits(state, kColiBodyDamage); }
int SetFlagBodyDown(lua_State* state) { return SetFlagBits(state, kColiBodyDown); }
int SetFlagBodyAll(lua_State* state) { return SetFlagBits(state, kColiBodyAll); }
int SetFlagAttack(lua_State* state) { return SetFlagBits(state, kColiAttack); }

// The list ends with the null pair that luaL_Reg arrays need.
const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"Remove", Remove},
    {"SetPoint", SetPoint},
    {"SetPosition", SetPosition},
    {"SetRadius", SetRadius},
    {"SetSuspend", SetSuspend},
    {"GetSuspend", GetSuspend},
    {"IsHit", IsHit},
    {"GetDirection", GetDirection},
    {"GetType", GetType},
    {"SetFlagBodyNormal", SetFlagBodyNormal},
    {"SetFlagBodyGuard", SetFlagBodyGuard},
    {"SetFlagBodyBlow", SetFlagBodyBlow},
    {"SetFlagBodyBound", SetFlagBodyBound},
    {"SetFlagBodyDamage", SetFlagBodyDamage},
    {"SetFlagBodyDown", SetFlagBodyDown},
    {"SetFlagBodyAll", SetFlagBodyAll},
    {"SetFlagAttack", SetFlagAttack},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageColiLibrary() { return kFunctions; }
