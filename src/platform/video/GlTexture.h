#pragma once
// A 2D or cube texture of the OpenGL device with its mip levels. Rows are stored as given, the
// first row at t = 0, so that v = 0 samples the top of the image as in Direct3D (render-target
// textures are drawn top-down to match; see GlFixedStages). Cube faces keep Direct3D's order
// (+X, -X, +Y, -Y, +Z, -Z), which is GL's, and its orientation of the images.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/video/Device.h"
#include "platform/video/GlFormats.h"
#include "platform/video/GlObjectTable.h"

namespace platform {

class GlTexture : public GlObject {
 public:
  // GL texture unit used to bind textures while their storage is made or filled, so that the
  // units of the sampler stages keep what a draw bound.
  static constexpr GLenum kWorkUnit = GL_TEXTURE0 + 31;

  struct Desc {
    bool cube;
    uint32_t width, height;
    uint32_t levels;  // already clamped to the chain length
    uint32_t usage, pool;
    const GlFormat* format;
    bool decodeBlocks;  // a DXT format stored as 32-bit pixels (the driver has no S3TC)
  };
  // Null with *result set when GL could not make the storage.
  static std::unique_ptr<GlTexture> Create(const Desc& desc, HResult* result);
  ~GlTexture() override;

  bool InDefaultPool() const override { return desc_.pool == kPoolDefault; }
  GLenum Target() const { return desc_.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  GLuint Name() const { return name_; }
  // How many textures were deleted so far: GL empties the units of a deleted texture, and its
  // name may since belong to another.
  static uint64_t DeletedCount();
  const GlFormat* Format() const { return desc_.format; }
  uint32_t Levels() const { return desc_.levels; }
  uint32_t Faces() const { return desc_.cube ? kCubeFaceCount : 1; }
  uint32_t Usage() const { return desc_.usage; }
  bool IsRenderTarget() const { return (desc_.usage & kUsageRenderTarget) != 0; }
  uint32_t LevelWidth(uint32_t level) const;
  uint32_t LevelHeight(uint32_t level) const;
  // Bytes of one level of one face in client memory (rows of pixels, or rows of 4 x 4 blocks).
  uint32_t LevelBytes(uint32_t level) const;

  // Replaces one whole level of one face with size bytes (at least LevelBytes) of the format's
  // client layout. False for a face or level the texture lacks or too few bytes.
  bool Upload(uint32_t face, uint32_t level, const void* data, uint32_t size);

  // Gives a copy of the level for writing, holding its current contents unless discard is set;
  // Unlock sends it to GL. One lock per level at a time.
  bool Lock(uint32_t level, bool discard, LockedRect* locked);
  bool Unlock(uint32_t level);

  // The id of a level's surface object, kept so that GetSurfaceLevel hands out one object per
  // level (the id stops resolving once the surface is gone).
  ObjectId SurfaceId(uint32_t level) const { return surfaces_[level]; }
  void SetSurfaceId(uint32_t level, ObjectId id) { surfaces_[level] = id; }

 private:
  explicit GlTexture(const Desc& desc);
  bool MakeStorage();
  GLenum FaceTarget(uint32_t face) const;
  void Download(uint32_t level, uint8_t* out) const;

  Desc desc_;
  GLuint name_ = 0;
  std::vector<ObjectId> surfaces_;
  std::vector<std::vector<uint8_t>> locks_;  // per level: the locked copy, empty when unlocked
  std::vector<bool> locked_;
};

}  // namespace platform
