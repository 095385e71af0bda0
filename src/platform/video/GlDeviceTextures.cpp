// The texture calls of the OpenGL device: 2D and cube textures with their mip levels, level
// surfaces (render-target textures are drawn through them), locking for writing, and the binding
// of the sampler stages at each draw.
#include <memory>

#include "platform/video/GlDevice.h"
#include "platform/video/GlSurface.h"
#include "platform/video/GlTexture.h"

namespace platform {

namespace {

// The device's texture and sampler-state arrays share their slots and states with GlSamplers,
// since BindTextures hands it one row of samplerStates_ per unit.
static_assert(GlDevice::kSamplerSlots == GlSamplers::kUnits);
static_assert(GlDevice::kSamplerStateCount == GlSamplers::kStateCount);

// The only usage bits a texture may carry; NewTexture refuses any other.
constexpr uint32_t kTextureUsages = kUsageRenderTarget | kUsageDynamic;

// Counts levels by halving each edge, floored and held at 1, until both edges are 1: 256 × 64
// gives 9 levels, and 5 × 3 runs 5→2→1 and 3→1→1, giving 3.
uint32_t ChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

bool FitsLimit(GLenum limitName, uint32_t width, uint32_t height) {
  GLint limit = 0;
  // Asks the current GL context for its largest edge; both edges must fit within it.
  glGetIntegerv(limitName, &limit);
  return width <= static_cast<uint32_t>(limit) && height <= static_cast<uint32_t>(limit);
}

}  // namespace

GlTexture* GlDevice::FindTexture(ObjectId texture) const {
  // Looks the id up without a kind, then accepts either texture kind; any other object, or an id
  // the table lacks, gives null.
  GlObject* object = objects_.Find(texture);
  if (object == nullptr) return nullptr;
  const GlObjectKind kind = object->Kind();
  if (kind != GlObjectKind::kTexture && kind != GlObjectKind::kCubeTexture) return nullptr;
  return static_cast<GlTexture*>(object);
}

// Render targets live in the default pool and cannot be block-compressed, as in Direct3D.
HResult GlDevice::NewTexture(bool cube, uint32_t width, uint32_t height, uint32_t levels,
                             uint32_t usage, uint32_t format, uint32_t pool, ObjectId* texture) {
  if (texture == nullptr) return kD3dErrInvalidCall;
  *texture = 0;
  const GlFormat* glFormat = GlFormatOf(format);
  // Depth formats are refused here; CreateDepthStencilSurface is where they are accepted.
  if (glFormat == nullptr || glFormat->depth || width == 0 || height == 0) {
    return kD3dErrInvalidCall;
  }
  if ((usage & ~kTextureUsages) != 0 || (pool != kPoolDefault && pool != kPoolManaged)) {
    return kD3dErrInvalidCall;
  }
  const bool renderTarget = (usage & kUsageRenderTarget) != 0;
  if (renderTarget && (glFormat->Compressed() || pool != kPoolDefault)) return kD3dErrInvalidCall;
  if (!FitsLimit(cube ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE, width, height)) {
    return kD3dErrInvalidCall;
  }
  const uint32_t chain = ChainLength(width, height);
  GlTexture::Desc desc;
  desc.cube = cube;
  desc.width = width;
  desc.height = height;
  // kFullMipChain, or a count above the chain, gives the whole chain: 64 × 64 asking for 10 levels
  // gets 7.
  desc.levels = (levels == kFullMipChain || levels > chain) ? chain : levels;
  desc.usage = usage;
  desc.pool = pool;
  desc.format = glFormat;
  // Decided per texture at creation, from the format and s3tc_.
  desc.decodeBlocks = glFormat->Compressed() && !s3tc_;
  HResult result = kD3dOk;
  std::unique_ptr<GlTexture> created = GlTexture::Create(desc, &result);
  // GlTexture::Create reports its own error code through result, which is returned unchanged.
  if (!created) return result;
  *texture = objects_.Add(std::move(created));
  return *texture != 0 ? kD3dOk : kErrOutOfMemory;
}

HResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                uint32_t format, uint32_t pool, ObjectId* texture) {
  return NewTexture(false, width, height, levels, usage, format, pool, texture);
}

HResult GlDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, ObjectId* texture) {
  return NewTexture(true, edge, edge, levels, usage, format, pool, texture);
}

HResult GlDevice::UpdateTextureLevel(ObjectId texture, uint32_t face, uint32_t level,
                                     const void* data, uint32_t size) {
  GlTexture* target = FindTexture(texture);
  if (target == nullptr || !target->Upload(face, level, data, size)) return kD3dErrInvalidCall;
  return kD3dOk;
}

HResult GlDevice::GetLevelDesc(ObjectId texture, uint32_t level, SurfaceDesc* desc) {
  const GlTexture* source = FindTexture(texture);
  // Levels count from 0 at full size; the description holds only the format, width and height.
  if (source == nullptr || desc == nullptr || level >= source->Levels()) {
    return kD3dErrInvalidCall;
  }
  *desc = {source->Format()->d3dFormat, source->LevelWidth(level), source->LevelHeight(level)};
  return kD3dOk;
}

void GlDevice::AddRefObject(ObjectId object) { objects_.AddRef(object); }

uint32_t GlDevice::GetLevelCount(ObjectId texture) {
  const GlTexture* source = FindTexture(texture);
  // An unknown id or an object that is not a texture gives 0 levels.
  return source != nullptr ? source->Levels() : 0;
}

// One surface object per level: asking again gives the same id with one more reference. The
// surface holds a reference on its texture while it exists.
HResult GlDevice::GetSurfaceLevel(ObjectId texture, uint32_t level, ObjectId* surface) {
  if (surface == nullptr) return kD3dErrInvalidCall;
  *surface = 0;
  GlTexture* source = FindTexture(texture);
  // Only 2D textures give level surfaces; cube textures are refused.
  if (source == nullptr || source->Target() != GL_TEXTURE_2D || level >= source->Levels()) {
    return kD3dErrInvalidCall;
  }
  const ObjectId kept = source->SurfaceId(level);
  // The stored id counts only while the table still finds it as a surface; otherwise a new surface
  // is made and its id replaces the stored one.
  if (objects_.Find(kept, GlObjectKind::kSurface) != nullptr) {
    objects_.AddRef(kept);
    *surface = kept;
    return kD3dOk;
  }
  const ObjectId made = objects_.Add(
      GlSurface::CreateTextureLevel(source->Format(), source->Name(), level,
                                    source->LevelWidth(level), source->LevelHeight(level),
                                    source->IsRenderTarget()),
      texture);
  // On failure, the texture's stored id is left as it was.
  if (made == 0) return kErrOutOfMemory;
  source->SetSurfaceId(level, made);
  *surface = made;
  return kD3dOk;
}

// Render targets and cube textures cannot be locked.
HResult GlDevice::LockRect(ObjectId texture, uint32_t level, LockedRect* locked, uint32_t flags) {
  if (locked == nullptr) return kD3dErrInvalidCall;
  *locked = LockedRect{0, nullptr};
  GlTexture* target = FindTexture(texture);
  if (target == nullptr || target->IsRenderTarget() ||
      !target->Lock(level, (flags & kLockDiscard) != 0, locked)) {
    return kD3dErrInvalidCall;
  }
  return kD3dOk;
}

HResult GlDevice::UnlockRect(ObjectId texture, uint32_t level) {
  GlTexture* target = FindTexture(texture);
  if (target == nullptr || !target->Unlock(level)) return kD3dErrInvalidCall;
  return kD3dOk;
}

void GlDevice::BindTextures() {
  // Every slot is bound at each draw; for an empty slot or a non-texture id, FindTexture gives
  // null, which goes to GlSamplers together with that slot's states.
  for (uint32_t slot = 0; slot < kSamplerSlots; ++slot) {
    samplers_.Bind(slot, FindTexture(textures_[slot]), samplerStates_[slot]);
  }
}

}  // namespace platform
