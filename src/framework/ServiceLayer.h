#pragma once
// The middle callback layer: it owns the engine services (the game's heap, the renderer's command
// buffers, the shader tables, the file loader, the input devices, sound, sprites and particles),
// runs the idle step's engine work and recovers device resources around a device reset. The
// game layer behind it runs the game.
#include "framework/AppCallback.h"

class ServiceLayer : public AppCallback {
 public:
  explicit ServiceLayer(AppCallback* next) : next_(next) {}

  void Update() override;
  int32_t QueryResume(Result exitCode) override;
  void Idle() override;
  void Reserved1(uint32_t a) override;
  void Reserved2(uint32_t a) override;
  void Reserved3(uint32_t a, uint32_t b, uint32_t c) override;
  void Reserved4(uint32_t a, uint32_t b, uint32_t c) override;
  void Reserved5(uint32_t a, uint32_t b, uint32_t c) override;
  void Reserved6(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
  Result OnInitialize() override;
  Result OnCreate() override;
  void OnFinalize() override;
  void OnRelease() override;
  void OnSuspend() override;
  void OnResume() override;
  void OnDeviceReset() override;
  void OnDeviceLost() override;
  int32_t AfterDeviceReset() override;
  void BeforeDeviceReset() override;
  int32_t OnWindowMessage(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) override;

 private:
  void StartServices();
  void StopServices();

  AppCallback* next_;
  void* soundWork_ = nullptr;  // the sound layer's work area while it runs
  void* particleBlock_ = nullptr;  // the four particle pools
};
