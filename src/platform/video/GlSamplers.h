#pragma once
// The texture units of the OpenGL device and their sampler objects. Unit i serves Direct3D
// sampler i (pixel samplers 0-15, then the displacement-map and four vertex samplers, 256-260, on
// units 16-20); a program's sampler uniforms name these units. Each draw binds the textures set
// on the stages and a sampler object carrying the stage's Direct3D sampler states: address modes,
// border colour, min/mag/mip filters, level-of-detail bias, most detailed mip level and maximum
// anisotropy.
#include <epoxy/gl.h>

#include <cstdint>

#include "platform/video/RenderStates.h"

namespace platform {

class GlTexture;

class GlSamplers {
 public:
  static constexpr uint32_t kUnits = 21;
  static constexpr uint32_t kStateCount = kSamplerStateCount;

  // Deletes the sampler objects (the context is current); they are made again on next use.
  void Destroy();
  // Binds texture (null: none) and a sampler with the states (indexed by type) to unit.
  void Bind(uint32_t unit, const GlTexture* texture, const uint32_t* states);

 private:
  void Create();
  void Apply(uint32_t unit, const uint32_t* states);

  GLuint samplers_[kUnits] = {};
  uint32_t applied_[kUnits][kStateCount] = {};
  bool valid_[kUnits] = {};
  GLenum boundTarget_[kUnits] = {};  // what the unit had at the last draw: 0, 2D or cube
  GLuint boundName_[kUnits] = {};    // and the texture's name, 0 when it must be bound again
  uint64_t texturesDeleted_ = 0;     // GlTexture::DeletedCount() when the names were noted
  float maxAnisotropy_ = 1.0f;        // the driver's limit, 1 without anisotropic filtering
};

}  // namespace platform
