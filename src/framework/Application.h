#pragma once
// The one framework object of the program: it owns the window, the graphics device with its
// lost-device recovery, the frame timer and the frame's command list, and hands every game
// decision to the AppCallback chain. The game main drives it on the main thread:
//   while (!app.PumpMessages()) app.Frame();
#include <cstdint>

#include "framework/AppParams.h"
#include "framework/ApplicationBase.h"
#include "platform/video/Device.h"
#include "platform/video/Direct3D.h"
#include "platform/video/Window.h"

class Application : public ApplicationBase {
 public:
  // The singleton, built on first use and destroyed at program exit.
  static Application& Instance();

  // Tests build their own instances; the program uses Instance.
  Application();
  ~Application() override;

  Result Initialize(const AppParams* params) override;
  void Finalize() override;
  void Frame() override;
  bool PumpMessages() override;
  float GetFrameTime() override;
  float GetElapsedTime() override;
  float GetFrameRate() override;
  int32_t GetClientWidth() override;
  int32_t GetClientHeight() override;
  platform::ObjectId GetRenderTargetSurface() override;
  platform::ObjectId GetDepthStencilSurface() override;
  uintptr_t GetInstanceHandle() override;
  platform::WindowHandle GetWindowHandle() override;
  int64_t GetTimerFrequency() override;
  platform::Direct3D* GetDirect3D() override;
  platform::Device* GetDevice() override;

  // The procedure of the window class; messages go to the Application that made the window.
  static intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);

  int32_t GetBackBufferWidth() const { return backBufferWidth_; }
  int32_t GetBackBufferHeight() const { return backBufferHeight_; }
  int32_t IsDeviceLost() const { return deviceLost_; }

 private:
  Result CreateMainWindow(const AppParams& params);
  Result CreateDirect3D(const AppParams& params);
  Result ChooseBackBufferSize(const AppParams& params);
  void FillPresentParameters(int32_t verticalSync);
  Result CreateDevice();
  Result CreateCommandBuffers(int32_t words, int32_t entries);
  void ReleaseCommandBuffers();
  void ReleaseDevice();
  // Returns true only when the game asks to quit after the reset.
  bool ResetDevice();
  void RecordViewport(int32_t width, int32_t height);
  void InitTimer();
  void StartTimer();
  void UpdateTimer();
  intptr_t HandleMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam);

  uintptr_t instanceHandle_ = 0;
  platform::WindowHandle windowHandle_ = 0;
  int32_t backBufferWidth_ = 0;
  int32_t backBufferHeight_ = 0;
  float frameTime_ = 0.0f;
  float elapsedTime_ = 0.0f;
  int32_t timerStopped_ = 0;
  int64_t performanceFrequency_ = 0;
  int64_t baseCounter_ = 0;
  int64_t stopCounter_ = 0;
  int64_t lastCounter_ = 0;
  platform::Direct3D* direct3D_ = nullptr;
  platform::Device* device_ = nullptr;
  platform::ObjectId renderTargetSurface_ = 0;
  platform::ObjectId depthStencilSurface_ = 0;
  platform::PresentParameters presentParameters_ = {};
  platform::DeviceCaps caps_ = {};
  platform::DisplayMode desktopMode_ = {};
  uint32_t chosenWidth_ = 0;
  uint32_t chosenHeight_ = 0;
  uint32_t chosenRefreshRate_ = 0;
  uint32_t chosenFormat_ = 0;
  int32_t deviceLost_ = 0;
};
