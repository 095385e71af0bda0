#pragma once
// The OpenGL provider of the Direct3D object: one adapter (the desktop), one device at a time
// (the GL context belongs to the main thread and its one window).
#include "platform/video/Direct3D.h"

namespace platform {

class GlDevice;

class GlDirect3D : public Direct3D {
 public:
  GlDirect3D() = default;
  ~GlDirect3D() override;
  GlDirect3D(const GlDirect3D&) = delete;
  GlDirect3D& operator=(const GlDirect3D&) = delete;

  // Starts SDL video for the object's lifetime; false when it cannot.
  bool Start();

  HResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, DeviceCaps* caps) override;
  // The desktop's size, reported at 60 Hz in X8R8G8B8 (the game's pacing is 60 Hz whatever the
  // display runs at).
  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  HResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                            uint32_t usage, uint32_t resourceType, uint32_t checkFormat) override;
  HResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t window,
                       uint32_t behaviourFlags, PresentParameters* params,
                       Device** device) override;
  void ReleaseDevice(Device* device) override;

 private:
  bool HasS3tc();

  bool started_ = false;
  bool s3tcProbed_ = false;
  bool s3tc_ = false;
  GlDevice* device_ = nullptr;
};

}  // namespace platform
