// The material-group binders: one per "VsP" or "PsP" parameter group a program reads. Each keeps
// up to four values of its group (set from material records, scripts and effects) and records
// them, in several groups combined with the lights, as one register before every draw.
#include <cstring>
#include <new>

#include "core/Vec4.h"
#include "graphics/material/MaterialFormat.h"
#include "graphics/material/MaterialParams.h"
#include "graphics/material/ShaderParamBinder.h"
#include "graphics/material/ShaderParamBinderPool.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/render/RenderCommandWriter.h"
#include "graphics/render/RenderCore.h"
#include "platform/system/HostFile.h"

namespace {

// How a family turns its values into the recorded register.
enum class Rule {
  kDiffuse,       // light colour 0 [k]: k = 0 times the material colour, else its intensity
  kSpecular,      // the same with light colour 1 [k]
  kAmbientUni,    // values times ambient colour 1 weighted by its w
  kAmbientTerms,  // values times each of the three ambient terms, three registers
  kSubsurface,    // values times light colour 0 [0] without its intensity, alpha as set
  kTexScroll,     // animated override vector 4 + k, else (U, V, 0, 0)
  kMatColor,      // animated override vector k, else the values
  kPlain,         // the four values
  kFlags,         // four integers as booleans
  kBrush,         // blended toward the brush override vector while the override is on
};

struct Family {
  int32_t firstId;    // the first parameter id of member 0
  int32_t idCount;    // parameters of the group
  int32_t idStride;   // ids between members of a numbered family
  int32_t groupId;    // -1 when the group has no group id
  int32_t groupStride;
  float initial[4];
  uint32_t reg;       // register of member 0
  uint32_t regStride; // registers between members
  Rule rule;
};

const Family kDiffuse = {kParamMatDifR, 4, 0, 82, 0, {1, 1, 1, 1}, 65, 3, Rule::kDiffuse};
const Family kSpecular = {kParamMatSpcR, 3, 0, 83, 0, {1, 1, 1, 1}, 66, 3, Rule::kSpecular};
const Family kAmbientUni = {kParamMatAmbR, 4, 0, 84, 0, {1, 1, 1, 1}, 59, 0, Rule::kAmbientUni};
const Family kAmbient = {kParamMatAmbR, 4, 0, 84, 0, {1, 1, 1, 1}, 61, 0, Rule::kAmbientTerms};
const Family kSpc = {kParamSpcCoeff, 2, 0, -1, 0, {1, 8, 0, 0}, 77, 0, Rule::kPlain};
const Family kRimVs = {kParamSpcCoeff, 2, 0, -1, 0, {1, 8, 0, 0}, 78, 0, Rule::kPlain};
const Family kRimPs = {kParamRimCoeff, 2, 0, -1, 0, {0, 8, 0, 0}, 78, 0, Rule::kPlain};
const Family kSss = {kParamSssR, 4, 0, 85, 0, {1, 0.5f, 0.5f, 0.5f}, 79, 0, Rule::kSubsurface};
const Family kTexScrl = {kParamTexScrl0U, 2, 2, -1, 0, {0, 0, 0, 0}, 80, 1, Rule::kTexScroll};
const Family kMatCol = {kParamMatCol0R, 4, 4, 86, 1, {1, 1, 1, 1}, 84, 1, Rule::kMatColor};
const Family kMatScale = {kParamMatScale0X, 4, 4, 90, 1, {1, 1, 1, 1}, 88, 1, Rule::kPlain};
const Family kMatOffset = {kParamMatOffset0X, 4, 4, 92, 1, {0, 0, 0, 0}, 90, 1, Rule::kPlain};
const Family kVsFlag = {kParamVsFlag0, 4, 0, 96, 0, {0, 0, 0, 0}, 8, 0, Rule::kFlags};
const Family kReflect = {kParamReflectCoeff, 3, 0, -1, 0, {1, 0, 1, 0}, 97, 0, Rule::kPlain};
const Family kFade = {kParamFadeInit, 2, 0, -1, 0, {0, 0, 0, 0}, 92, 0, Rule::kPlain};
const Family kIncd = {kParamIncidencePower, 3, 0, -1, 0, {8, 1, 8, 0}, 93, 0, Rule::kPlain};
const Family kGrad = {kParamGradientInit, 2, 0, -1, 0, {0, 0, 0, 0}, 94, 0, Rule::kPlain};
const Family kGlareCol = {kParamGlareColR, 4, 0, 94, 0, {1, 1, 1, 1}, 96, 0, Rule::kPlain};
const Family kBrush = {kParamBrushA, 4, 0, 95, 0, {6, 3, 6, 3}, 98, 0, Rule::kBrush};

struct Member {
  const Family* family;
  int32_t index;
};

// The "VsP" table by bit; the "PsP" table is the same without VsFlag and with its own Rim.
const Member kVsMembers[32] = {
    {&kDiffuse, 0},  {&kDiffuse, 1},  {&kDiffuse, 2},   {&kDiffuse, 3},  {&kSpecular, 0},
    {&kSpecular, 1}, {&kSpecular, 2}, {&kSpecular, 3},  {&kAmbientUni, 0}, {&kAmbient, 0},
    {&kSpc, 0},      {&kRimVs, 0},    {&kSss, 0},       {&kTexScrl, 0},  {&kTexScrl, 1},
    {&kTexScrl, 2},  {&kTexScrl, 3},  {&kMatCol, 0},    {&kMatCol, 1},   {&kMatCol, 2},
    {&kMatCol, 3},   {&kMatScale, 0}, {&kMatScale, 1},  {&kMatOffset, 0}, {&kMatOffset, 1},
    {&kVsFlag, 0},   {&kReflect, 0},  {&kFade, 0},      {&kIncd, 0},     {&kGrad, 0},
    {&kGlareCol, 0}, {&kBrush, 0},
};
const Member kPsMembers[31] = {
    {&kDiffuse, 0},  {&kDiffuse, 1},  {&kDiffuse, 2},   {&kDiffuse, 3},  {&kSpecular, 0},
    {&kSpecular, 1}, {&kSpecular, 2}, {&kSpecular, 3},  {&kAmbientUni, 0}, {&kAmbient, 0},
    {&kSpc, 0},      {&kRimPs, 0},    {&kSss, 0},       {&kTexScrl, 0},  {&kTexScrl, 1},
    {&kTexScrl, 2},  {&kTexScrl, 3},  {&kMatCol, 0},    {&kMatCol, 1},   {&kMatCol, 2},
    {&kMatCol, 3},   {&kMatScale, 0}, {&kMatScale, 1},  {&kMatOffset, 0}, {&kMatOffset, 1},
    {&kReflect, 0},  {&kFade, 0},     {&kIncd, 0},      {&kGrad, 0},     {&kGlareCol, 0},
    {&kBrush, 0},
};

Vec4 V(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }

class MaterialParamBinder final : public ShaderParamBinder {
 public:
  MaterialParamBinder(const Family& family, int32_t index, bool pixel)
      : family_(family), index_(index), pixel_(pixel) {
    for (int32_t i = 0; i < 4; ++i) Store(i, family.initial[i]);
  }

  int32_t Get(int32_t id, float* out, int32_t count) const override {
    const int32_t single = SingleIndex(id);
    if (single >= 0) {
      out[0] = Value(single);
      return 1;
    }
    if (!IsGroup(id)) return 0;
    for (int32_t i = 0; i < Clamp4(count); ++i) out[i] = Value(i);
    return 1;
  }

  int32_t Set(int32_t id, const float* values, int32_t count) override {
    const int32_t single = SingleIndex(id);
    if (single >= 0) {
      Store(single, values[0]);
      return 1;
    }
    if (!IsGroup(id)) return 0;
    for (int32_t i = 0; i < Clamp4(count); ++i) Store(i, values[i]);
    return 1;
  }

  int32_t Write(int file, uint64_t* offset) const override {
    int32_t written = 0;
    for (int32_t i = 0; i < family_.idCount; ++i) {
      MaterialParamRecord record = {};
      const char* name = MaterialParam(FirstId() + i).name;
      std::memcpy(record.name, name, std::strlen(name));  // every table name is shorter than 32
      record.valueType = family_.rule == Rule::kFlags ? kParamValueInt : kParamValueFloat;
      record.paramClass = kParamClassShader;
      if (family_.rule == Rule::kFlags) std::memcpy(record.value, &flags_[i], 4);
      else std::memcpy(record.value, &values_[i], 4);
      if (platform::WriteHostFileAt(file, &record, sizeof record, *offset) != sizeof record) break;
      *offset += sizeof record;
      ++written;
    }
    return written;
  }

  void Apply(RenderCore& core) override {
    GlobalShaderParams& p = core.shaderParams;
    const uint32_t reg = family_.reg + family_.regStride * static_cast<uint32_t>(index_);
    const Vec4 v = V(values_[0], values_[1], values_[2], values_[3]);
    switch (family_.rule) {
      case Rule::kDiffuse:
        Record(p, reg, index_ == 0 ? LightColorTimesMaterial(p.lightColor0[0], v)
                                   : LightColorTimesIntensity(p.lightColor0[index_]));
        break;
      case Rule::kSpecular:
        Record(p, reg, index_ == 0 ? LightColorTimesMaterial(p.lightColor1[0], v)
                                   : LightColorTimesIntensity(p.lightColor1[index_]));
        break;
      case Rule::kAmbientUni: {
        const Vec4& a = p.ambientColor[1];
        Record(p, reg, V(v.x * a.x * a.w, v.y * a.y * a.w, v.z * a.z * a.w, 1));
        break;
      }
      case Rule::kAmbientTerms: {
        const Vec4 terms[3] = {p.GetAmbientTerm0(), p.GetAmbientTerm1(), p.GetAmbientTerm2()};
        for (uint32_t i = 0; i < 3; ++i) {
          Record(p, reg + i, V(v.x * terms[i].x, v.y * terms[i].y, v.z * terms[i].z, 1));
        }
        break;
      }
      case Rule::kSubsurface: {
        const Vec4& l = p.lightColor0[0];
        Record(p, reg, V(v.x * l.x, v.y * l.y, v.z * l.z, v.w));
        break;
      }
      case Rule::kTexScroll:
        Record(p, reg, (core.animationChannel >> (16 + index_) & 1) != 0
                           ? p.materialOverride[4 + index_]
                           : V(v.x, v.y, 0, 0));
        break;
      case Rule::kMatColor:
        Record(p, reg, (core.animationChannel >> index_ & 1) != 0 ? p.materialOverride[index_] : v);
        break;
      case Rule::kFlags:
        if (p.writer != nullptr) {
          int32_t bools[4];
          for (int32_t i = 0; i < 4; ++i) bools[i] = flags_[i] != 0 ? 1 : 0;
          p.writer->SetVertexShaderConstantB(reg, bools, 4);
        }
        break;
      case Rule::kBrush:
        if (p.brushOverride != 0) {
          const Vec4& o = p.brushOverrideVector;
          const float t = p.brushBlend;
          Record(p, reg, V(v.x + (o.x - v.x) * t, v.y + (o.y - v.y) * t, v.z + (o.z - v.z) * t,
                           v.w + (o.w - v.w) * t));
        } else {
          Record(p, reg, v);
        }
        break;
      case Rule::kPlain:
        Record(p, reg, v);
        break;
    }
  }

 private:
  int32_t FirstId() const { return family_.firstId + family_.idStride * index_; }
  // The value position of a single parameter id of the group, or -1.
  int32_t SingleIndex(int32_t id) const {
    const int32_t at = id - FirstId();
    return at >= 0 && at < family_.idCount ? at : -1;
  }
  bool IsGroup(int32_t id) const {
    return family_.groupId >= 0 && id == family_.groupId + family_.groupStride * index_;
  }
  static int32_t Clamp4(int32_t count) { return count < 0 ? 0 : (count > 4 ? 4 : count); }
  float Value(int32_t i) const {
    return family_.rule == Rule::kFlags ? static_cast<float>(flags_[i]) : values_[i];
  }
  void Store(int32_t i, float value) {
    if (family_.rule == Rule::kFlags) flags_[i] = static_cast<int32_t>(value);
    else values_[i] = value;
  }
  void Record(GlobalShaderParams& p, uint32_t reg, const Vec4& value) const {
    if (p.writer == nullptr) return;
    if (pixel_) p.writer->SetPixelShaderConstantF(reg, &value.x, 1);
    else p.writer->SetVertexShaderConstantF(reg, &value.x, 1);
  }

  const Family& family_;
  int32_t index_;
  bool pixel_;
  // VsFlag keeps integers, every other family floats.
  union {
    float values_[4];
    int32_t flags_[4];
  };
};

static_assert(sizeof(MaterialParamBinder) <= ShaderParamBinderPool::kSlotBytes);

ShaderParamBinder* CreateMember(const Member& member, bool pixel) {
  uint32_t handle;
  void* slot = TakeBinderSlot(&handle);
  if (slot == nullptr) return nullptr;
  ShaderParamBinder* binder = new (slot) MaterialParamBinder(*member.family, member.index, pixel);
  binder->handle = handle;
  return binder;
}

}  // namespace

Vec4 LightColorTimesIntensity(const Vec4& c) { return V(c.x * c.w, c.y * c.w, c.z * c.w, 1); }

Vec4 LightColorTimesMaterial(const Vec4& c, const Vec4& m) {
  return V(c.x * m.x * c.w, c.y * m.y * c.w, c.z * m.z * c.w, 1);
}

ShaderParamBinder* CreateVsMaterialParamBinder(int32_t bit) {
  if (bit < 0 || bit >= 32) return nullptr;
  return CreateMember(kVsMembers[bit], false);
}

ShaderParamBinder* CreatePsMaterialParamBinder(int32_t bit) {
  if (bit < 0 || bit >= 31) return nullptr;
  return CreateMember(kPsMembers[bit], true);
}
