#pragma once
// The platform-neutral half of the Application: the run state machine (running, suspended for a
// cabinet fault, quitting), pause and single-step, the viewport and letterbox rectangles, the
// clear colour and the frame command list with its writer. Application adds window, device and
// timer.
#include <cstdint>

#include "core/PackedColor.h"
#include "core/Result.h"
#include "framework/AppCallback.h"
#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandWriter.h"
#include "platform/video/Device.h"
#include "platform/video/Direct3D.h"

struct AppParams;

// Run states.
constexpr int32_t kAppCreated = 0;
constexpr int32_t kAppRunning = 1;
constexpr int32_t kAppSuspendRequested = 2;
constexpr int32_t kAppSuspended = 3;
constexpr int32_t kAppQuit = 4;

// Aspect modes.
constexpr int32_t kAspectNone = 0;
constexpr int32_t kAspect4x3 = 1;
constexpr int32_t kAspect16x9 = 2;

constexpr uint32_t kDefaultClearColor = 0xFF212021;

class ApplicationBase {
 public:
  ApplicationBase();
  virtual ~ApplicationBase() = default;
  ApplicationBase(const ApplicationBase&) = delete;
  ApplicationBase& operator=(const ApplicationBase&) = delete;

  virtual AppCallback* GetCallback();
  virtual int32_t GetState();
  virtual Result GetExitCode();
  virtual Result Initialize(const AppParams* params) = 0;
  virtual void Finalize() = 0;
  virtual void Frame();
  virtual bool PumpMessages();
  virtual void RequestExit(Result code);
  virtual void Suspend(Result code);
  virtual int32_t IsPaused();
  virtual void SetPause(int32_t pause);
  virtual void StepFrame();
  virtual float GetFrameTime() = 0;
  virtual float GetElapsedTime() = 0;
  virtual float GetFrameRate() = 0;
  virtual int32_t GetClientWidth() = 0;
  virtual int32_t GetClientHeight() = 0;
  virtual int32_t GetViewportX();
  virtual int32_t GetViewportY();
  virtual int32_t GetViewportWidth();
  virtual int32_t GetViewportHeight();
  virtual int32_t GetLetterboxX();
  virtual int32_t GetLetterboxY();
  virtual int32_t GetLetterboxWidth();
  virtual int32_t GetLetterboxHeight();
  virtual void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual int32_t GetAspectMode();
  virtual void SetAspectMode(int32_t mode);
  virtual float GetAspectRatio();
  virtual void GetClearColor(PackedColor* color);
  virtual void SetClearColor(uint32_t argb);
  virtual RenderCommandWriter* GetCommandWriter();
  virtual RenderCommandList* GetFrameCommandList();
  virtual void SubmitCommandList(const RenderCommandList* list);
  virtual platform::ObjectId GetRenderTargetSurface() = 0;
  virtual platform::ObjectId GetDepthStencilSurface() = 0;
  virtual int32_t IsCursorVisible();
  virtual uintptr_t GetInstanceHandle() = 0;
  virtual platform::WindowHandle GetWindowHandle() = 0;
  virtual int64_t GetTimerFrequency();
  virtual platform::Direct3D* GetDirect3D();
  virtual platform::Device* GetDevice();

 protected:
  struct IntRect {
    int32_t x, y, width, height;
  };

  // One frame of the suspended state: count the exit delay down, else ask the game to resume.
  void SuspensionStep();
  // Computes the letterbox rectangle for the aspect mode from the viewport rectangle.
  void ComputeLetterbox();

  AppCallback* callback_ = nullptr;
  int32_t state_ = kAppCreated;
  Result exitCode_ = kOk;
  int32_t paused_ = 0;
  int32_t pauseCount_ = 0;
  int32_t stepping_ = 0;
  int32_t stepRequest_ = 0;
  float exitDelay_ = -1.0f;       // seconds; negative waits for the game's permission
  float suspendCountdown_ = 0.0f;
  int32_t aspectMode_ = kAspectNone;
  float aspectRatio_ = 0.0f;      // 0 until the first frame
  IntRect viewport_ = {};
  IntRect letterbox_ = {};        // the area drawn after aspect correction
  PackedColor clearColor_{kDefaultClearColor};
  RenderCommandWriter writer_;
  RenderCommandList frameList_;
  void* commandBuffer_ = nullptr;
  int32_t cursorVisible_ = 0;
};
