#pragma once
// The interface through which the Application hands every game decision to the game: a chain of
// layers, the outermost given in AppParams. Each operation says when the Application calls it.
#include <cstdint>

#include "core/Result.h"
#include "platform/video/Window.h"

class AppCallback {
 public:
  virtual ~AppCallback() = default;

  // Once per frame while the run state is running.
  virtual void Update() = 0;
  // Every frame while suspended, with the suspension's exit code; non-zero resumes the game.
  virtual int32_t QueryResume(Result exitCode) = 0;
  // After the message loop of every pump pass that does not quit.
  virtual void Idle() = 0;

  // Six operations the Application never calls; the layers only pass them on.
  virtual void Reserved1(uint32_t) {}
  virtual void Reserved2(uint32_t) {}
  virtual void Reserved3(uint32_t, uint32_t, uint32_t) {}
  virtual void Reserved4(uint32_t, uint32_t, uint32_t) {}
  virtual void Reserved5(uint32_t, uint32_t, uint32_t) {}
  virtual void Reserved6(uint32_t, uint32_t, uint32_t, uint32_t) {}

  // First step of start-up, before the window exists; non-zero aborts start-up.
  virtual Result OnInitialize() = 0;
  // Last step of start-up, once window, device and frame list exist; non-zero aborts start-up.
  virtual Result OnCreate() = 0;
  // First step of shut-down.
  virtual void OnFinalize() = 0;
  // Last step of shut-down, after the device is released.
  virtual void OnRelease() = 0;
  // Once, when a suspend request is taken up.
  virtual void OnSuspend() = 0;
  // When QueryResume answered yes.
  virtual void OnResume() = 0;
  // After the device was reset: re-create device resources.
  virtual void OnDeviceReset() = 0;
  // Before the device is reset: release device resources.
  virtual void OnDeviceLost() = 0;
  // After OnDeviceReset; non-zero makes the message pump report quit.
  virtual int32_t AfterDeviceReset() = 0;
  // First call of the reset sequence.
  virtual void BeforeDeviceReset() = 0;
  // Every window message, before the framework handles it.
  virtual int32_t OnWindowMessage(platform::WindowHandle window, uint32_t message,
                                  uintptr_t wParam, intptr_t lParam) = 0;
};
