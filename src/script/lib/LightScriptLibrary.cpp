// "Light": light managers and their lights, and the renderer's hemisphere and rim colours.
#include "graphics/model/Motion.h"
#include "graphics/render/Renderer.h"
#include "graphics/view/LightManager.h"
#include "graphics/view/LightSource.h"
#include "script/lib/ScriptLibSupport.h"

namespace {

// Reads argument 1 as a light; ScriptObjectArg returns null unless the pointer is registered as
// kLight, so a released or wrong-kind object reads as null. The setters and getters below rely on
// that null.
LightSource* LightArg(lua_State* state) {
  return static_cast<LightSource*>(ScriptObjectArg(state, 1, ScriptKind::kLight));
}
LightManager* ManagerArg(lua_State* state) {
  return static_cast<LightManager*>(ScriptObjectArg(state, 1, ScriptKind::kLightManager));
}

// ScriptReturnNew runs this on a manager it could not register, so a full registry frees the new
// manager at once.
void Destroy(void* manager) { static_cast<LightManager*>(manager)->Delete(); }

int Create(lua_State* state) {
  // If the registry is full, the script gets a null light userdata rather than nil.
  return ScriptReturnNew(state, new LightManager, ScriptKind::kLightManager, Destroy);
}

int Release(lua_State* state) {
  if (LightManager* manager = ManagerArg(state)) {
    // Unregistering before Delete means no later ScriptObjectArg lookup can hand the freed manager
    // or its lights back to a script.
    ScriptUnregister(manager);  // its lights too
    manager->Delete();
  }
  return ScriptReturnNothing(state);
}

int Add(lua_State* state) {
  LightManager* manager = ManagerArg(state);
  // AllocLight may give null, and then the script receives nil below.
  LightSource* light = manager != nullptr ? manager->AllocLight() : nullptr;
  // The manager is recorded as the light's owner. That lets Release drop the manager's lights in
  // one ScriptUnregister and lets Remove check ownership. A light that cannot be registered goes
  // straight back to its manager.
  if (light != nullptr && !ScriptRegister(light, ScriptKind::kLight, manager)) {
    manager->FreeLight(light);
    light = nullptr;
  }
  if (light == nullptr) {
    // Unlike Create, a failure here returns nil, not a null light userdata.
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  return ScriptReturnObject(state, light);
}

// Only a light of that manager is freed and forgotten; a light of another manager stays usable.
int Remove(lua_State* state) {
  LightManager* manager = ManagerArg(state);
  // The light is argument 2, so it is read directly rather than through LightArg.
  auto* light = static_cast<LightSource*>(ScriptObjectArg(state, 2, ScriptKind::kLight));
  if (manager != nullptr && light != nullptr && ScriptOwnerOf(light) == manager) {
    // The light is unregistered before it is freed, so its pointer is never looked up after
    // FreeLight.
    ScriptUnregister(light);
    manager->FreeLight(light);
  }
  return ScriptReturnNothing(state);
}

int GetType(lua_State* state) {
  LightSource* light = LightArg(state);
  // The type goes back as a float through ScriptReturnNumbers, and a missing light reads as type
  // 0.
  const float type = light != nullptr ? static_cast<float>(light->type) : 0.0f;
  return ScriptReturnNumbers(state, &type, 1);
}

// Always fills four values, zeros when v is null, then pushes only the first count. For
// GetPosition, count 3 returns x, y, z and drops w.
int ReturnVec(lua_State* state, const Vec4* v, int count) {
  const float values[4] = {v != nullptr ? v->x : 0, v != nullptr ? v->y : 0, v != nullptr ? v->z : 0,
                           v != nullptr ? v->w : 0};
  return ScriptReturnNumbers(state, values, count);
}
int GetPosition(lua_State* state) {
  LightSource* l = LightArg(state);
  return ReturnVec(state, l != nullptr ? &l->position : nullptr, 3);
}
int GetDirection(lua_State* state) {
  LightSource* l = LightArg(state);
  return ReturnVec(state, l != nullptr ? &l->direction : nullptr, 3);
}
int GetDiffuse(lua_State* state) {
  LightSource* l = LightArg(state);
  return ReturnVec(state, l != nullptr ? &l->color0 : nullptr, 4);
}
int GetSpecular(lua_State* state) {
  LightSource* l = LightArg(state);
  return ReturnVec(state, l != nullptr ? &l->color1 : nullptr, 4);
}
int GetAttenuationCLQ(lua_State* state) {
  LightSource* l = LightArg(state);
  const float values[3] = {l != nullptr ? l->c0 : 0, l != nullptr ? l->c1 : 0, l != nullptr ? l->c2 : 0};
  return ScriptReturnNumbers(state, values, 3);
}
// c1 and c2 are the same fields as the second and third values of GetAttenuationCLQ.
// SetAttenuationRange and SetAttenuationCLQ therefore overwrite each other.
int GetAttenuationRange(lua_State* state) {
  LightSource* l = LightArg(state);
  const float values[2] = {l != nullptr ? l->c1 : 0, l != nullptr ? l->c2 : 0};
  return ScriptReturnNumbers(state, values, 2);
}
int GetConeAngle(lua_State* state) {
  LightSource* l = LightArg(state);
  const float values[2] = {l != nullptr ? l->innerCone : 0, l != nullptr ? l->outerCone : 0};
  return ScriptReturnNumbers(state, values, 2);
}

int SetType(lua_State* state) {
  if (LightSource* l = LightArg(state)) {
    const int32_t type = ScriptInteger(state, 2);
    // Types outside 0 to 3 fall back to 0. For example, 5 or -1 stores 0, and a non-number
    // argument gives lua_tointeger's 0.
    l->type = type >= 0 && type <= 3 ? type : 0;
  }
  return ScriptReturnNothing(state);
}
// Position and direction share this code, and both get w set to 1.
int SetPoint(lua_State* state, bool position) {
  if (LightSource* l = LightArg(state)) {
    (position ? l->position : l->direction) =
        Vec4{ScriptNumber(state, 2), ScriptNumber(state, 3), ScriptNumber(state, 4), 1.0f};
  }
  return ScriptReturnNothing(state);
}
int SetPosition(lua_State* state) { return SetPoint(state, true); }
int SetDirection(lua_State* state) { return SetPoint(state, false); }
// Argument 5 is the fourth component. A missing argument reads as 0 through lua_tonumber.
int SetColor(lua_State* state, bool diffuse) {
  if (LightSource* l = LightArg(state)) {
    (diffuse ? l->color0 : l->color1) = Vec4{ScriptNumber(state, 2), ScriptNumber(state, 3),
                                             ScriptNumber(state, 4), ScriptNumber(state, 5)};
  }
  return ScriptReturnNothing(state);
}
int SetDiffuse(lua_State* state) { return SetColor(state, true); }
int SetSpecular(lua_State* state) { return SetColor(state, false); }
int SetConstant(lua_State* state) {
  // Clears only the three low bits, which are the ones SetAttenuationRange (1 or 2) and
  // SetAttenuationCLQ (4) set. Other bits of attenuationMode are kept.
  if (LightSource* l = LightArg(state)) l->attenuationMode &= ~7u;
  return ScriptReturnNothing(state);
}
int SetAttenuationCLQ(lua_State* state) {
  if (LightSource* l = LightArg(state)) {
    l->c0 = ScriptNumber(state, 2);
    l->c1 = ScriptNumber(state, 3);
    l->c2 = ScriptNumber(state, 4);
    // The bit is OR-ed in, so it accumulates with a range bit until SetConstant clears them.
    l->attenuationMode |= 4u;
  }
  return ScriptReturnNothing(state);
}
int SetAttenuationRange(lua_State* state) {
  if (LightSource* l = LightArg(state)) {
    l->c1 = ScriptNumber(state, 2);
    l->c2 = ScriptNumber(state, 3);
    // The fourth argument is optional. SetAttenuationRange(l, 10, 20) sets bit 1, and passing true
    // as the fourth argument sets bit 2 instead.
    const bool flag = lua_gettop(state) >= 4 && ScriptFlag(state, 4);
    l->attenuationMode |= flag ? 2u : 1u;
  }
  return ScriptReturnNothing(state);
}
int SetConeAngle(lua_State* state) {
  if (LightSource* l = LightArg(state)) {
    l->innerCone = ScriptNumber(state, 2);
    l->outerCone = ScriptNumber(state, 3);
  }
  return ScriptReturnNothing(state);
}
int AssignMotion(lua_State* state) {
  // The motion is argument 2 and the light argument 1. Either is null if it is not registered with
  // its kind.
  ApplyLightMotion(static_cast<const Motion*>(ScriptObjectArg(state, 2, ScriptKind::kMotion)),
                   LightArg(state));
  return ScriptReturnNothing(state);
}

// The global colour setters take no object, so their four components start at argument 1.
Vec4 ColorArgs(lua_State* state) {
  return Vec4{ScriptNumber(state, 1), ScriptNumber(state, 2), ScriptNumber(state, 3),
              ScriptNumber(state, 4)};
}
// Index 0, 1 and 2 are upper, middle and lower. Every ambient entry is marked dirty whichever one
// changed.
int SetHemisphere(lua_State* state, int index) {
  GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  params.ambientColor[index] = ColorArgs(state);
  params.ambientDirty = kDirtyAllAmbient;
  return ScriptReturnNothing(state);
}
int SetUpper(lua_State* state) { return SetHemisphere(state, 0); }
int SetMiddle(lua_State* state) { return SetHemisphere(state, 1); }
int SetLower(lua_State* state) { return SetHemisphere(state, 2); }
int SetRimColor(lua_State* state) {
  Renderer::Instance().Core().shaderParams.rimColor = ColorArgs(state);
  return ScriptReturnNothing(state);
}
int SetRimColorParam(lua_State* state) {
  GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  params.rimStart = ScriptNumber(state, 1);
  params.rimEnd = ScriptNumber(state, 2);
  return ScriptReturnNothing(state);
}

// The null pair ends the table as luaL_Reg requires. The strings are the names scripts call, which
// differ from the C names for the hemisphere setters.
const luaL_Reg kFunctions[] = {
    {"Create", Create},
    {"Release", Release},
    {"Add", Add},
    {"Remove", Remove},
    {"GetType", GetType},
    {"GetPosition", GetPosition},
    {"GetDirection", GetDirection},
    {"GetDiffuse", GetDiffuse},
    {"GetSpecular", GetSpecular},
    {"GetAttenuationCLQ", GetAttenuationCLQ},
    {"GetAttenuationRange", GetAttenuationRange},
    {"GetConeAngle", GetConeAngle},
    {"SetType", SetType},
    {"SetPosition", SetPosition},
    {"SetDirection", SetDirection},
    {"SetDiffuse", SetDiffuse},
    {"SetSpecular", SetSpecular},
    {"SetConstant", SetConstant},
    {"SetAttenuationCLQ", SetAttenuationCLQ},
    {"SetAttenuationRange", SetAttenuationRange},
    {"SetConeAngle", SetConeAngle},
    {"AssignMotion", AssignMotion},
    {"SetHemiSphereUpperColor", SetUpper},
    {"SetHemiSphereMiddleColor", SetMiddle},
    {"SetHemiSphereLowerColor", SetLower},
    {"SetRimColor", SetRimColor},
    {"SetRimColorParam", SetRimColorParam},
    {nullptr, nullptr},
};

}  // namespace

// RegisterEngineScriptLibraries installs this table under "Light".
const luaL_Reg* LightScriptLibrary() { return kFunctions; }
