#pragma once
// The PC keyboards: the system keyboard (keyboard 0) and up to seven more found by enumeration.
// Each one's 110 keys of the program's key codes become state bytes: 0x80 held, 0x40 newly
// pressed, 0x20 newly released, 0x10 auto-repeat. A keyboard that cannot be acquired or read
// keeps its last states and reads as absent until it can again.
#include "input/InputDevice.h"
#include "input/KeyCodes.h"
#include "platform/input/Keyboard.h"

class KeyboardDevice final : public InputDevice {
 public:
  static constexpr int kMaxKeyboards = 8;
  static constexpr uint8_t kHeld = 0x80;
  static constexpr uint8_t kPressed = 0x40;
  static constexpr uint8_t kReleased = 0x20;
  static constexpr uint8_t kRepeat = 0x10;

  static KeyboardDevice& Instance();
  ~KeyboardDevice() override;

  // 0 (also when already enabled), or 0x80000000 when the system keyboard cannot be set up.
  Result Enable() override;
  void Disable() override;
  void Update() override;
  int GetKind() const override { return 1; }

  // Looks for keyboards again (while enabled).
  void Rescan();
  void ReleaseAll();
  int GetKeyboardCount() const { return count_; }
  int GetCapacity() const { return kMaxKeyboards; }
  // The state byte of a key; 0 when the keyboard does not exist or was not read.
  uint8_t GetKeyState(int keyboard, int keyCode) const;
  // Ignored when either value is negative.
  void SetRepeat(int delay, int interval);
  // 1 read, 0 not acquired, -1 read failed.
  int GetStatus(int keyboard) const;

 private:
  struct Record {
    int32_t status;
    int32_t holdCounters[kKeyCodeCount];
    uint8_t states[kKeyCodeCount];
  };

  platform::Keyboard* Open(uint32_t instanceId);
  void Enumerate();
  void UpdateKeys(Record& record);

  platform::Keyboard* keyboards_[kMaxKeyboards] = {};
  int32_t count_ = 0;
  int32_t repeatDelay_ = 30;
  int32_t repeatInterval_ = 5;
  Record records_[kMaxKeyboards] = {};
  uint8_t raw_[platform::kKeyboardStateSize] = {};
  bool enabled_ = false;
};
