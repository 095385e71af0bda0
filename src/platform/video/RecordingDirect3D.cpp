/*
 * Acts as the test adapter. Every call appends a line to calls, and scripted queues decide what
 * GetDeviceCaps and CreateDevice return. A successful CreateDevice builds a RecordingDevice that
 * this object owns and that inherits the adapter's current caps. ReleaseDevice destroys it only
 * when handed that same pointer.
 */
#include "platform/video/RecordingDirect3D.h"

#include <cstdio>

namespace platform {

namespace {

// Arguments of 0x10000 and up print as eight hex digits, and smaller ones print in decimal. For
// example, {0, 1, 0x10020} gives "Name(0, 1, 0x00010020)".
std::string Format(const char* name, std::initializer_list<uint32_t> args) {
  std::string text = std::string(name) + "(";
  bool first = true;
  for (uint32_t arg : args) {
    char word[16];
    std::snprintf(word, sizeof word, arg >= 0x10000 ? "0x%08X" : "%u", arg);
    text += (first ? "" : ", ") + std::string(word);
    first = false;
  }
  return text + ")";
}

}  // namespace

// Starts from a default device's caps, so the adapter and any new device agree until a test
// changes caps.
RecordingDirect3D::RecordingDirect3D() { caps = RecordingDevice().caps; }

RecordingDirect3D::~RecordingDirect3D() = default;

HResult RecordingDirect3D::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, DeviceCaps* out) {
  calls.push_back(Format("GetDeviceCaps", {adapter, deviceType}));
  const HResult result = getDeviceCapsResults.Next(kD3dOk);
  if (result == kD3dOk) *out = caps;
  return result;
}

HResult RecordingDirect3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
  calls.push_back(Format("GetAdapterDisplayMode", {adapter}));
  *mode = displayMode;
  return kD3dOk;
}

HResult RecordingDirect3D::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType,
                                             uint32_t adapterFormat, uint32_t usage,
                                             uint32_t resourceType, uint32_t checkFormat) {
  calls.push_back(Format("CheckDeviceFormat",
                         {adapter, deviceType, adapterFormat, usage, resourceType, checkFormat}));
  if (checkFormat == kFmtD24S8 && !supportsD24S8) return kD3dErrNotAvailable;
  return kD3dOk;
}

HResult RecordingDirect3D::CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t window,
                                        uint32_t behaviourFlags, PresentParameters* params,
                                        platform::Device** device) {
  calls.push_back(Format("CreateDevice", {adapter, deviceType, behaviourFlags}));
  // These values are stored before the scripted result is read, so a failed creation is still
  // inspectable.
  lastPresentParameters = *params;
  lastBehaviourFlags = behaviourFlags;
  lastWindow = window;
  const HResult result = createDeviceResults.Next(kD3dOk);
  if (result != kD3dOk) {
    *device = nullptr;
    return result;
  }
  // Assigning here destroys the device of any earlier successful CreateDevice.
  device_ = std::make_unique<RecordingDevice>();
  device_->caps = caps;
  *device = device_.get();
  return kD3dOk;
}

void RecordingDirect3D::ReleaseDevice(platform::Device* device) {
  calls.push_back("ReleaseDevice()");
  // Null or a foreign pointer is logged but changes nothing.
  if (device != nullptr && device == device_.get()) {
    ++releasedDevices;
    device_.reset();
  }
}

}  // namespace platform
