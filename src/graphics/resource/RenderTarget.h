#pragma once
// An off-screen colour texture or depth-stencil surface of the post-effect chain and the
// shadows. Its size is absolute or derived from the back buffer (see RenderTargetSizing), so
// that after a device reset it can be made again at the size the new back buffer gives.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Device.h"

class RenderCore;

enum RenderTargetKind : uint32_t {
  kTargetColor = 0,  // a texture of one level whose surface is the target
  kTargetDepth = 1,  // a depth-stencil surface, never sampled
};

// Format codes of a request and the device formats they stand for.
enum RenderTargetFormat : uint32_t {
  kTargetA8R8G8B8 = 0,
  kTargetR32F = 1,
  kTargetG16R16F = 2,
  kTargetA16B16G16R16F = 3,
  kTargetD24S8 = 4,
  kTargetD16 = 5,
};
// The device format of a code; kFmtUnknown for codes outside the table (the device refuses it).
uint32_t TargetDeviceFormat(uint32_t code);

// Size modes: 0 the given size; -1 back buffer x scale / 1024; -2 the same clamped to
// 1280 x 720; n > 0 back buffer >> (n - 1) clamped to 1280 x 720. Every side is at least 1.
constexpr int32_t kSizeGiven = 0;
constexpr int32_t kSizeScaled = -1;
constexpr int32_t kSizeScaledClamped = -2;
constexpr uint32_t kTargetMaxWidth = 1280;
constexpr uint32_t kTargetMaxHeight = 720;

struct RenderTargetDesc {
  uint32_t kind;
  uint32_t format;
  int32_t sizeMode;
  uint32_t width;
  uint32_t height;
};

// What a size mode is computed against.
struct RenderTargetSizing {
  uint32_t backBufferWidth;
  uint32_t backBufferHeight;
  uint32_t scaleX;  // 1/1024 units
  uint32_t scaleY;
};

void ComputeTargetSize(int32_t mode, uint32_t width, uint32_t height,
                       const RenderTargetSizing& sizing, uint32_t* outWidth, uint32_t* outHeight);

struct RenderTarget {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t kind = kTargetColor;
  uint32_t format = kTargetA8R8G8B8;
  uint32_t byteSize = 0;  // width x height x 4, 0 when not created
  int32_t sizeMode = kSizeGiven;
  platform::ObjectId texture = 0;  // colour targets only
  platform::ObjectId surface = 0;  // level 0 of the texture, or the depth-stencil surface

  // Computes the size and makes the device objects; 0x80000001 for an unknown kind, else the
  // mapped device failure. On failure the caller releases what was made.
  Result Create(const RenderTargetDesc& desc, const RenderTargetSizing& sizing);
  // The stored mode against the current sizing, the stored kind and format; failures ignored.
  void Recreate(const RenderTargetSizing& sizing);
  Result CreateColorTexture(uint32_t createWidth, uint32_t createHeight, uint32_t usage,
                            uint32_t deviceFormat);
  Result CreateDepthSurface(uint32_t createWidth, uint32_t createHeight, uint32_t deviceFormat);
  // Releases surface and texture and clears the byte size.
  void ReleaseDeviceObjects();

  // Recorders into the current context; each records nothing when the target cannot serve.
  void BindAsTexture(uint32_t stage, RenderCore& core) const;
  void BindAsColorTarget(uint32_t index, RenderCore& core) const;
  void BindAsDepthTarget(RenderCore& core) const;
};
