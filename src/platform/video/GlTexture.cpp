/*
 * Keeps one GL texture per Direct3D texture. Create makes the name and the storage for every face
 * and level up front, Upload replaces whole levels from client memory, and Lock and Unlock hand a
 * level out as a CPU copy in locks_ that goes back through Upload. DXT levels are either kept as
 * blocks or, with decodeBlocks, expanded by DecodeBlocks into 32-bit BGRA pixels in GL_RGBA8
 * storage, which cannot be read back as blocks. The methods that reach GL bind the texture on
 * kWorkUnit, unbind it afterwards and leave kWorkUnit as the active unit.
 */
#include "platform/video/GlTexture.h"

#include <cstring>

#include "platform/image/DxtBlocks.h"

namespace platform {

namespace {

// Gives the edge of a mip level, halved once per level and never below 1: edge 100 gives 50, 25,
// 12, 6, 3, 1, 1 for levels 1 to 7. Levels of 32 or more give 1 directly, since shifting a 32-bit
// value by 32 or more is undefined.
uint32_t LevelEdge(uint32_t edge, uint32_t level) {
  const uint32_t shifted = level < 32 ? edge >> level : 0;
  return shifted > 0 ? shifted : 1;
}

// DXT blocks as 0xAARRGGBB words, which are B, G, R, A bytes in memory.
std::vector<uint32_t> DecodeBlocks(const GlFormat& format, const uint8_t* data, uint32_t width,
                                   uint32_t height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // Whole 4 x 4 blocks are walked and partial blocks at the right and bottom edges are clipped:
  // width 6 has 2 blocks per row, and block column 1 writes only x = 4 and 5.
  const uint32_t blocksWide = (width + 3) / 4;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < blocksWide; ++bx) {
      uint32_t block[16];
      // Source blocks lie row by row, with block (bx, by) at (by * blocksWide + bx) * blockBytes.
      // The loop below takes a block's 16 texels left to right, then top to bottom.
      DecodeDxtBlock(format.d3dFormat,
                     data + (static_cast<size_t>(by) * blocksWide + bx) * format.blockBytes, block);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4;
        const uint32_t y = by * 4 + i / 4;
        if (x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = block[i];
      }
    }
  }
  return pixels;
}

}  // namespace

// Each per-level vector gets one entry per level: surface id 0, an empty lock copy and an unlocked
// flag.
GlTexture::GlTexture(const Desc& desc)
    : GlObject(desc.cube ? GlObjectKind::kCubeTexture : GlObjectKind::kTexture),
      desc_(desc),
      surfaces_(desc.levels, 0),
      locks_(desc.levels),
      locked_(desc.levels, false) {}

// On a storage failure the texture is destroyed with the returned null, and its destructor deletes
// the GL name that MakeStorage already made.
std::unique_ptr<GlTexture> GlTexture::Create(const Desc& desc, HResult* result) {
  std::unique_ptr<GlTexture> texture(new GlTexture(desc));
  if (!texture->MakeStorage()) {
    *result = kD3dErrOutOfVideoMemory;
    return nullptr;
  }
  *result = kD3dOk;
  return texture;
}

namespace {
uint64_t g_deletedTextures = 0;
}  // namespace

GlTexture::~GlTexture() {
  if (name_ != 0) glDeleteTextures(1, &name_);
  // Counts every destroyed texture, including one dropped by a failed Create.
  ++g_deletedTextures;
}

uint64_t GlTexture::DeletedCount() { return g_deletedTextures; }

uint32_t GlTexture::LevelWidth(uint32_t level) const { return LevelEdge(desc_.width, level); }

uint32_t GlTexture::LevelHeight(uint32_t level) const { return LevelEdge(desc_.height, level); }

uint32_t GlTexture::LevelBytes(uint32_t level) const {
  return desc_.format->LevelBytes(LevelWidth(level), LevelHeight(level));
}

GLenum GlTexture::FaceTarget(uint32_t face) const {
  // GL's cube face targets are consecutive enums in +X, -X, +Y, -Y, +Z, -Z order, so faces 0 to 5
  // map by addition; a 2D texture ignores the face.
  return desc_.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

// Every level of every face gets storage now (a texture with a missing level would be incomplete
// in GL); the contents stay undefined as in Direct3D, except that compressed levels start zeroed.
bool GlTexture::MakeStorage() {
  const GlFormat& format = *desc_.format;
  // Only a DXT format kept as blocks gets compressed storage. With decodeBlocks its levels get
  // GL_RGBA8 storage instead, and Upload fills them with decoded pixels.
  const bool compressedStorage = format.Compressed() && !desc_.decodeBlocks;
  glGenTextures(1, &name_);
  glActiveTexture(kWorkUnit);
  glBindTexture(Target(), name_);
  glTexParameteri(Target(), GL_TEXTURE_BASE_LEVEL, 0);
  // MAX_LEVEL is set to the last level made, so that a chain shorter than the full one still
  // counts as complete.
  glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc_.levels - 1));
  glTexParameteriv(Target(), GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
  // One zero buffer sized for level 0, the largest level, serves every smaller level and face.
  // Uncompressed storage passes null data and needs no buffer.
  std::vector<uint8_t> zeros(compressedStorage ? LevelBytes(0) : 0);
  for (uint32_t face = 0; face < Faces(); ++face) {
    for (uint32_t level = 0; level < desc_.levels; ++level) {
      const auto width = static_cast<GLsizei>(LevelWidth(level));
      const auto height = static_cast<GLsizei>(LevelHeight(level));
      if (compressedStorage) {
        glCompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level), format.internalFormat,
                               width, height, 0, static_cast<GLsizei>(LevelBytes(level)),
                               zeros.data());
      } else {
        const GLenum internal = format.Compressed() ? GL_RGBA8 : format.internalFormat;
        glTexImage2D(FaceTarget(face), static_cast<GLint>(level), static_cast<GLint>(internal),
                     width, height, 0, format.pixelFormat, format.pixelType, nullptr);
      }
    }
  }
  glBindTexture(Target(), 0);
  // Any error other than out-of-memory that glGetError reports here still lets Create succeed.
  return glGetError() != GL_OUT_OF_MEMORY;
}

bool GlTexture::Upload(uint32_t face, uint32_t level, const void* data, uint32_t size) {
  // Bytes past LevelBytes are ignored.
  if (face >= Faces() || level >= desc_.levels || data == nullptr || size < LevelBytes(level)) {
    return false;
  }
  const GlFormat& format = *desc_.format;
  const auto width = static_cast<GLsizei>(LevelWidth(level));
  const auto height = static_cast<GLsizei>(LevelHeight(level));
  glActiveTexture(kWorkUnit);
  glBindTexture(Target(), name_);
  // Client rows are packed with no padding, so unpack alignment 1 stops GL from expecting each row
  // rounded up to 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!format.Compressed()) {
    glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, width, height,
                    format.pixelFormat, format.pixelType, data);
  } else if (!desc_.decodeBlocks) {
    glCompressedTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, width, height,
                              format.internalFormat, static_cast<GLsizei>(LevelBytes(level)),
                              data);
  } else {
    // Decoded levels go up as GL_BGRA unsigned bytes, the memory order of DecodeBlocks's words,
    // into the GL_RGBA8 storage MakeStorage gave them.
    const std::vector<uint32_t> pixels = DecodeBlocks(
        format, static_cast<const uint8_t*>(data), LevelWidth(level), LevelHeight(level));
    glTexSubImage2D(FaceTarget(face), static_cast<GLint>(level), 0, 0, width, height, GL_BGRA,
                    GL_UNSIGNED_BYTE, pixels.data());
  }
  glBindTexture(Target(), 0);
  return true;
}

// Blocks decoded into pixels cannot be given back as blocks: such a level locks zeroed.
void GlTexture::Download(uint32_t level, uint8_t* out) const {
  const GlFormat& format = *desc_.format;
  if (format.Compressed() && desc_.decodeBlocks) {
    std::memset(out, 0, LevelBytes(level));
    return;
  }
  glActiveTexture(kWorkUnit);
  // Only GL_TEXTURE_2D is read back, which matches Lock, the only caller, refusing cube textures.
  glBindTexture(GL_TEXTURE_2D, name_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (format.Compressed()) {
    glGetCompressedTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), out);
  } else {
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.pixelFormat, format.pixelType,
                  out);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool GlTexture::Lock(uint32_t level, bool discard, LockedRect* locked) {
  // A second Lock on a level that is still locked fails until Unlock runs.
  if (desc_.cube || level >= desc_.levels || locked_[level]) return false;
  std::vector<uint8_t>& copy = locks_[level];
  // The copy starts zeroed, so a discard lock hands out zeros rather than the level's contents.
  copy.assign(LevelBytes(level), 0);
  if (!discard) Download(level, copy.data());
  locked_[level] = true;
  // The pitch is the packed row size of the format, the same row layout Upload reads back on
  // Unlock.
  locked->pitch = static_cast<int32_t>(desc_.format->RowBytes(LevelWidth(level)));
  locked->bits = copy.data();
  return true;
}

bool GlTexture::Unlock(uint32_t level) {
  if (level >= desc_.levels || !locked_[level]) return false;
  std::vector<uint8_t>& copy = locks_[level];
  // The copy is exactly LevelBytes long, so Upload's size check passes; it always goes to face 0.
  Upload(0, level, copy.data(), static_cast<uint32_t>(copy.size()));
  locked_[level] = false;
  // Swapping with an empty vector frees the copy's memory and not just its size, so an unlocked
  // level holds no buffer.
  std::vector<uint8_t>().swap(copy);
  return true;
}

}  // namespace platform
