/*
 * Binds textures to the device's texture units and keeps one sampler object per unit that carries
 * that unit's Direct3D sampler states as GL parameters. Bind compares each unit's texture target
 * and name with what it bound at the last draw and calls GL only on a change. Apply compares the
 * states with a per-unit copy and resends every parameter when any state differs. The sampler
 * objects are made on the first Bind that needs GL, and the count of deleted textures is sampled
 * so that names noted before a deletion are not trusted.
 */
#include "platform/video/GlSamplers.h"

#include <algorithm>
#include <cstring>

#include "platform/video/GlTexture.h"

namespace platform {

namespace {

// Sampler states and values that only the device reads.
constexpr uint32_t kSampBorderColor = 4;
constexpr uint32_t kSampMipMapLodBias = 8;
constexpr uint32_t kSampMaxMipLevel = 9;
constexpr uint32_t kTexAddressBorder = 4;
constexpr uint32_t kTexAddressMirrorOnce = 5;

// Mirror-clamp-to-edge is core from GL 4.4 (epoxy reports it as 44) or comes with the ARB
// extension.
bool HasMirrorOnce() {
  return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
}

// Direct3D wrap, and any value not listed, maps to GL_REPEAT. Mirror-once falls back to plain
// mirrored repeat when the driver lacks mirror-clamp.
GLint AddressMode(uint32_t mode) {
  switch (mode) {
    case kTexAddressMirror:
      return GL_MIRRORED_REPEAT;
    case kTexAddressClamp:
      return GL_CLAMP_TO_EDGE;
    case kTexAddressBorder:
      return GL_CLAMP_TO_BORDER;
    case kTexAddressMirrorOnce:
      return HasMirrorOnce() ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
    default:
      return GL_REPEAT;
  }
}

// Rests on the Direct3D order none < point < linear < anisotropic < the quad filters, so linear
// and every later filter sample linearly.
bool IsLinear(uint32_t filter) { return filter >= kTexFilterLinear; }

// Direct3D's point, linear and anisotropic filters; anything past them (the quad filters) filters
// linearly.
GLint MinFilter(uint32_t min, uint32_t mip) {
  // With no mip filter only the base level is read. A point mip filter picks the nearest level,
  // and any other blends two levels: min linear with mip point gives GL_LINEAR_MIPMAP_NEAREST.
  if (mip == kTexFilterNone) return IsLinear(min) ? GL_LINEAR : GL_NEAREST;
  if (mip == kTexFilterPoint) return IsLinear(min) ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return IsLinear(min) ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Float sampler states such as the LOD bias arrive as raw bits in a DWORD; memcpy reinterprets
// them without breaking aliasing rules, so 0x3F800000 yields 1.0f.
float FloatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

void GlSamplers::Create() {
  glGenSamplers(kUnits, samplers_);
  // The new samplers hold GL defaults, so every unit must send its states on its first Apply.
  std::fill(std::begin(valid_), std::end(valid_), false);
  maxAnisotropy_ = 1.0f;
  // Anisotropic filtering is core from GL 4.6 or comes through either extension; without it the
  // limit stays 1 and Apply never sets anisotropy.
  if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
  }
}

void GlSamplers::Destroy() {
  // The samplers are made together, so a zero first name means none exist. The zeroed names make
  // the next Bind call Create, and the cleared records make every unit bind again.
  if (samplers_[0] != 0) glDeleteSamplers(kUnits, samplers_);
  std::fill(std::begin(samplers_), std::end(samplers_), 0u);
  std::fill(std::begin(boundTarget_), std::end(boundTarget_), 0u);
  std::fill(std::begin(boundName_), std::end(boundName_), 0u);
}

// A unit that still holds the texture of the last draw is left as it is (its sampler states are
// sent when they changed). A texture deleted since then left its unit empty in GL, and its name
// may already belong to another: after any deletion every unit is bound again.
void GlSamplers::Bind(uint32_t unit, const GlTexture* texture, const uint32_t* states) {
  if (unit >= kUnits) return;
  if (texturesDeleted_ != GlTexture::DeletedCount()) {
    texturesDeleted_ = GlTexture::DeletedCount();
    std::fill(std::begin(boundName_), std::end(boundName_), 0u);
  }
  // No texture wanted and none bound: nothing to send.
  if (texture == nullptr && boundTarget_[unit] == 0) return;
  if (texture != nullptr && texture->Name() == boundName_[unit] &&
      texture->Target() == boundTarget_[unit]) {
    Apply(unit, states);
    return;
  }
  // After Destroy, or on first use, the sampler objects must exist before any unit takes one.
  if (samplers_[0] == 0) Create();
  glActiveTexture(GL_TEXTURE0 + unit);
  if (texture == nullptr) {
    glBindTexture(boundTarget_[unit], 0);
    glBindSampler(unit, 0);
    boundTarget_[unit] = 0;
    boundName_[unit] = 0;
    return;
  }
  // A unit holds one texture per target, so switching between 2D and cube unbinds the old target;
  // otherwise the unit would keep both.
  if (boundTarget_[unit] != 0 && boundTarget_[unit] != texture->Target()) {
    glBindTexture(boundTarget_[unit], 0);
  }
  glBindTexture(texture->Target(), texture->Name());
  boundTarget_[unit] = texture->Target();
  boundName_[unit] = texture->Name();
  Apply(unit, states);
  glBindSampler(unit, samplers_[unit]);
}

void GlSamplers::Apply(uint32_t unit, const uint32_t* states) {
  // The whole state array is compared, so a change in any state resends every parameter.
  if (valid_[unit] && std::memcmp(applied_[unit], states, sizeof(applied_[unit])) == 0) return;
  std::memcpy(applied_[unit], states, sizeof(applied_[unit]));
  valid_[unit] = true;
  const GLuint sampler = samplers_[unit];
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(states[kSampAddressU]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(states[kSampAddressV]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressMode(states[kSampAddressW]));
  const uint32_t border = states[kSampBorderColor];
  // Direct3D packs the border colour as ARGB: 0x80FF0000 becomes red 1, green 0, blue 0, alpha
  // 128/255 ≈ 0.50.
  const float borderRgba[4] = {static_cast<float>(border >> 16 & 0xFF) / 255.0f,
                               static_cast<float>(border >> 8 & 0xFF) / 255.0f,
                               static_cast<float>(border & 0xFF) / 255.0f,
                               static_cast<float>(border >> 24) / 255.0f};
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderRgba);
  const uint32_t mag = states[kSampMagFilter];
  const uint32_t min = states[kSampMinFilter];
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, IsLinear(mag) ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(min, states[kSampMipFilter]));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(states[kSampMipMapLodBias]));
  // Direct3D's maximum mip level is the most detailed level to use, which GL's minimum LOD
  // expresses: 2 skips levels 0 and 1.
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(states[kSampMaxMipLevel]));
  if (maxAnisotropy_ > 1.0f) {
    // Direct3D uses the maximum anisotropy only with the anisotropic filter.
    const bool anisotropic = min == kTexFilterAnisotropic || mag == kTexFilterAnisotropic;
    // A state of 0 counts as 1, and the result is clamped to the driver's limit: 16 with a limit
    // of 8 sends 8.
    const float wanted = anisotropic ? static_cast<float>(std::max(states[kSampMaxAnisotropy], 1u))
                                     : 1.0f;
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(wanted, maxAnisotropy_));
  }
}

}  // namespace platform
