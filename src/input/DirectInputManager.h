#pragma once
// Owns the input system the keyboards are created from, and the window they belong to.
#include "core/Result.h"
#include "platform/video/Window.h"

class DirectInputManager {
 public:
  static DirectInputManager& Instance();

  // 0, or 0x80000000 when the input system cannot be had.
  Result Create(platform::WindowHandle window);
  void Release();
  bool IsCreated() const { return created_; }
  platform::WindowHandle GetWindow() const { return window_; }

 private:
  bool created_ = false;
  platform::WindowHandle window_ = 0;
};
