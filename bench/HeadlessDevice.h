#pragma once
// The headless OpenGL device a GL benchmark draws on, made when the benchmark starts and released
// when it ends (device, Direct3D object, window, video subsystem), so that no benchmark runs on
// what another one left behind.
#include <cstdint>

#include "platform/system/LaunchSettings.h"
#include "platform/video/Direct3D.h"
#include "platform/video/SdlVideo.h"

class HeadlessDevice {
 public:
  // The launcher's settings start from their defaults: headless, pacing off.
  HeadlessDevice(uint32_t width, uint32_t height) {
    platform::Settings() = platform::LaunchSettings{};
    platform::Settings().headless = true;
    platform::Settings().pacing = false;
    if (!platform::StartVideo()) return;
    video_ = true;
    window_ = platform::CreateGameWindow("Vorlax 4 bench", 0, 0);
    d3d_ = platform::Direct3DCreate9(platform::kD3dSdkVersion);
    if (window_ == 0 || d3d_ == nullptr) return;
    platform::PresentParameters params = {};
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = platform::kFmtX8R8G8B8;
    params.swapEffect = platform::kSwapEffectDiscard;
    params.enableAutoDepthStencil = 1;
    params.autoDepthStencilFormat = platform::kFmtD24S8;
    params.fullScreenRefreshRate = 60;
    params.presentationInterval = platform::kPresentIntervalOne;
    if (d3d_->CreateDevice(0, platform::kDevTypeHal, window_, platform::kCreateHardwareVertexProcessing,
                           &params, &device_) != platform::kD3dOk) {
      device_ = nullptr;
    }
  }

  ~HeadlessDevice() {
    if (device_ != nullptr) d3d_->ReleaseDevice(device_);
    if (d3d_ != nullptr) platform::ReleaseDirect3D(d3d_);
    if (window_ != 0) platform::DestroyGameWindow(window_);
    if (video_) platform::StopVideo();
  }

  HeadlessDevice(const HeadlessDevice&) = delete;
  HeadlessDevice& operator=(const HeadlessDevice&) = delete;

  // Null when the device could not be made.
  platform::Device* Get() const { return device_; }

 private:
  bool video_ = false;
  uintptr_t window_ = 0;
  platform::Direct3D* d3d_ = nullptr;
  platform::Device* device_ = nullptr;
};
