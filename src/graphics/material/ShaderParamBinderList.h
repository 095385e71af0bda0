#pragma once
// The binders of one material in two chains: the matrix and frame-wide binders, then the
// material-group binders, built from a program's six mask words.
#include <cstdint>

class RenderCore;
class ShaderParamBinder;

class ShaderParamBinderList {
 public:
  // Appends a binder for every set bit of the masks in table order (matrix, global, then the
  // vertex- and pixel-shader material groups); a binder the pool cannot give is skipped.
  void Build(const uint32_t masks[6]);
  // Records chain 1, then chain 2, in chain order.
  void Apply(RenderCore& core) const;
  // Passes the id and values to every material-group binder; each takes only its own ids.
  // The last binder's result (0 without any).
  int32_t SetParameter(int32_t count, int32_t id, const float* values);
  // The first material-group binder that knows the id; 0 when none does.
  int32_t GetParameter(int32_t count, int32_t id, float* out) const;
  // Releases every binder of both chains.
  void Clear();

  ShaderParamBinder* systemChain = nullptr;
  ShaderParamBinder* materialChain = nullptr;

 private:
  static void Append(ShaderParamBinder** head, ShaderParamBinder** tail, ShaderParamBinder* binder);
};
