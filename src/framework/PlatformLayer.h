#pragma once
// The outermost callback layer: it owns the cabinet's JVS I/O bus (started before anything else,
// polled in every idle pass, closed last) and the built-in shaders, picks the display's aspect
// mode from the cabinet's I/O configuration and suspends the game for a cabinet fault or the
// TEST switch. Everything else it forwards to the service layer.
#include "framework/AppCallback.h"

class PlatformLayer : public AppCallback {
 public:
  explicit PlatformLayer(AppCallback* next) : next_(next) {}

  // Runs before every JVS poll; the launcher reads the simulated cabinet's control panel there.
  // Null for none.
  void SetBeforePoll(void (*beforePoll)()) { beforePoll_ = beforePoll; }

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
  AppCallback* next_;
  void (*beforePoll_)() = nullptr;
};
