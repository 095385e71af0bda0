// "Setup": the stage base transform, hemisphere light colours, the two shadow projections, the
// post-effect parameters a stage chooses (staged while loading, live once started), the lens
// flare, the screen-area separators and further script tasks.
#include <cstring>

#include "battle/stage/StageManager.h"
#include "battle/stage/StagePostEffects.h"
#include "battle/stage/StageScriptLibraries.h"
#include "graphics/post/LensFlare.h"

namespace {

// Clamps colour components from below only; there is no upper limit.
float NonNegative(float v) { return v < 0 ? 0 : v; }

void ReadNumbers(lua_State* state, int first, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = StageArgNumber(state, first + i);
}

// The post-effect setters write the staged copy before the stage starts and the live
// parameters after.
template <typename Write>
int WriteBlocks(lua_State* state, Write write) {
  // Once started, the whole live block set is read, changed and written back, so fields the setter
  // does not touch keep their live values. Before the start, only the staged copy is edited.
  StagePostEffects& effects = StagePostEffects::Instance();
  if (effects.started) {
    StagePostEffectBlocks live;
    effects.ReadLive(&live);
    write(live);
    effects.WriteLive(live);
  } else {
    write(effects.staged);
  }
  return StageReturnNothing(state);
}

int SetBaseTrans(lua_State* state) {
  float v[3];
  ReadNumbers(state, 1, v, 3);
  if (StageManager* stage = CurrentStage()) {
    // The translation is stored as a point (w = 1); SetBaseRotate below stores angles with w = 0.
    stage->baseTranslation = Vec4{v[0], v[1], v[2], 1};
    stage->ApplyBaseTransform();
  }
  return StageReturnNothing(state);
}

int SetBaseRotate(lua_State* state) {
  float v[3];
  ReadNumbers(state, 1, v, 3);
  if (StageManager* stage = CurrentStage()) {
    // Degrees become radians, so an argument of 90 becomes about 1.5708.
    stage->baseAngles = Vec4{v[0] * kStageDegrees, v[1] * kStageDegrees, v[2] * kStageDegrees, 0};
    stage->ApplyBaseTransform();
  }
  return StageReturnNothing(state);
}

// The origin lands exactly at (tx, ty, tz): the stored translation is t x R^-1, since the base
// matrix translates first and rotates after.
int SetBaseMatrix(lua_State* state) {
  // Arguments are tx, ty, tz followed by rx, ry, rz in degrees.
  float v[6];
  ReadNumbers(state, 1, v, 6);
  if (StageManager* stage = CurrentStage()) {
    const Vec4 r{v[3] * kStageDegrees, v[4] * kStageDegrees, v[5] * kStageDegrees, 0};
    Mat44 rotation, inverse;
    Mat44RotationXYZ(rotation, r.x, r.y, r.z);
    Mat44Inverse(inverse, rotation);
    Vec4 t;
    Vec4Transform(t, Vec4{v[0], v[1], v[2], 0}, inverse);
    stage->baseAngles = r;
    stage->baseTranslation = Vec4{t.x, t.y, t.z, 1};
    stage->ApplyBaseTransform();
  }
  return StageReturnNothing(state);
}

int SetHemiDir(lua_State* state) { return StageReturnNothing(state); }

int SetHemi(lua_State* state, int which) {
  int32_t set = StageArgInteger(state, 1);
  // Argument 1 picks one of three colour sets, and anything outside 0..2 falls back to set 0.
  // Alpha defaults to 1 only when fewer than five arguments are passed. Example: SetHemiUpper(3,
  // 1, -0.5, 0.2) writes (1, 0, 0.2, 1) to set 0.
  if (set < 0 || set > 2) set = 0;
  const float a = lua_gettop(state) >= 5 ? StageArgNumber(state, 5) : 1.0f;
  const Vec4 color{NonNegative(StageArgNumber(state, 2)), NonNegative(StageArgNumber(state, 3)),
                   NonNegative(StageArgNumber(state, 4)), NonNegative(a)};
  if (StageManager* stage = CurrentStage()) stage->hemisphere[set][which] = color;
  return StageReturnNothing(state);
}
int SetHemiUpper(lua_State* state) { return SetHemi(state, 0); }
int SetHemiMiddle(lua_State* state) { return SetHemi(state, 1); }
int SetHemiLower(lua_State* state) { return SetHemi(state, 2); }

// A projection index other than 0 or 1 changes nothing (there are two records).
int SetSmLSPSM(lua_State* state) {
  // Argument 2 is the anchor mode. The eleven numbers start at argument 3: eye offset xyz, target
  // offset xyz, field of view in degrees, near, far, and two warp values.
  const int32_t index = StageArgInteger(state, 1);
  float v[11];
  ReadNumbers(state, 3, v, 11);
  StageManager* stage = CurrentStage();
  if (stage != nullptr && index >= 0 && index <= 1) {
    StageShadowProjection& s = stage->shadows[index];
    s.anchorMode = StageArgInteger(state, 2);
    s.eyeOffset = Vec4{v[0], v[1], v[2], 1};
    s.targetOffset = Vec4{v[3], v[4], v[5], 1};
    s.fov = v[6] * kStageDegrees;
    s.nearZ = v[7];
    s.farZ = v[8];
    s.warp1 = v[9];
    s.warp2 = v[10];
  }
  return StageReturnNothing(state);
}

int SetSmBlur(lua_State* state) {
  const int32_t index = StageArgInteger(state, 1);
  StageManager* stage = CurrentStage();
  if (stage != nullptr && index >= 0 && index <= 1) {
    stage->shadows[index].blur1 = StageArgNumber(state, 2);
    stage->shadows[index].blur2 = StageArgNumber(state, 3);
  }
  return StageReturnNothing(state);
}

int SetLayerShadow(lua_State* state) {
  float v[12];
  ReadNumbers(state, 1, v, 12);
  // Twelve arguments are copied raw into the layer-shadow block.
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { std::memcpy(b.layerShadow, v, sizeof v); });
}

int SetFlatShadowColor(lua_State* state) {
  float v[3];
  ReadNumbers(state, 1, v, 3);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { b.flatShadowColor = Vec4{v[0], v[1], v[2], 1}; });
}

// Starts from the live blur block in either mode, so its kept words are the live ones.
int SetBlur(lua_State* state) {
  float v[8];
  ReadNumbers(state, 1, v, 8);
  StagePostEffects& effects = StagePostEffects::Instance();
  StagePostEffectBlocks live;
  effects.ReadLive(&live);
  float blur[kStageBlurWords];
  std::memcpy(blur, live.blur, sizeof blur);
  // The first four arguments fill blur words 1–4 and are copied again into 5–8, and arguments 5–8
  // go to words 9–12. Word 0 and any words after 12 keep their live values.
  std::memcpy(blur + 1, v, 4 * sizeof(float));
  std::memcpy(blur + 5, v, 4 * sizeof(float));
  blur[9] = v[4];
  blur[10] = v[5];
  blur[11] = v[6];
  blur[12] = v[7];
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { std::memcpy(b.blur, blur, sizeof blur); });
}

int SetStgGlare(lua_State* state) {
  float v[8];
  ReadNumbers(state, 1, v, 8);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { std::memcpy(b.stageGlare, v, sizeof v); });
}

int SetVfxGlare(lua_State* state) {
  float v[8];
  ReadNumbers(state, 1, v, 8);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { std::memcpy(b.vfxGlare, v, sizeof v); });
}

int SetEdge(lua_State* state) {
  // The type comes first; the nine edge numbers start at argument 2.
  const int32_t type = StageArgInteger(state, 1);
  float v[9];
  ReadNumbers(state, 2, v, 9);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) {
    b.edgeType = type;
    std::memcpy(b.edge, v, sizeof v);
  });
}

int SetColorFilter(lua_State* state) {
  // Two flags (enable and second) come before the nine filter numbers, which start at argument 3.
  const int32_t enable = StageArgFlag(state, 1);
  const int32_t second = StageArgFlag(state, 2);
  float v[9];
  ReadNumbers(state, 3, v, 9);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) {
    b.filterEnable = enable;
    std::memcpy(b.filter, v, sizeof v);
    b.filterSecond = second;
  });
}

int SetLightRim(lua_State* state) {
  float v[6];
  ReadNumbers(state, 1, v, 5);
  // Five numbers are read, and the sixth defaults to 1 only when fewer than six arguments are
  // passed. So SetLightRim(1, 1, 1, 0.5, 2) stores 1 as the last word.
  v[5] = lua_gettop(state) >= 6 ? StageArgNumber(state, 6) : 1.0f;
  if (StageManager* stage = CurrentStage()) std::memcpy(stage->lightRim, v, sizeof v);
  return StageReturnNothing(state);
}

int SetFog(lua_State* state) {
  // Arguments after the flag: start, end, then two RGB colours, each stored with w = 1.
  const int32_t enable = StageArgFlag(state, 1);
  float v[8];
  ReadNumbers(state, 2, v, 8);
  if (StageManager* stage = CurrentStage()) {
    stage->fog.enabled = enable;
    stage->fog.start = v[0];
    stage->fog.end = v[1];
    stage->fog.color1 = Vec4{v[2], v[3], v[4], 1};
    stage->fog.color2 = Vec4{v[5], v[6], v[7], 1};
  }
  return StageReturnNothing(state);
}

int SetAmbOcl(lua_State* state) {
  float v[3];
  ReadNumbers(state, 1, v, 3);
  if (StageManager* stage = CurrentStage()) stage->ambientOcclusion = Vec4{v[0], v[1], v[2], 0};
  return StageReturnNothing(state);
}

int SetGradationFilter(lua_State* state) {
  const int32_t enable = StageArgFlag(state, 1);
  const int32_t variant = StageArgFlag(state, 2);
  float v[11];
  ReadNumbers(state, 3, v, 11);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) {
    GradationBlock& g = b.gradation;
    g.enable = enable;
    g.backgroundOnly = variant;
    *GradationWord(g, 4) = v[0];
    *GradationWord(g, 0) = v[1];
    *GradationWord(g, 1) = v[2];
    for (int i = 0; i < 8; ++i) *GradationWord(g, 8 + i) = v[3 + i];
    if (enable) g.rebuild = 1;
  });
}

// The flare has 16 element records; a count beyond them (or a negative one) is cut to 16, so
// a script can never write past the records.
int SetLensFlare(lua_State* state) {
  StageManager* stage = CurrentStage();
  LensFlare* flare = stage != nullptr ? stage->GetLensFlare() : nullptr;
  if (flare == nullptr) return StageReturnNothing(state);
  flare->enabled = StageArgFlag(state, 1);
  // A negative count becomes a huge unsigned value and is therefore cut to the 16 records.
  const uint32_t requested = static_cast<uint32_t>(StageArgInteger(state, 2));
  const int32_t count = requested > LensFlare::kElementCount ? LensFlare::kElementCount : static_cast<int32_t>(requested);
  flare->drawCount = count;
  stage->SetLensFlarePosition(Vec4{StageArgNumber(state, 3), StageArgNumber(state, 4), StageArgNumber(state, 5), 1});
  const uint32_t textures = static_cast<uint32_t>(flare->GetTextureCount());
  for (int32_t i = 0; i < count; ++i) {
    // Each element takes five arguments from position 6 (in use, texture, scale, position, alpha),
    // so element 1 starts at 11. A missing or non-number field reads as 0, and a texture index at
    // or beyond the flare's texture count becomes 0.
    const int base = 6 + 5 * i;
    LensFlareElement& e = flare->elements[i];
    const int32_t inUse = StageArgFlag(state, base);
    const uint32_t texture = lua_isnumber(state, base + 1) ? static_cast<uint32_t>(StageArgInteger(state, base + 1)) : 0;
    e.texture = texture < textures ? static_cast<int32_t>(texture) : 0;
    e.hidden = inUse ? 0 : 1;
    e.scale = lua_isnumber(state, base + 2) ? StageArgNumber(state, base + 2) : 0;
    e.position = lua_isnumber(state, base + 3) ? StageArgNumber(state, base + 3) : 0;
    e.alpha = lua_isnumber(state, base + 4) ? StageArgNumber(state, base + 4) : 0;
  }
  // Placement runs once, after the position and every element have been written.
  stage->PlaceLensFlare();
  return StageReturnNothing(state);
}

int SetDofEnable(lua_State* state) {
  const int32_t on = StageArgFlag(state, 1);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { b.depthOfField = on; });
}

int SetDepthContrastEnable(lua_State* state) {
  const int32_t on = StageArgFlag(state, 1);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { b.depthContrast = on; });
}

int SetSelfShadowColor(lua_State* state) {
  float v[4];
  ReadNumbers(state, 1, v, 4);
  return WriteBlocks(state, [&](StagePostEffectBlocks& b) { b.selfShadowColor = Vec4{v[0], v[1], v[2], v[3]}; });
}

int AddSeparator(lua_State* state) {
  const int32_t id = StageArgInteger(state, 1);
  const float min = StageArgNumber(state, 2);
  const float max = StageArgNumber(state, 3);
  // Id and range are passed to the stage unchecked.
  if (StageManager* stage = CurrentStage()) stage->AddSeparator(id, min, max);
  return StageReturnNothing(state);
}

int CreateScript(lua_State* state) {
  StageManager* stage = CurrentStage();
  if (stage == nullptr) return StageReturnNothing(state);
  const int32_t entry = StageArgEntry(state, 1);
  char name[32] = {};
  // The name is copied out before the stack is cleared and is cut to 31 characters. An entry of
  // -1, from an unknown name, spawns nothing.
  if (const char* text = StageArgString(state, 2)) std::strncpy(name, text, sizeof name - 1);
  lua_settop(state, 0);
  if (entry >= 0) stage->SpawnScript(entry, name);
  return 0;
}

// The null pair ends the list, as luaL_Reg tables require.
const luaL_Reg kFunctions[] = {
    {"SetBaseTrans", SetBaseTrans},
    {"SetBaseRotate", SetBaseRotate},
    {"SetBaseMatrix", SetBaseMatrix},
    {"SetHemiDir", SetHemiDir},
    {"SetHemiUpper", SetHemiUpper},
    {"SetHemiMiddle", SetHemiMiddle},
    {"SetHemiLower", SetHemiLower},
    {"SetSmLSPSM", SetSmLSPSM},
    {"SetSmBlur", SetSmBlur},
    {"SetLayerShadow", SetLayerShadow},
    {"SetFlatShadowColor", SetFlatShadowColor},
    {"SetBlur", SetBlur},
    {"SetStgGlare", SetStgGlare},
    {"SetVfxGlare", SetVfxGlare},
    {"SetEdge", SetEdge},
    {"SetColorFilter", SetColorFilter},
    {"SetLightRim", SetLightRim},
    {"SetFog", SetFog},
    {"SetAmbOcl", SetAmbOcl},
    {"SetGradationFilter", SetGradationFilter},
    {"SetLensFlare", SetLensFlare},
    {"SetDofEnable", SetDofEnable},
    {"SetDepthContrastEnable", SetDepthContrastEnable},
    {"SetSelfShadowColor", SetSelfShadowColor},
    {"AddSeparator", AddSeparator},
    {"CreateScript", CreateScript},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* StageSetupLibrary() { return kFunctions; }
