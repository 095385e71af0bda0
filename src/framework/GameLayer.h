#pragma once
// The inner callback layer: it runs the game through the game module and the arcade system. It
// builds the game module at start-up and after every resume and starts the scene flow at the
// boot scene; each frame it runs the game's logic and records the scenes; when the game is
// suspended (a cabinet fault or the test menu) it stops the scenes and takes the game module
// down, and while suspended the arcade system decides when the game may resume.
#include "framework/AppCallback.h"

class GameLayer : public AppCallback {
 public:
  GameLayer() = default;

  // The frame: logic update unless paused, recording of the scenes, submission to the
  // Application, the arcade system's update.
  void Update() override;
  // The arcade system's answer for the suspension's code: non-zero on the frame the operator
  // leaves the test menu.
  int32_t QueryResume(Result exitCode) override;
  void Idle() override {}
  Result OnInitialize() override { return kOk; }
  // The arcade system, the game module and the scene flow; 1 when the game module fails.
  Result OnCreate() override;
  void OnFinalize() override;
  void OnRelease() override {}
  void OnSuspend() override;
  void OnResume() override;
  void OnDeviceReset() override {}
  void OnDeviceLost() override {}
  int32_t AfterDeviceReset() override { return 0; }
  void BeforeDeviceReset() override {}
  int32_t OnWindowMessage(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) override {
    return 0;
  }

 private:
  void StartGame();
};
