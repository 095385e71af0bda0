/*
 * Computes render target sizes from a size mode and the back buffer, and maps format codes and
 * device failures. It also creates, releases and binds a target's device objects. Create stores
 * the mode and the computed size, so Recreate can rebuild a released target from the fields alone
 * against new sizing. Kind and format are stored only when creation succeeds. A colour target
 * holds a one-level texture and its level-0 surface; a depth target holds only a surface.
 */
#include "graphics/resource/RenderTarget.h"

#include "graphics/resource/DeviceBuffers.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"

namespace {

uint32_t AtLeastOne(uint32_t value) { return value > 0 ? value : 1; }

// Keeps a side within 1..maximum, so a 0 from scaling or shifting becomes 1.
uint32_t Clamp(uint32_t value, uint32_t maximum) {
  return value < 1 ? 1 : (value > maximum ? maximum : value);
}

// The scale is in 1/1024 units and the product is widened to 64 bits: 1920 x 512 / 1024 = 960.
uint32_t Scaled(uint32_t size, uint32_t scale) {
  return static_cast<uint32_t>(static_cast<uint64_t>(size) * scale / 1024);
}

// Mode n shifts by n - 1, so mode 1 keeps the back buffer size and mode 2 halves it. A shift of 32
// or more would be undefined for a 32-bit value, so it gives 0, later clamped to 1.
uint32_t Halved(uint32_t size, int32_t mode) {
  const int32_t shift = mode - 1;
  return shift < 32 ? size >> shift : 0;
}

Result MapTextureFailure(platform::HResult result) {
  if (result == platform::kD3dErrInvalidCall) return kErrInvalid;
  if (result == platform::kD3dErrOutOfVideoMemory || result == platform::kErrOutOfMemory) {
    return kErrOutOfMemory;
  }
  return kErrFailure;
}

}  // namespace

uint32_t TargetDeviceFormat(uint32_t code) {
  constexpr uint32_t kFormats[] = {platform::kFmtA8R8G8B8,       platform::kFmtR32F,
                                   platform::kFmtG16R16F,        platform::kFmtA16B16G16R16F,
                                   platform::kFmtD24S8,          platform::kFmtD16};
  return code < sizeof kFormats / sizeof kFormats[0] ? kFormats[code] : platform::kFmtUnknown;
}

void ComputeTargetSize(int32_t mode, uint32_t width, uint32_t height,
                       const RenderTargetSizing& sizing, uint32_t* outWidth, uint32_t* outHeight) {
  // For a 1920 x 1080 back buffer at scale 1024, mode -1 gives 1920 x 1080 and mode -2 gives 1280
  // x 720. Mode 2 gives 960 x 540, and mode 1 is clamped to 1280 x 720. Modes below -2 fall
  // through to the given size.
  if (mode == kSizeScaled || mode == kSizeScaledClamped) {
    *outWidth = Scaled(sizing.backBufferWidth, sizing.scaleX);
    *outHeight = Scaled(sizing.backBufferHeight, sizing.scaleY);
    if (mode == kSizeScaledClamped) {
      *outWidth = Clamp(*outWidth, kTargetMaxWidth);
      *outHeight = Clamp(*outHeight, kTargetMaxHeight);
    }
  } else if (mode > 0) {
    *outWidth = Clamp(Halved(sizing.backBufferWidth, mode), kTargetMaxWidth);
    *outHeight = Clamp(Halved(sizing.backBufferHeight, mode), kTargetMaxHeight);
  } else {
    // Mode 0 and the modes no table row names use the given size.
    *outWidth = width;
    *outHeight = height;
  }
  *outWidth = AtLeastOne(*outWidth);
  *outHeight = AtLeastOne(*outHeight);
}

Result RenderTarget::Create(const RenderTargetDesc& desc, const RenderTargetSizing& sizing) {
  sizeMode = desc.sizeMode;
  ComputeTargetSize(desc.sizeMode, desc.width, desc.height, sizing, &width, &height);
  // Stays kErrInvalid when the kind is neither colour nor depth.
  Result result = kErrInvalid;
  if (desc.kind == kTargetColor) {
    result = CreateColorTexture(width, height, platform::kUsageRenderTarget,
                                TargetDeviceFormat(desc.format));
  } else if (desc.kind == kTargetDepth) {
    result = CreateDepthSurface(width, height, TargetDeviceFormat(desc.format));
  }
  if (result == kOk) {
    kind = desc.kind;
    format = desc.format;
  }
  return result;
}

void RenderTarget::Recreate(const RenderTargetSizing& sizing) {
  // A target that was not released first would otherwise leak its objects.
  ReleaseDeviceObjects();
  // Width and height carry the previous computed size. A given-size target reuses it as is, while
  // scaled and shifted modes recompute it from the new sizing.
  const RenderTargetDesc desc{kind, format, sizeMode, width, height};
  Create(desc, sizing);
}

Result RenderTarget::CreateColorTexture(uint32_t createWidth, uint32_t createHeight,
                                        uint32_t usage, uint32_t deviceFormat) {
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr) return kErrFailure;
  const platform::HResult created = device->CreateTexture(
      createWidth, createHeight, 1, usage, deviceFormat, platform::kPoolDefault, &texture);
  if (created < 0 || texture == 0) {
    byteSize = 0;
    texture = 0;
    // A success code with no texture still reports a failure, mapped from kD3dFail.
    return MapTextureFailure(created < 0 ? created : platform::kD3dFail);
  }
  // The level-0 surface is what BindAsColorTarget sets; without it the texture is released, so no
  // half-made colour target remains.
  if (device->GetSurfaceLevel(texture, 0, &surface) < 0 || surface == 0) {
    surface = 0;
    ReleaseDeviceObject(&texture);
    return kErrFailure;
  }
  // Four bytes per texel: 256 x 256 gives 262144.
  byteSize = createWidth * createHeight * 4;
  return kOk;
}

Result RenderTarget::CreateDepthSurface(uint32_t createWidth, uint32_t createHeight,
                                        uint32_t deviceFormat) {
  platform::Device* device = Renderer::Instance().device;
  if (device == nullptr) return kErrFailure;
  const platform::HResult created = device->CreateDepthStencilSurface(
      createWidth, createHeight, deviceFormat, platform::kMultisampleNone, 0, 0, &surface);
  if (created < 0 || surface == 0) {
    ReleaseDeviceObject(&surface);
    return kErrFailure;
  }
  byteSize = createWidth * createHeight * 4;
  return kOk;
}

void RenderTarget::ReleaseDeviceObjects() {
  // Both ids end at 0, which the Bind methods test before recording.
  ReleaseDeviceObject(&surface);
  ReleaseDeviceObject(&texture);
  byteSize = 0;
}

void RenderTarget::BindAsTexture(uint32_t stage, RenderCore& core) const {
  if (kind != kTargetColor || texture == 0) return;
  core.GetCurrentContext().Writer().SetTexture(stage, texture);
}

void RenderTarget::BindAsColorTarget(uint32_t index, RenderCore& core) const {
  if (kind != kTargetColor || surface == 0) return;
  core.GetCurrentContext().Writer().SetRenderTarget(index, surface);
}

void RenderTarget::BindAsDepthTarget(RenderCore& core) const {
  if (kind != kTargetDepth || surface == 0) return;
  core.GetCurrentContext().Writer().SetDepthStencilSurface(surface);
}
