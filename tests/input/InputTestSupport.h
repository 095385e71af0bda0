#pragma once
// Puts the input singletons and the platform keyboards back as found.
#include "input/InputDevice.h"
#include "input/InputManager.h"
#include "input/InputRecorder.h"
#include "input/KeyboardDevice.h"
#include "input/PadDevice.h"
#include "input/PadSource.h"
#include "platform/input/Keyboard.h"

// A pad source whose words the test sets.
class FakePadSource final : public PadSource {
 public:
  uint16_t players = 2;
  uint8_t system = 0;
  uint32_t words[4] = {};

  void GetLayout(uint16_t* playerCount, uint16_t* bytesPerPlayer) override {
    *playerCount = players;
    *bytesPerPlayer = 2;
  }
  void Read(uint8_t* systemByte, uint32_t out[4]) override {
    *systemByte = system;
    for (int i = 0; i < 4; ++i) out[i] = words[i];
  }
};

class InputWorld {
 public:
  InputWorld() {
    ShutdownInputDevices();
    platform::SetKeyboardFocusOverride(1);
  }
  ~InputWorld() {
    // Nothing held any more, so the manager's words (which outlive a test) start from zero.
    InputRecorder::Instance().Stop();
    platform::ReleaseVirtualKeys();
    SetPadSource(nullptr);
    UpdateInputDevices();
    InputManager::Instance().Update();
    ShutdownInputDevices();
    SetPadSource(nullptr);
    PadDevice::Instance().SetRepeat(30, 5);
    KeyboardDevice::Instance().SetRepeat(30, 5);
    InputManager::Instance().Shutdown();
    InputManager::Instance().SetReadLevel(-1, -1);
    InputRecorder::Instance().Free();
    platform::ReleaseVirtualKeys();
    for (int i = 1; i < platform::kMaxKeyboards; ++i) platform::AttachVirtualKeyboard(i, false);
    platform::SetKeyboardReadFailure(0, false);
    platform::SetKeyboardFocusOverride(-1);
    platform::SetInputSystemFailure(false);
  }
};
