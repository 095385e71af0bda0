// "Light": stage scripts take the stage's main light, create further battle lights or find them
// by name, place and turn them (in stage space by default), colour them, choose type, falloff
// and cone, bind a light animation of the stage pack and choose when a light removes itself.
// A handle that names no light of the battle's light module makes setters do nothing and
// getters answer zeros.
#include <strings.h>

#include <cmath>

#include "battle/BattleLightManager.h"
#include "battle/BattleSystem.h"
#include "battle/modules/BattleLight.h"
#include "battle/stage/StageManager.h"
#include "battle/stage/StageScriptLibraries.h"
#include "core/Mat44.h"
#include "graphics/view/LightSource.h"
#include "script/ScriptArguments.h"

namespace {

// The number of degrees in one radian (180 / pi).
constexpr float kToDegrees = 57.29578f;

BattleLightManager* LightModule() {
  return static_cast<BattleLightManager*>(BattleSystem::Instance().GetModule(kModuleLights));
}

// A handle counts only while the light module still lists it, so a handle to a light that was
// removed gives null and the caller skips its work.
BattleLight* LightArg(lua_State* state, int index) {
  if (index > lua_gettop(state) || !lua_islightuserdata(state, index)) return nullptr;
  auto* light = static_cast<BattleLight*>(lua_touserdata(state, index));
  BattleLightManager* module = LightModule();
  return light != nullptr && module != nullptr && module->HasLight(light) ? light : nullptr;
}

// The LightSource record behind a valid battle light; it is null whenever LightArg is.
LightSource* RecordArg(lua_State* state, int index) {
  BattleLight* light = LightArg(state, index);
  return light != nullptr ? light->GetRecord() : nullptr;
}

// Reads three numbers starting at argument `first` and adds the given w: 1 for points, 0 for
// directions and offsets.
Vec4 VectorArg(lua_State* state, int first, float w) {
  return Vec4{StageArgNumber(state, first), StageArgNumber(state, first + 1), StageArgNumber(state, first + 2), w};
}

// A null light is pushed as a light userdata holding null rather than nil; LightArg rejects it
// later.
int ReturnHandle(lua_State* state, BattleLight* light) {
  lua_settop(state, 0);
  lua_pushlightuserdata(state, light);
  return 1;
}

// A null vector returns zeros. count picks how many of x, y, z, w go back, so 3 for positions and
// 4 for colours.
int ReturnVector(lua_State* state, const Vec4* v, int count) {
  const float values[4] = {v != nullptr ? v->x : 0, v != nullptr ? v->y : 0, v != nullptr ? v->z : 0,
                           v != nullptr ? v->w : 0};
  return StageReturnNumbers(state, values, count);
}

// Clamps colour channels at zero; values above 1 pass unchanged.
float NonNegative(float v) { return v < 0 ? 0 : v; }

int GetMainLight(lua_State* state) {
  StageManager* stage = CurrentStage();
  // Without a stage the script gets nil instead of a handle.
  if (stage == nullptr) {
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  return ReturnHandle(state, stage->GetMainBattleLight());
}

int Create(lua_State* state) {
  const char* name = StageArgString(state, 1);
  BattleLightManager* module = LightModule();
  // The name is optional. When the module cannot create a light the script gets nil.
  BattleLight* light = module != nullptr ? module->CreateLight(kLightPlacedByTransform) : nullptr;
  if (light == nullptr) {
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  if (name != nullptr) light->SetName(name);
  return ReturnHandle(state, light);
}

int SetType(lua_State* state) {
  const int32_t type = StageArgInteger(state, 2);
  // Types outside 0..3 fall back to 0; for example 7 stores 0.
  if (LightSource* record = RecordArg(state, 1)) record->type = type >= 0 && type <= 3 ? type : 0;
  return StageReturnNothing(state);
}

int SetBaseType(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetKind(StageArgInteger(state, 2));
  return StageReturnNothing(state);
}

int SetResetType(lua_State* state) {
  const int32_t type = StageArgInteger(state, 2);
  BattleLight* light = LightArg(state, 1);
  // Unlike SetType, an out-of-range reset type leaves the owner as it was. CreateMainLight uses 0
  // for the main light.
  if (light != nullptr && type >= 0 && type <= 2) light->SetOwner(type);
  return StageReturnNothing(state);
}

int SetReflectScr(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetReflectScreen(StageArgInteger(state, 2));
  return StageReturnNothing(state);
}

int SetPos(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetPosition(VectorArg(state, 2, 1));
  return StageReturnNothing(state);
}

int SetDir(lua_State* state) {
  Vec4 direction;
  // Normalized before the handle check, with w = 0 so it stays a direction.
  Vec4Normalize(direction, VectorArg(state, 2, 0));
  if (BattleLight* light = LightArg(state, 1)) light->SetDirection(direction);
  return StageReturnNothing(state);
}

int SetTrans(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetTranslation(VectorArg(state, 2, 0));
  return StageReturnNothing(state);
}

int SetRotate(lua_State* state) {
  const Vec4 r = VectorArg(state, 2, 0);
  // Each script angle is scaled by kStageDegrees before SetRotation; SetSpotAngle scales its cone
  // angles the same way.
  if (BattleLight* light = LightArg(state, 1)) light->SetRotation(r.x * kStageDegrees, r.y * kStageDegrees, r.z * kStageDegrees);
  return StageReturnNothing(state);
}

Vec4 ColorArg(lua_State* state) {
  // Arguments 2 to 5 give r, g, b, a. For example (-0.2, 1, 0.5, 1) becomes (0, 1, 0.5, 1).
  return Vec4{NonNegative(StageArgNumber(state, 2)), NonNegative(StageArgNumber(state, 3)),
              NonNegative(StageArgNumber(state, 4)), NonNegative(StageArgNumber(state, 5))};
}

int SetDiffuse(lua_State* state) {
  if (LightSource* record = RecordArg(state, 1)) record->color0 = ColorArg(state);
  return StageReturnNothing(state);
}

int SetSpecular(lua_State* state) {
  if (LightSource* record = RecordArg(state, 1)) record->color1 = ColorArg(state);
  return StageReturnNothing(state);
}

// Kinds "Constant" (no falloff), "Linear", "Quadratic" (from a start to an end distance) and
// "CLQ" (1 / (constant + linear d + quadratic d^2)) give the record's modes 0, 1, 2 and 4.
int SetAttnParam(lua_State* state) {
  static const char* const kNames[] = {"Constant", "Linear", "Quadratic", "CLQ"};
  static const uint32_t kModes[] = {0, 1, 2, 4};
  // The choice indexes kModes, so "CLQ" (index 3) maps to mode 4. "Constant" writes mode 0 and
  // leaves c0 to c2 untouched.
  const uint32_t mode = kModes[StageArgChoice(state, 2, kNames, 4, 4)];
  const float p1 = StageArgNumber(state, 3);
  const float p2 = StageArgNumber(state, 4);
  const float p3 = StageArgNumber(state, 5);
  LightSource* record = RecordArg(state, 1);
  if (record == nullptr) return StageReturnNothing(state);
  // Only the bits under kLightAttenuationModeMask change; other bits, such as kLightPrimary from
  // SetConstant, survive.
  record->attenuationMode = (record->attenuationMode & ~kLightAttenuationModeMask) | mode;
  if (mode == 1 || mode == 2) {
    record->c1 = p1;
    record->c2 = p2;
  } else if (mode == 4) {
    // For CLQ the three script numbers are stored in reverse order: p3 goes to c0, p2 to c1 and p1
    // to c2.
    record->c0 = p3;
    record->c1 = p2;
    record->c2 = p1;
  }
  return StageReturnNothing(state);
}

int SetSpotAngle(lua_State* state) {
  if (LightSource* record = RecordArg(state, 1)) {
    record->innerCone = StageArgNumber(state, 2) * kStageDegrees;
    record->outerCone = StageArgNumber(state, 3) * kStageDegrees;
  }
  return StageReturnNothing(state);
}

int SetAttr(lua_State* state) {
  // Arguments 2 to 7 each switch one bit when non-zero. For example (1, 0, 0, 0, 1, 0) gives 0x1 |
  // 0x100 = 0x101. The old mask is replaced, not merged.
  static const uint32_t kBits[] = {0x1, 0x2, 0x4, 0x8, 0x100, 0x1000};
  uint32_t mask = 0;
  for (int i = 0; i < 6; ++i) {
    if (StageArgInteger(state, 2 + i) != 0) mask |= kBits[i];
  }
  if (LightSource* record = RecordArg(state, 1)) record->groupMask = mask;
  return StageReturnNothing(state);
}

int SetConstant(lua_State* state) {
  if (LightSource* record = RecordArg(state, 1)) {
    // The flag lives inside attenuationMode next to the mode bits that SetAttnParam writes.
    if (StageArgInteger(state, 2) != 0) record->attenuationMode |= kLightPrimary;
    else record->attenuationMode &= ~kLightPrimary;
  }
  return StageReturnNothing(state);
}

int SetMotionFile(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  if (light == nullptr) return StageReturnNothing(state);
  // Calling with only the handle clears the motion.
  if (lua_gettop(state) < 2) {
    light->SetMotion(nullptr, 0);
    return StageReturnNothing(state);
  }
  StageManager* stage = CurrentStage();
  const int32_t entry = StageArgEntry(state, 2);
  uint32_t size = 0;
  // A missing stage or entry passes null and size 0, which is the same call as clearing the
  // motion.
  const void* data = stage != nullptr ? stage->PackEntry(entry, &size) : nullptr;
  light->SetMotion(data, size);
  return StageReturnNothing(state);
}

int SetMotion(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  if (light != nullptr) {
    // A number selects the animation by index; anything else is taken as its name.
    if (ScriptIsNumber(&state, 2)) light->SelectAnimation(StageArgInteger(state, 2));
    else light->SelectAnimationByName(StageArgString(state, 2));
  }
  return StageReturnNothing(state);
}

int SetMotionSpeed(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetSpeed(StageArgNumber(state, 2));
  return StageReturnNothing(state);
}

int SetMotionFrame(lua_State* state) {
  if (BattleLight* light = LightArg(state, 1)) light->SetTime(StageArgNumber(state, 2));
  return StageReturnNothing(state);
}

int SetLoop(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  if (light != nullptr) {
    // Accepts a boolean, or an integer where non-zero means on.
    const bool on = lua_gettop(state) >= 2 && lua_isboolean(state, 2) ? lua_toboolean(state, 2) != 0
                                                                      : StageArgInteger(state, 2) != 0;
    light->SetLoop(on ? 1 : 0);
  }
  return StageReturnNothing(state);
}

int SetReleaseType(lua_State* state) {
  const int32_t type = StageArgInteger(state, 2);
  const int32_t time = StageArgInteger(state, 3);
  // Release types outside 0..4 become 0. The time is read as an integer and passed on as a float.
  if (BattleLight* light = LightArg(state, 1)) light->SetMode(type >= 0 && type <= 4 ? type : 0, static_cast<float>(time));
  return StageReturnNothing(state);
}

int GetPos(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  return ReturnVector(state, light != nullptr ? light->Position() : nullptr, 3);
}

int GetDir(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  return ReturnVector(state, light != nullptr ? light->Direction() : nullptr, 3);
}

int GetTrans(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  return ReturnVector(state, light != nullptr ? light->Offset() : nullptr, 3);
}

int GetRotate(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  const float* r = light != nullptr ? light->GetRotation() : nullptr;
  // A light without a rotation array reports zeros.
  const Vec4 v = r != nullptr ? Vec4{r[0], r[1], r[2], 0} : Vec4{0, 0, 0, 0};
  return ReturnVector(state, &v, 3);
}

int GetDiffuse(lua_State* state) {
  LightSource* record = RecordArg(state, 1);
  return ReturnVector(state, record != nullptr ? &record->color0 : nullptr, 4);
}

int GetSpecular(lua_State* state) {
  LightSource* record = RecordArg(state, 1);
  return ReturnVector(state, record != nullptr ? &record->color1 : nullptr, 4);
}

// The degrees of an angle whose cosine is c (c held to -1..1 against rounding).
float AcosDegrees(float c) { return std::acos(c < -1 ? -1 : (c > 1 ? 1 : c)) * kToDegrees; }

// The light's turned direction as two angles: about x from straight down in the y-z plane, and
// about z from straight down in the x-y plane.
int GetDirToRot(lua_State* state) {
  BattleLight* light = LightArg(state, 1);
  float values[2] = {0, 0};
  if (light != nullptr) {
    const float* r = light->GetRotation();
    Mat44 rotation;
    // The light's own rotation is applied to its direction with w = 0, so any translation in the
    // matrix does not move it.
    Mat44RotationXYZ(rotation, r[0], r[1], r[2]);
    Vec4 d = *light->Direction();
    d.w = 0;
    Vec4Transform(d, d, rotation);
    Vec4 n, m;
    // The direction is projected onto the y-z and x-y planes. For example, d = (0.6, -0.8, 0)
    // gives n = (0, -1, 0), so the first angle is 0. It gives m = (0.6, -0.8, 0), so the second
    // angle is acos(0.8), about 36.87, kept positive because m.x > 0.
    Vec4Normalize(n, Vec4{0, d.y, d.z, 0});
    Vec4Normalize(m, Vec4{d.x, d.y, 0, 0});
    values[0] = AcosDegrees(-n.y);
    // acos alone cannot tell the sides apart, so the sign comes from which side of straight down
    // the projection falls.
    if (n.z > 0) values[0] = -values[0];
    values[1] = AcosDegrees(-m.y);
    if (m.x < 0) values[1] = -values[1];
  }
  return StageReturnNumbers(state, values, 2);
}

int Search(lua_State* state) {
  BattleLightManager* module = LightModule();
  // Only a string first argument is searched; anything else, or a missing light module, returns
  // nil.
  if (lua_gettop(state) < 1 || lua_type(state, 1) != LUA_TSTRING || module == nullptr) {
    lua_settop(state, 0);
    lua_pushnil(state);
    return 1;
  }
  return ReturnHandle(state, module->FindLight(lua_tostring(state, 1)));
}

const luaL_Reg kFunctions[] = {
    {"GetMainLight", GetMainLight},
    {"Create", Create},
    {"SetType", SetType},
    {"SetBaseType", SetBaseType},
    {"SetResetType", SetResetType},
    {"SetReflectScr", SetReflectScr},
    {"SetPos", SetPos},
    {"SetDir", SetDir},
    {"SetTrans", SetTrans},
    {"SetRotate", SetRotate},
    {"SetDiffuse", SetDiffuse},
    {"SetSpecular", SetSpecular},
    {"SetAttnParam", SetAttnParam},
    {"SetSpotAngle", SetSpotAngle},
    {"SetAttr", SetAttr},
    {"SetConstant", SetConstant},
    {"SetMotionFile", SetMotionFile},
    {"SetMotion", SetMotion},
    {"SetMotionSpeed", SetMotionSpeed},
    {"SetMotionFrame", SetMotionFrame},
    {"SetLoop", SetLoop},
    {"SetReleaseType", SetReleaseType},
    {"GetPos", GetPos},
    {"GetDir", GetDir},
    {"GetTrans", GetTrans},
    {"GetRotate", GetRotate},
    {"GetDiffuse", GetDiffuse},
    {"GetSpecular", GetSpecular},
    {"GetDirToRot", GetDirToRot},
    {"Search", Search},
    {nullptr, nullptr},
};

}  // namespace

// The function table, ending in a null entry, for registering the "Light" library.
const luaL_Reg* StageLightLibrary() { return kFunctions; }
