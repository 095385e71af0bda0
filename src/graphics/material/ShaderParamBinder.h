#pragma once
// A shader-parameter binder: one small pooled object per parameter a material's program reads,
// which records that parameter's constant registers before a draw. Binders live in slots of the
// ShaderParamBinderPool and are chained into the two chains of a ShaderParamBinderList.
#include <cstdint>

class RenderCore;

class ShaderParamBinder {
 public:
  // Returns the slot to the pool; the object must not be used afterwards.
  virtual void Release();
  // Records the parameter's constants into the core's shader-parameter writer.
  virtual void Apply(RenderCore& core) = 0;
  // Material-group binders only: the id's values when the id is the binder's own (1), else 0.
  virtual int32_t Get(int32_t id, float* out, int32_t count) const;
  // Material-group binders only: stores the values when the id is the binder's own (1), else 0.
  virtual int32_t Set(int32_t id, const float* values, int32_t count);
  // Material-group binders only: appends one 40-byte parameter record per parameter of the
  // group to a host file at *offset (advanced) and returns the number written.
  virtual int32_t Write(int file, uint64_t* offset) const;

  uint32_t handle = 0xFFFFFFFFu;
  ShaderParamBinder* next = nullptr;

 protected:
  ShaderParamBinder() = default;
  ~ShaderParamBinder() = default;
};

// Binder factories; each takes a pool slot and returns null when the pool is full or the bit
// is outside its table.
ShaderParamBinder* CreateMatrixParamBinder(int32_t bit);       // bits 0-9
ShaderParamBinder* CreateGlobalParamBinder(int32_t bit);       // bits 0-21
ShaderParamBinder* CreateVsMaterialParamBinder(int32_t bit);   // bits 0-31
ShaderParamBinder* CreatePsMaterialParamBinder(int32_t bit);   // bits 0-30

// Takes a pool slot for a binder being constructed; null (handle invalid) when the pool is full.
void* TakeBinderSlot(uint32_t* handle);

// Values that binders compute from the frame-wide block.
class GlobalShaderParams;
struct Vec4;
Vec4 ComputeLightVector(const GlobalShaderParams& params, int32_t light);
Vec4 ComputeEyePosition(GlobalShaderParams& params);
Vec4 ComputeRimLight(const GlobalShaderParams& params);
// (c.x c.w, c.y c.w, c.z c.w, 1) and (c.x m.x c.w, c.y m.y c.w, c.z m.z c.w, 1).
Vec4 LightColorTimesIntensity(const Vec4& color);
Vec4 LightColorTimesMaterial(const Vec4& color, const Vec4& material);
