/*
 * Implements the Direct3D-style entry object over SDL and OpenGL. It starts and stops SDL video,
 * reports the device caps and the desktop display mode, says which formats the device accepts, and
 * creates the GlDevice. Only adapter 0 with the HAL device type is served. At most one device
 * exists at a time: CreateDevice refuses while one is held, and ReleaseDevice or the destructor
 * deletes it. The S3TC answer needs a GL context, so it comes from the current context or from a
 * probe on a hidden window.
 */
#include "platform/video/GlDirect3D.h"

#include <SDL2/SDL.h>

#include "platform/video/GlDevice.h"
#include "platform/video/GlFormats.h"
#include "platform/video/SdlVideo.h"

namespace platform {

namespace {

constexpr uint32_t kCreateMixedVertexProcessing = 0x80;
constexpr uint32_t kResourceTypeCubeTexture = 5;
constexpr uint32_t kDesktopRefreshRate = 60;

// Exactly one of the three vertex-processing kinds must be set: none, or software together with
// hardware, is refused.
bool IsVertexProcessingValid(uint32_t flags) {
  const uint32_t kinds = flags & (kCreateSoftwareVertexProcessing |
                                  kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing);
  return kinds == kCreateSoftwareVertexProcessing || kinds == kCreateHardwareVertexProcessing ||
         kinds == kCreateMixedVertexProcessing;
}

// Another adapter is an invalid call; another device type is only not available.
HResult CheckAdapter(uint32_t adapter, uint32_t deviceType) {
  if (adapter != 0) return kD3dErrInvalidCall;
  return deviceType == kDevTypeHal ? kD3dOk : kD3dErrNotAvailable;
}

}  // namespace

GlDirect3D::~GlDirect3D() {
  // The device is deleted before SDL video is stopped.
  delete device_;
  if (started_) StopVideo();
}

bool GlDirect3D::Start() {
  started_ = StartVideo();
  return started_;
}

HResult GlDirect3D::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, DeviceCaps* caps) {
  if (caps == nullptr) return kD3dErrInvalidCall;
  const HResult result = CheckAdapter(adapter, deviceType);
  if (result != kD3dOk) return result;
  GlDevice::FillCaps(caps);
  return kD3dOk;
}

HResult GlDirect3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
  if (adapter != 0 || mode == nullptr) return kD3dErrInvalidCall;
  SDL_DisplayMode desktop;
  // The size comes from the desktop; the refresh rate and format are fixed values, and that format
  // is the only adapter format CheckDeviceFormat accepts.
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return kD3dErrNotAvailable;
  *mode = {static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
           kDesktopRefreshRate, kFmtX8R8G8B8};
  return kD3dOk;
}

// Whether the driver takes S3TC blocks: asked of the current context, or of a short-lived one on
// a hidden window when there is none yet (the answer is kept).
bool GlDirect3D::HasS3tc() {
  if (SDL_GL_GetCurrentContext() != nullptr) return GlContextHasS3tc();
  if (s3tcProbed_) return s3tc_;
  SetGlAttributes();
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  // When the window or the context cannot be made, nothing is marked probed, so a later call tries
  // again.
  if (window == nullptr) return false;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context != nullptr) {
    KeepGlLibrariesLoaded();
    s3tc_ = GlContextHasS3tc();
    s3tcProbed_ = true;
    // The context is released from the window before it is deleted.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return s3tc_;
}

// Depth-stencil surfaces in D24S8 and D16; render targets (surfaces or textures) in the colour
// formats the device can draw to; plain textures and surfaces in any colour format it knows, the
// DXT formats when the driver has S3TC.
HResult GlDirect3D::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType,
                                      uint32_t adapterFormat, uint32_t usage,
                                      uint32_t resourceType, uint32_t checkFormat) {
  const HResult result = CheckAdapter(adapter, deviceType);
  if (result != kD3dOk) return result;
  if (adapterFormat != kFmtX8R8G8B8) return kD3dErrNotAvailable;
  const GlFormat* format = GlFormatOf(checkFormat);
  if (format == nullptr) return kD3dErrNotAvailable;
  // Depth-stencil usage is answered on its own: it needs a depth format and the surface resource
  // type, whatever else usage holds.
  if ((usage & kUsageDepthStencil) != 0) {
    return format->depth && resourceType == kResourceTypeSurface ? kD3dOk : kD3dErrNotAvailable;
  }
  if (format->depth) return kD3dErrNotAvailable;
  if (format->Compressed() && ((usage & kUsageRenderTarget) != 0 || !HasS3tc())) {
    return kD3dErrNotAvailable;
  }
  const bool kindKnown = resourceType == kResourceTypeSurface ||
                         resourceType == kResourceTypeTexture ||
                         resourceType == kResourceTypeCubeTexture;
  return kindKnown ? kD3dOk : kD3dErrNotAvailable;
}

HResult GlDirect3D::CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t window,
                                 uint32_t behaviourFlags, PresentParameters* params,
                                 Device** device) {
  if (device == nullptr) return kD3dErrInvalidCall;
  *device = nullptr;
  if (params == nullptr || !IsVertexProcessingValid(behaviourFlags)) return kD3dErrInvalidCall;
  HResult result = CheckAdapter(adapter, deviceType);
  if (result != kD3dOk) return result;
  // A second device is refused until ReleaseDevice drops the first.
  if (device_ != nullptr) return kD3dErrNotAvailable;
  // The focus window is the device window unless the parameters name another.
  const uintptr_t deviceWindow = params->deviceWindow != 0 ? params->deviceWindow : window;
  auto* created = new GlDevice;
  if (created == nullptr) return kErrOutOfMemory;
  // Create writes the sizes, format and buffer count it adopted back into params.
  result = created->Create(deviceWindow, params);
  if (result != kD3dOk) {
    delete created;
    return result;
  }
  device_ = created;
  *device = created;
  return kD3dOk;
}

void GlDirect3D::ReleaseDevice(Device* device) {
  // Any pointer other than the current device is ignored, so releasing again does nothing.
  if (device == nullptr || device != device_) return;
  delete device_;
  device_ = nullptr;
}

}  // namespace platform
