#pragma once
// Textures made from image files held in memory, the way the game's graphics library made them:
// DDS (2D and cube maps with their mip levels), PNG and JPEG. The size arguments follow the
// library's rules: kD3dxDefault rounds each edge up to a power of two and rescales the image,
// kD3dxDefaultNonPow2 keeps the image's size, any other value is the size wanted. Mip levels 0 or
// kD3dxDefault make a full chain; levels the file does not hold are made by halving.
#include <cstdint>

#include "platform/video/Device.h"

namespace platform {

constexpr uint32_t kD3dxDefault = 0xFFFFFFFFu;
constexpr uint32_t kD3dxDefaultNonPow2 = 0xFFFFFFFEu;

// The format the image was made in, when the loader is asked for kFmtUnknown: the DDS file's
// format, or A8R8G8B8 for images with alpha and X8R8G8B8 for those without.
// Failures: kD3dxErrInvalidData for data that is no image this loader takes, kD3dErrInvalidCall
// for arguments it cannot honour, else what the device reported.
HResult CreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                        uint32_t width, uint32_t height, uint32_t mipLevels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                        ObjectId* texture);
// The same for a cube map, which the data must hold with all six faces.
HResult CreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size,
                                            uint32_t edge, uint32_t mipLevels, uint32_t usage,
                                            uint32_t format, uint32_t pool, uint32_t filter,
                                            uint32_t mipFilter, uint32_t colorKey,
                                            ObjectId* texture);

uint32_t RoundUpToPowerOfTwo(uint32_t value);

}  // namespace platform
