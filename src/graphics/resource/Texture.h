#pragma once
// One entry of the texture pool: a device texture (2D or cube) made from image bytes that its
// owner keeps alive, so that the texture can be made again after a device reset.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

class RenderCore;

// Creation flags.
constexpr uint32_t kTextureKeepSize = 0x1;   // keep a size that is not a power of two
constexpr uint32_t kTextureOneLevel = 0x2;   // a single mip level
constexpr uint32_t kTextureManaged = 0x4;    // managed pool: survives a device reset untouched

// Format classes.
constexpr uint32_t kTextureClassDxt1 = 0;
constexpr uint32_t kTextureClassDxt3 = 1;
constexpr uint32_t kTextureClassDxt5 = 2;
constexpr uint32_t kTextureClassA8R8G8B8 = 3;
constexpr uint32_t kTextureClassX8R8G8B8 = 4;
constexpr uint32_t kTextureClassOther = 5;

struct Texture {
  platform::ObjectId texture = 0;  // 2D or cube texture; 0 = none
  uint32_t width = 0;              // level 0 as created
  uint32_t height = 0;
  uint32_t storedWidth = 0;        // the DDS header's size, else the created size
  uint32_t storedHeight = 0;
  uint32_t formatClass = kTextureClassOther;
  uint32_t dataSize = 0;           // 0 when there is no texture
  uint32_t sourceSize = 0;
  uint32_t flags = 0;
  const void* source = nullptr;    // the image bytes, kept by the owner for re-creation
  int32_t cube = 0;
  int32_t references = 0;
  uint32_t handle = 0;

  // Makes the device texture from image bytes (DDS, PNG or JPEG); 0, or the failure's result
  // code with the data size cleared.
  Result CreateFromMemory(const void* data, uint32_t size, uint32_t flags);
  // Drops one reference; at zero or below the device texture is released and the sizes and the
  // source are cleared.
  void Release();
  // Fills the entry from an existing device texture (a movie frame, a font page), taking a
  // reference of its own on it: size and format class from level 0, data and source size 1,
  // flags 4, no source.
  Result Wrap(platform::ObjectId existing, uint32_t storedWidth, uint32_t storedHeight);
  // Releases the device texture, keeping the entry and its source.
  void ReleaseDeviceTexture();
};

// Records set-texture of the entry's texture at the stage into the current render context.
void BindTexture(uint32_t stage, const Texture* entry, RenderCore& core);

// The format class of a device format.
uint32_t TextureFormatClass(uint32_t format);
