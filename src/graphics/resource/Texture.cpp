/*
 * Makes a pool entry's device texture from image bytes, reading the level count, cube flag and
 * stored size from a DDS header when there is one. It records the created size and format class
 * from level 0. Release counts references down before releasing, and Wrap adopts an existing
 * device texture with a reference of its own. Device failures are mapped to the engine's result
 * codes.
 */
#include "graphics/resource/Texture.h"

#include <cstring>

#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "platform/image/DdsImage.h"
#include "platform/image/TextureLoader.h"

namespace {

struct CreationArguments {
  uint32_t levels;
  bool cube;
  uint32_t storedWidth;  // 0: the created size
  uint32_t storedHeight;
};

// Mip levels, cube flag and stored size, read from a DDS header when the data has one.
CreationArguments ReadArguments(const uint8_t* data, uint32_t size, uint32_t flags) {
  CreationArguments arguments = {1, false, 0, 0};
  // Data that is not DDS keeps one level, no cube and a stored size of 0, so the created size is
  // used.
  if (platform::IsDdsData(data, size) && size >= sizeof(platform::DdsHeader)) {
    platform::DdsHeader header;
    std::memcpy(&header, data, sizeof(header));
    // A header without the mip-count flag, or with a count of 0, gives one level.
    arguments.levels = (header.flags & platform::kDdsFlagMipMapCount) ? header.mipMapCount : 0;
    if (arguments.levels == 0) arguments.levels = 1;
    arguments.cube = (header.caps2 & platform::kDdsCaps2CubeMap) != 0;
    arguments.storedWidth = header.width;
    arguments.storedHeight = header.height;
  }
  // kTextureOneLevel overrides the header's count.
  if (flags & kTextureOneLevel) arguments.levels = 1;
  return arguments;
}

Result CreationFailure(platform::HResult result) {
  switch (result) {
    case platform::kD3dErrNotAvailable:
    case platform::kD3dxErrInvalidData:
      return kErrBadData;
    case platform::kD3dErrInvalidCall:
      return kErrInvalid;
    case platform::kD3dErrOutOfVideoMemory:
    case platform::kErrOutOfMemory:
      return kErrOutOfMemory;
    default:
      return kErrFailure;
  }
}

platform::Device* TextureDevice() { return Renderer::Instance().device; }

}  // namespace

uint32_t TextureFormatClass(uint32_t format) {
  switch (format) {
    case platform::kFmtDxt1:
      return kTextureClassDxt1;
    case platform::kFmtDxt3:
      return kTextureClassDxt3;
    case platform::kFmtDxt5:
      return kTextureClassDxt5;
    case platform::kFmtA8R8G8B8:
      return kTextureClassA8R8G8B8;
    case platform::kFmtX8R8G8B8:
      return kTextureClassX8R8G8B8;
    default:
      return kTextureClassOther;
  }
}

Result Texture::CreateFromMemory(const void* data, uint32_t size, uint32_t creationFlags) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const CreationArguments arguments = ReadArguments(bytes, size, creationFlags);
  // kTextureKeepSize asks for the non-power-of-two default size; otherwise the plain default edge
  // applies.
  const uint32_t edge =
      (creationFlags & kTextureKeepSize) ? platform::kD3dxDefaultNonPow2 : platform::kD3dxDefault;
  const uint32_t pool =
      (creationFlags & kTextureManaged) ? platform::kPoolManaged : platform::kPoolDefault;
  platform::Device* device = TextureDevice();
  platform::ObjectId created = 0;
  platform::HResult result;
  if (arguments.cube) {
    result = platform::CreateCubeTextureFromFileInMemoryEx(
        device, data, size, edge, arguments.levels, 0, platform::kFmtUnknown, pool,
        platform::kD3dxDefault, platform::kD3dxDefault, 0, &created);
  } else {
    result = platform::CreateTextureFromFileInMemoryEx(
        device, data, size, edge, edge, arguments.levels, 0, platform::kFmtUnknown, pool,
        platform::kD3dxDefault, platform::kD3dxDefault, 0, &created);
  }
  // On failure every field except dataSize keeps its previous value.
  if (result != platform::kD3dOk) {
    dataSize = 0;
    return CreationFailure(result);
  }

  // Level 0 (face +X of a cube) gives the created size and the format.
  platform::SurfaceDesc desc{};
  // The created texture is released when its level 0 cannot be described, so nothing leaks.
  if (device->GetLevelDesc(created, 0, &desc) != platform::kD3dOk) {
    device->ReleaseObject(created);
    dataSize = 0;
    return kErrFailure;
  }
  texture = created;
  cube = arguments.cube ? 1 : 0;
  width = desc.width;
  height = desc.height;
  // The header size is kept even when the created size differs; data without a header gives 0 here
  // and so takes the created size.
  storedWidth = arguments.storedWidth != 0 ? arguments.storedWidth : desc.width;
  storedHeight = arguments.storedHeight != 0 ? arguments.storedHeight : desc.height;
  formatClass = TextureFormatClass(desc.format);
  flags = creationFlags;
  sourceSize = size;
  dataSize = size;
  source = data;
  return kOk;
}

void Texture::ReleaseDeviceTexture() {
  if (texture != 0) {
    platform::Device* device = TextureDevice();
    if (device != nullptr) device->ReleaseObject(texture);
  }
  texture = 0;
}

void Texture::Release() {
  --references;
  // A count of 1 drops to 0 and releases; a count of 3 drops to 2 and keeps everything.
  if (references > 0) return;
  ReleaseDeviceTexture();
  dataSize = 0;
  sourceSize = 0;
  source = nullptr;
}

Result Texture::Wrap(platform::ObjectId existing, uint32_t stored, uint32_t storedTall) {
  platform::Device* device = TextureDevice();
  platform::SurfaceDesc desc{};
  if (device == nullptr || existing == 0 ||
      device->GetLevelDesc(existing, 0, &desc) != platform::kD3dOk) {
    return kErrFailure;
  }
  // Wrap takes its own reference, so a later ReleaseDeviceTexture drops only that one and not the
  // owner's.
  device->AddRefObject(existing);
  texture = existing;
  width = desc.width;
  height = desc.height;
  storedWidth = stored;
  storedHeight = storedTall;
  formatClass = TextureFormatClass(desc.format);
  // Data and source size 1 mark the entry as holding a texture while the source stays null.
  dataSize = 1;
  sourceSize = 1;
  flags = kTextureManaged;
  source = nullptr;
  cube = 0;
  return kOk;
}

void BindTexture(uint32_t stage, const Texture* entry, RenderCore& core) {
  // A null entry records set-texture with 0, which unbinds the stage.
  core.GetCurrentContext().Writer().SetTexture(stage, entry != nullptr ? entry->texture : 0);
}
