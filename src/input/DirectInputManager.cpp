/*
 * Keeps one process-wide manager that creates the platform input system and remembers its window;
 * Release shuts the system down only after a successful Create.
 */
#include "input/DirectInputManager.h"

#include "platform/input/Keyboard.h"

DirectInputManager& DirectInputManager::Instance() {
  static DirectInputManager manager;
  return manager;
}

Result DirectInputManager::Create(platform::WindowHandle window) {
  if (!platform::CreateInputSystem()) return kErrFailure;
  created_ = true;
  window_ = window;
  return kOk;
}

void DirectInputManager::Release() {
  if (created_) platform::ReleaseInputSystem();
  created_ = false;
  window_ = 0;
}
