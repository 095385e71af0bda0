#include "framework/ApplicationBase.h"

#include <cstdio>

#include "graphics/render/RenderCommandPlayer.h"
#include "platform/system/DebugOutput.h"

ApplicationBase::ApplicationBase() = default;

AppCallback* ApplicationBase::GetCallback() { return callback_; }

int32_t ApplicationBase::GetState() { return state_; }

Result ApplicationBase::GetExitCode() { return exitCode_; }

void ApplicationBase::Frame() {
  if (stepRequest_ > 0) {
    stepping_ = 1;
    --stepRequest_;
  }
  if (state_ == kAppRunning) {
    callback_->Update();
  } else if (state_ == kAppSuspended) {
    SuspensionStep();
  }
  stepping_ = 0;
  if (frameList_.HasBuffer()) RenderCommandPlayer::Instance().Play(frameList_);
}

void ApplicationBase::SuspensionStep() {
  if (suspendCountdown_ >= 0.0f) {
    suspendCountdown_ -= GetFrameTime();
    if (suspendCountdown_ <= 0.0f) {
      RequestExit(kOk);
      return;
    }
  }
  if (callback_->QueryResume(exitCode_) != 0) {
    state_ = kAppRunning;
    exitCode_ = kOk;
    callback_->OnResume();
  }
}

bool ApplicationBase::PumpMessages() {
  // Only a start-up that failed before the callback was stored leaves it null; that start-up
  // also requested the exit, so the pump quits here.
  if (callback_ == nullptr) return true;
  if (state_ == kAppSuspendRequested) {
    callback_->OnSuspend();
    state_ = kAppSuspended;
  } else if (state_ == kAppQuit) {
    return true;
  }
  callback_->Idle();
  return false;
}

void ApplicationBase::RequestExit(Result code) {
  if (state_ >= kAppQuit) return;
  state_ = kAppQuit;
  exitCode_ = code;
}

// A suspension or a quit already in force is never replaced, so its code survives.
void ApplicationBase::Suspend(Result code) {
  if (state_ >= kAppSuspendRequested) return;
  state_ = kAppSuspendRequested;
  suspendCountdown_ = exitDelay_;
  exitCode_ = code;
  // The error screen that follows is only a picture; a headless run's log says why it came.
  char line[64];
  std::snprintf(line, sizeof line, "game suspended: status 0x%08X\n", static_cast<unsigned>(code));
  platform::OutputDebugString(line);
}

int32_t ApplicationBase::IsPaused() { return paused_ != 0 && stepping_ == 0 ? 1 : 0; }

void ApplicationBase::SetPause(int32_t pause) {
  pauseCount_ += pause != 0 ? 1 : -1;
  if (pauseCount_ < 0) pauseCount_ = 0;
  paused_ = pauseCount_ > 0 ? 1 : 0;
}

void ApplicationBase::StepFrame() {
  if (paused_ != 0) stepRequest_ = 1;
}

int32_t ApplicationBase::GetViewportX() { return viewport_.x; }
int32_t ApplicationBase::GetViewportY() { return viewport_.y; }
int32_t ApplicationBase::GetViewportWidth() { return viewport_.width; }
int32_t ApplicationBase::GetViewportHeight() { return viewport_.height; }
int32_t ApplicationBase::GetLetterboxX() { return letterbox_.x; }
int32_t ApplicationBase::GetLetterboxY() { return letterbox_.y; }
int32_t ApplicationBase::GetLetterboxWidth() { return letterbox_.width; }
int32_t ApplicationBase::GetLetterboxHeight() { return letterbox_.height; }

void ApplicationBase::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  viewport_ = IntRect{x, y, width, height};
}

int32_t ApplicationBase::GetAspectMode() { return aspectMode_; }

void ApplicationBase::SetAspectMode(int32_t mode) {
  if (mode < 3) aspectMode_ = mode;
}

float ApplicationBase::GetAspectRatio() { return aspectRatio_; }

void ApplicationBase::ComputeLetterbox() {
  const IntRect& view = viewport_;
  if (aspectMode_ == kAspectNone) {
    letterbox_ = view;
    // A viewport without height has no ratio; keep the last one rather than store inf or NaN.
    if (view.height != 0) {
      aspectRatio_ = static_cast<float>(view.width) / static_cast<float>(view.height);
    }
    return;
  }
  if (aspectMode_ == kAspect4x3) aspectRatio_ = 4.0f / 3.0f;
  if (aspectMode_ == kAspect16x9) aspectRatio_ = 16.0f / 9.0f;
  const float ratio = aspectRatio_;
  // Another mode keeps the previous ratio, which is 0 before the first frame: then there is
  // nothing to correct and the letterbox is the viewport.
  if (!(ratio > 0.0f)) {
    letterbox_ = view;
    return;
  }
  int32_t width = view.width;
  if (static_cast<float>(view.width) * (1.0f / ratio) > static_cast<float>(view.height)) {
    width = static_cast<int32_t>(ratio * static_cast<float>(view.height));
  }
  const int32_t height = static_cast<int32_t>(static_cast<float>(width) * (1.0f / ratio));
  letterbox_.width = width;
  letterbox_.height = height;
  letterbox_.x = (view.width - width) / 2 + view.x;
  letterbox_.y = (view.height - height) / 2 + view.y;
}

void ApplicationBase::GetClearColor(PackedColor* color) {
  if (color != nullptr) *color = clearColor_;
}

void ApplicationBase::SetClearColor(uint32_t argb) { clearColor_ = PackedColor(argb); }

RenderCommandWriter* ApplicationBase::GetCommandWriter() { return &writer_; }

RenderCommandList* ApplicationBase::GetFrameCommandList() { return &frameList_; }

// The merged entries point into the submitted list's words, which the caller leaves untouched
// until the frame list is played at the end of this frame.
void ApplicationBase::SubmitCommandList(const RenderCommandList* list) {
  if (list == nullptr || list->EntryCount() == 0 || !frameList_.HasBuffer()) return;
  // The merge keeps what fits and drops the rest; say so once rather than every frame.
  static bool reported = false;
  if (frameList_.MergeFrom(*list) != kOk && !reported) {
    reported = true;
    platform::OutputDebugString("framework: the frame list is full; runs were dropped\n");
  }
}

int32_t ApplicationBase::IsCursorVisible() { return cursorVisible_; }

int64_t ApplicationBase::GetTimerFrequency() { return 0; }

platform::Direct3D* ApplicationBase::GetDirect3D() { return nullptr; }

platform::Device* ApplicationBase::GetDevice() { return nullptr; }
