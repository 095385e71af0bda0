#pragma once
// The object that creates devices (the stand-in of IDirect3D9). Direct3DCreate9 returns the
// installed provider: the OpenGL one by default, a recording one in tests.
#include "platform/video/Device.h"

namespace platform {

constexpr uint32_t kD3dSdkVersion = 32;
constexpr uint32_t kDevTypeHal = 1;
constexpr uint32_t kUsageDepthStencil = 2;
constexpr uint32_t kResourceTypeSurface = 1;
constexpr uint32_t kResourceTypeTexture = 3;

class Direct3D {
 public:
  virtual ~Direct3D() = default;
  virtual HResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, DeviceCaps* caps) = 0;
  virtual HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
  virtual HResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                    uint32_t usage, uint32_t resourceType,
                                    uint32_t checkFormat) = 0;
  // window is the platform Window's handle; on success *device holds a new device.
  virtual HResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t window,
                               uint32_t behaviourFlags, PresentParameters* params,
                               Device** device) = 0;
  // Releases a device created here, then (ReleaseDirect3D) the object itself.
  virtual void ReleaseDevice(Device* device) = 0;
};

// Returns the current provider, or null when the SDK version is not 32 or none can be made.
Direct3D* Direct3DCreate9(uint32_t sdkVersion);
// Tests install their own provider; null restores the default.
void SetDirect3DProvider(Direct3D* provider);
void ReleaseDirect3D(Direct3D* d3d);

}  // namespace platform
