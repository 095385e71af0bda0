// The binders of the matrix ("MtxP") and frame-wide ("GblP") parameters: each computes its value
// from the GlobalShaderParams of the core and records it at its fixed registers.
#include <new>

#include "graphics/material/ShaderParamBinder.h"
#include "graphics/material/ShaderParamBinderPool.h"
#include "graphics/render/GlobalShaderParams.h"
#include "graphics/render/RenderCommandWriter.h"
#include "graphics/render/RenderCore.h"
#include "graphics/shader/ShaderParamNames.h"

namespace {

// Matrix parameter bits.
enum MatrixBit : int32_t {
  // Bit positions in the matrix mask word, consecutive from 0 to 9.
  kWvp = 0, kVp, kWlpPm, kWlpbPm, kWvpPrev, kWit, kWv, kW, kWlpSm, kWlpbSm,
};

// Global parameter bits.
enum GlobalBit : int32_t {
  // The explicit values leave room for the groups: light vectors use VS bits 6-9 and PS bits
  // 10-13, eye position 14 and 15, rim light 16 and 17, and the user flags 18-21.
  kElapsedVs = 0, kElapsedPs, kFadeColor, kSkinningEnable, kAmbOclColor, kProjScale,
  kLightVec0Vs, kLightVec0Ps = 10, kEyePosVs = 14, kEyePosPs, kRimLightVs, kRimLightPs,
  kUserFlag0Vs,
};

// With no writer attached, nothing is recorded; the same holds for PsFloat and VsBool.
void VsFloat(GlobalShaderParams& p, uint32_t reg, const float* data, uint32_t count) {
  if (p.writer != nullptr) p.writer->SetVertexShaderConstantF(reg, data, count);
}

void PsFloat(GlobalShaderParams& p, uint32_t reg, const float* data, uint32_t count) {
  if (p.writer != nullptr) p.writer->SetPixelShaderConstantF(reg, data, count);
}

void VsBool(GlobalShaderParams& p, uint32_t reg, int32_t value) {
  // The value is a local copy so that its address can be passed as a one-element array.
  if (p.writer != nullptr) p.writer->SetVertexShaderConstantB(reg, &value, 1);
}

// Records the transpose of m (four registers, or the first three rows).
void VsTransposed(GlobalShaderParams& p, uint32_t reg, const Mat44& m, uint32_t rows) {
  // The rows of the transposed matrix are m's columns, so rows = 3 records only m's first three
  // columns.
  Mat44 transposed;
  Mat44Transpose(transposed, m);
  VsFloat(p, reg, transposed.m[0], rows);
}

void VsWorldTimes(GlobalShaderParams& p, uint32_t reg, const Mat44& viewProjection,
                  const Mat44* bias) {
  Mat44 product;
  // World is multiplied by view-projection first, then by the bias when one is given.
  Mat44Multiply(product, p.world, viewProjection);
  if (bias != nullptr) Mat44Multiply(product, product, *bias);
  VsTransposed(p, reg, product, 4);
}

void ApplyMatrix(GlobalShaderParams& p, int32_t bit) {
  Mat44 product;
  // Register map: WVP 0-3, VP 4-7, previous WVP 8-11, inverse world 12-15, WlpSm 16-19, WlpbSm
  // 20-23, WlpPm 24-27, WlpbPm 28-31, world-view 32-34 and world 36-38.
  switch (bit) {
    case kWvp:
      // Recorded as the getter returns it, with no transpose, unlike the VP and previous-WVP
      // cases.
      VsFloat(p, 0, p.GetWorldViewProjection().m[0], 4);
      break;
    case kVp:
      Mat44Multiply(product, p.view, p.projection);
      VsTransposed(p, 4, product, 4);
      break;
    case kWlpPm:
      VsWorldTimes(p, 24, p.GetShadowViewProjection0(), nullptr);
      break;
    case kWlpbPm:
      VsWorldTimes(p, 28, p.GetShadowViewProjection0(), &p.shadowTexBias0);
      break;
    case kWvpPrev:
      Mat44Multiply(product, p.previousWorld, p.previousView);
      Mat44Multiply(product, product, p.previousProjection);
      VsTransposed(p, 8, product, 4);
      break;
    case kWit:
      // The inverse is recorded without a transpose, while most other cases transpose before
      // recording.
      Mat44Inverse(product, p.world);
      VsFloat(p, 12, product.m[0], 4);
      break;
    case kWv:
      // The getter already gives the transposed matrix, so its first three rows are recorded
      // directly.
      product = p.GetWorldViewTransposed();
      VsFloat(p, 32, product.m[0], 3);
      break;
    case kW:
      VsTransposed(p, 36, p.world, 3);
      break;
    case kWlpSm:
      VsWorldTimes(p, 16, p.GetShadowViewProjection1(), nullptr);
      break;
    case kWlpbSm:
      VsWorldTimes(p, 20, p.GetShadowViewProjection1(), &p.shadowTexBias1);
      break;
    default:
      break;
  }
}

}  // namespace

// Light direction k in object space, pointing toward the light: the direction through the
// inverse of the world's rotation part, normalised and negated (all four components).
Vec4 ComputeLightVector(const GlobalShaderParams& p, int32_t k) {
  Mat44 rotation = p.world;
  // Clearing the translation row leaves only the upper 3x3 part to be inverted.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
  Mat44 inverse;
  Mat44Inverse(inverse, rotation);
  // A light index outside 0-3 falls back to (1,0,0,0).
  Vec4 direction = k >= 0 && k < 4 ? p.lightDirection[k] : Vec4{1, 0, 0, 0};
  // With w at 0, the transform treats the value as a direction and ignores any translation.
  direction.w = 0.0f;
  Vec4 v;
  Vec4Transform(v, direction, inverse);
  const float length = Vec3Length(v);
  // A zero-length result is left unscaled, which avoids a division by zero.
  if (length > 0.0f) Vec4Scale(v, 1.0f / length);
  Vec4Scale(v, -1.0f);
  return v;
}

// The eye in object space: the translation row of (world x view)^-1.
Vec4 ComputeEyePosition(GlobalShaderParams& p) {
  Mat44 inverse;
  Mat44Inverse(inverse, p.GetWorldView());
  // The fourth row of the inverse holds its translation, which is where the eye sits in object
  // space.
  return Vec4{inverse.m[3][0], inverse.m[3][1], inverse.m[3][2], inverse.m[3][3]};
}

// The rim light grows as the camera looks against light 0.
Vec4 ComputeRimLight(const GlobalShaderParams& p) {
  // Takes the third column of the view matrix and compares it with light 0's direction.
  const Vec4 forward{p.view.m[0][2], p.view.m[1][2], p.view.m[2][2], 0.0f};
  const float f = Vec3Dot(forward, p.lightDirection[0]);
  // g maps the dot product from 1 down to -1 onto 0 up to 1. Example: with start 0.2, end 1.0 and
  // f = 0, g is 0.5 and amount is 0.6.
  const float g = (1.0f - f) * 0.5f;
  const float s = p.rimStart;
  const float e = p.rimEnd;
  const float amount = s + (e - s) * g;
  const Vec4& c = p.rimColor;
  // The colour part uses the unclamped start and end, but w uses both clamped at 0. Example: start
  // -0.5, end 1 and g = 0 give colour x -0.5 and w = 0.
  const float s0 = s > 0.0f ? s : 0.0f;
  const float e0 = e > 0.0f ? e : 0.0f;
  return Vec4{c.x * c.w * amount, c.y * c.w * amount, c.z * c.w * amount, s0 + (e0 - s0) * g};
}

namespace {

void ApplyGlobal(GlobalShaderParams& p, int32_t bit) {
  Vec4 v;
  if (bit == kElapsedVs || bit == kElapsedPs) {
    // Only elapsed.x is sent, to one register (95) of the stage the bit selects.
    if (bit == kElapsedVs) VsFloat(p, 95, &p.elapsed.x, 1);
    else PsFloat(p, 95, &p.elapsed.x, 1);
  } else if (bit == kFadeColor) {
    p.UploadFadeColor();
  } else if (bit == kSkinningEnable) {
    VsBool(p, 0, p.skinningSwitch);
  } else if (bit == kAmbOclColor) {
    VsBool(p, 3, p.ambientOcclusionSwitch);
    VsFloat(p, 46, &p.ambientOcclusionColor.x, 1);
  } else if (bit == kProjScale) {
    p.UploadProjScale();
  } else if (bit >= kLightVec0Vs && bit < kLightVec0Vs + 4) {
    v = ComputeLightVector(p, bit - kLightVec0Vs);
    // Lights 0-3 go to registers 64, 67, 70 and 73. For example, bit 8 means light 2, which goes
    // to register 70.
    VsFloat(p, 64 + 3 * static_cast<uint32_t>(bit - kLightVec0Vs), &v.x, 1);
  } else if (bit >= kLightVec0Ps && bit < kLightVec0Ps + 4) {
    v = ComputeLightVector(p, bit - kLightVec0Ps);
    PsFloat(p, 64 + 3 * static_cast<uint32_t>(bit - kLightVec0Ps), &v.x, 1);
  } else if (bit == kEyePosVs || bit == kEyePosPs) {
    v = ComputeEyePosition(p);
    if (bit == kEyePosVs) VsFloat(p, 76, &v.x, 1);
    else PsFloat(p, 76, &v.x, 1);
  } else if (bit == kRimLightVs || bit == kRimLightPs) {
    v = ComputeRimLight(p);
    if (bit == kRimLightVs) VsFloat(p, 60, &v.x, 1);
    else PsFloat(p, 60, &v.x, 1);
  } else if (bit >= kUserFlag0Vs && bit < kUserFlag0Vs + 4) {
    // User flags 0-3 go to bool registers 12-15.
    VsBool(p, 12 + static_cast<uint32_t>(bit - kUserFlag0Vs), p.userFlags[bit - kUserFlag0Vs]);
  }
}

// A binder keeps only its bit; everything it records is computed from the core's shader parameters
// at Apply time.
class MatrixParamBinder final : public ShaderParamBinder {
 public:
  explicit MatrixParamBinder(int32_t bit) : bit_(bit) {}
  void Apply(RenderCore& core) override { ApplyMatrix(core.shaderParams, bit_); }

 private:
  int32_t bit_;
};

class GlobalParamBinder final : public ShaderParamBinder {
 public:
  explicit GlobalParamBinder(int32_t bit) : bit_(bit) {}
  void Apply(RenderCore& core) override { ApplyGlobal(core.shaderParams, bit_); }

 private:
  int32_t bit_;
};

// These asserts keep each binder's placement into a 64-byte pool slot within bounds.
static_assert(sizeof(MatrixParamBinder) <= ShaderParamBinderPool::kSlotBytes);
static_assert(sizeof(GlobalParamBinder) <= ShaderParamBinderPool::kSlotBytes);

}  // namespace

// Takes a slot for a binder; null when the pool is full.
void* TakeBinderSlot(uint32_t* handle) {
  ShaderParamBinderPool& pool = ShaderParamBinderPool::Instance();
  *handle = pool.Alloc();
  // Slot gives null for the invalid handle of a full pool, so callers check only the returned
  // pointer.
  return pool.Slot(*handle);
}

ShaderParamBinder* CreateMatrixParamBinder(int32_t bit) {
  // Out-of-range bits are rejected before a slot is taken, so no slot is used up for them.
  if (bit < 0 || bit >= kMatrixParamCount) return nullptr;
  uint32_t handle;
  void* slot = TakeBinderSlot(&handle);
  if (slot == nullptr) return nullptr;
  // Built in place in the pool slot. Release later returns only the slot, without running a
  // destructor.
  ShaderParamBinder* binder = new (slot) MatrixParamBinder(bit);
  binder->handle = handle;
  return binder;
}

ShaderParamBinder* CreateGlobalParamBinder(int32_t bit) {
  if (bit < 0 || bit >= kGlobalParamCount) return nullptr;
  uint32_t handle;
  void* slot = TakeBinderSlot(&handle);
  if (slot == nullptr) return nullptr;
  ShaderParamBinder* binder = new (slot) GlobalParamBinder(bit);
  binder->handle = handle;
  return binder;
}
