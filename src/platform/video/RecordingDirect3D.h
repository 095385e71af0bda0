#pragma once
// A Direct3D provider for tests: it hands out RecordingDevices and lets a test choose the adapter
// it reports and script the results of its calls. Install it with SetDirect3DProvider; the test
// owns it, and ReleaseDirect3D leaves it alone.
#include <memory>
#include <string>
#include <vector>

#include "platform/video/Direct3D.h"
#include "platform/video/RecordingDevice.h"

namespace platform {

class RecordingDirect3D : public Direct3D {
 public:
  RecordingDirect3D();
  ~RecordingDirect3D() override;

  // What the adapter reports.
  DeviceCaps caps;
  DisplayMode displayMode = {1280, 720, 60, kFmtX8R8G8B8};
  bool supportsD24S8 = true;
  // Scripted results (kD3dOk once a queue runs dry).
  ResultScript getDeviceCapsResults;
  ResultScript createDeviceResults;

  // What the program asked for.
  std::vector<std::string> calls;  // "CreateDevice(0, 1, 0x40)" and so on
  PresentParameters lastPresentParameters = {};
  uint32_t lastBehaviourFlags = 0;
  uintptr_t lastWindow = 0;
  uint32_t releasedDevices = 0;

  // The device made by the last successful CreateDevice while it lives, else null.
  RecordingDevice* LastDevice() const { return device_.get(); }

  HResult GetDeviceCaps(uint32_t adapter, uint32_t deviceType, DeviceCaps* out) override;
  HResult GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  HResult CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                            uint32_t usage, uint32_t resourceType, uint32_t checkFormat) override;
  HResult CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t window,
                       uint32_t behaviourFlags, PresentParameters* params,
                       platform::Device** device) override;
  void ReleaseDevice(platform::Device* device) override;

 private:
  std::unique_ptr<RecordingDevice> device_;
};

}  // namespace platform
