// "Force": stage scripts create force fields (wind, blasts, vortices), choose their shape,
// falloff, groups, strength and fluctuation, and release them. A handle that names no force of
// the running stage (the pool was full, or the force is gone) makes every setter do nothing.
#include <strings.h>

#include "battle/stage/StageForcePool.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageScriptLibraries.h"

namespace {

// Returns null unless argument `index` exists, is a light userdata and the current stage's pool
// accepts it through FromHandle. So a null handle, a handle of a dropped force, or an address
// outside this pool's records all make the calling setter skip its write.
StageForce* ForceArg(lua_State* state, int index) {
  if (index > lua_gettop(state) || !lua_islightuserdata(state, index)) return nullptr;
  StageManager* stage = CurrentStage();
  StageForcePool* pool = stage != nullptr ? stage->GetForces() : nullptr;
  return pool != nullptr ? pool->FromHandle(lua_touserdata(state, index)) : nullptr;
}

int Create(lua_State* state) {
  StageManager* stage = CurrentStage();
  StageForce* force = stage != nullptr ? stage->CreateForce() : nullptr;
  // Clearing the stack first makes the handle the only value returned, whatever arguments the
  // script passed.
  lua_settop(state, 0);
  // A full pool still answers with a handle, one that holds no force.
  lua_pushlightuserdata(state, force);
  return 1;
}

int Release(lua_State* state) {
  // Release only sets the flag. Evaluate answers zero for a released force from now on, and the
  // pool unlinks the record and reuses it in its next Update.
  if (StageForce* force = ForceArg(state, 1)) force->flags |= kForceReleased;
  return StageReturnNothing(state);
}

int SetType(lua_State* state) {
  static const char* const kNames[] = {"DIRECTIONAL", "SPHERICAL"};
  // The choice is read before the handle is checked, so argument errors surface even for an empty
  // handle.
  const int32_t type = StageArgChoice(state, 2, kNames, 2, 4);
  if (StageForce* force = ForceArg(state, 1)) force->type = type;
  return StageReturnNothing(state);
}

int SetMagnitude(lua_State* state) {
  if (StageForce* force = ForceArg(state, 1)) force->magnitude = StageArgNumber(state, 2);
  return StageReturnNothing(state);
}

int SetGroup(lua_State* state) {
  static const struct {
    const char* name;
    uint32_t bit;
  } kGroups[] = {{"CHARA", kForceGroupChara}, {"VFX", kForceGroupVfx}, {"STAGE", kForceGroupStage}};
  // The mask is rebuilt from scratch: names are matched case-insensitively and unknown names add
  // nothing. For example ("vfx", "Chara") gives 0x3, and a call with no names leaves the force in
  // no group, so it affects nothing.
  uint32_t mask = 0;
  for (int i = 2; i <= lua_gettop(state); ++i) {
    const char* name = StageArgString(state, i);
    for (const auto& g : kGroups) {
      if (name != nullptr && strcasecmp(name, g.name) == 0) mask |= g.bit;
    }
  }
  if (StageForce* force = ForceArg(state, 1)) force->groupMask = mask;
  return StageReturnNothing(state);
}

int SetAttn(lua_State* state) {
  static const char* const kNames[] = {"NONE", "LINEAR", "QUADRATIC", "CLQ"};
  const int32_t kind = StageArgChoice(state, 2, kNames, 4, 4);
  const float p1 = StageArgNumber(state, 3);
  const float p2 = StageArgNumber(state, 4);
  const float p3 = StageArgNumber(state, 5);
  // The three numbers are read before the handle check. A NONE choice only switches the kind and
  // keeps the old attenuationValues.
  StageForce* force = ForceArg(state, 1);
  if (force == nullptr) return StageReturnNothing(state);
  force->attenuation = kind;
  if (kind == kForceAttnLinear || kind == kForceAttnQuadratic) {
    force->attenuationValues[0] = p1;
    force->attenuationValues[1] = p2;
  } else if (kind == kForceAttnClq) {
    // Quadratic, linear, constant; a constant of 0 would divide by the distance terms alone.
    force->attenuationValues[0] = p3;
    force->attenuationValues[1] = p2;
    force->attenuationValues[2] = p1 == 0 ? 1.0f : p1;
  }
  return StageReturnNothing(state);
}

int SetDirection(lua_State* state) {
  const Vec4 v{StageArgNumber(state, 2), StageArgNumber(state, 3), StageArgNumber(state, 4), 0};
  // The direction is stored normalized with w = 0, while SetPosition stores w = 1 as a point.
  if (StageForce* force = ForceArg(state, 1)) Vec4Normalize(force->direction, v);
  return StageReturnNothing(state);
}

int SetPosition(lua_State* state) {
  const Vec4 v{StageArgNumber(state, 2), StageArgNumber(state, 3), StageArgNumber(state, 4), 1};
  if (StageForce* force = ForceArg(state, 1)) force->position = v;
  return StageReturnNothing(state);
}

int SetFluctuation(lua_State* state) {
  if (StageForce* force = ForceArg(state, 1)) force->fluctuation = StageArgNumber(state, 2);
  return StageReturnNothing(state);
}

const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"Release", Release},
    {"SetType", SetType},
    {"SetMagnitude", SetMagnitude},
    {"SetGroup", SetGroup},
    {"SetAttn", SetAttn},
    {"SetDirection", SetDirection},
    {"SetPosition", SetPosition},
    {"SetFluctuation", SetFluctuation},
    {nullptr, nullptr},
};

}  // namespace

// Returns the table ending in a null entry, the form luaL_Reg registration expects.
const luaL_Reg* StageForceLibrary() { return kFunctions; }
