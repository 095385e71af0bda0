/*
 * Manages up to eight platform keyboards as one device. Enable opens the system keyboard and then
 * enumerates the others. Update acquires, polls and reads each keyboard into one shared raw
 * buffer, then turns that buffer into per-key state bytes in the keyboard's own record, which
 * GetKeyState serves to InputManager. A record's status decides whether its states are visible.
 * After a failed acquire or read, the previous states stay in place but are hidden.
 */
#include "input/KeyboardDevice.h"

#include <cstring>

#include "input/DirectInputManager.h"
#include "platform/system/ProgramEnding.h"

KeyboardDevice& KeyboardDevice::Instance() {
  static KeyboardDevice device;
  return device;
}

KeyboardDevice::~KeyboardDevice() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  ReleaseAll();
}

// A keyboard set up as every keyboard of the game: foreground level when a window is known.
platform::Keyboard* KeyboardDevice::Open(uint32_t instanceId) {
  platform::Keyboard* keyboard = platform::CreateKeyboard(instanceId);
  if (keyboard == nullptr) return nullptr;
  const platform::WindowHandle window = DirectInputManager::Instance().GetWindow();
  // The window comes from DirectInputManager, so Create must run before Enable for the foreground
  // setting to be applied.
  if (window != 0) keyboard->SetForeground(window);
  return keyboard;
}

Result KeyboardDevice::Enable() {
  // A second Enable neither reopens keyboard 0 nor enumerates again; Rescan is what looks for new
  // keyboards.
  if (enabled_) return kOk;
  platform::Keyboard* system = Open(platform::kSystemKeyboardId);
  if (system == nullptr) return kErrFailure;
  keyboards_[0] = system;
  count_ = 1;
  enabled_ = true;
  Enumerate();
  return kOk;
}

void KeyboardDevice::Disable() {
  ReleaseAll();
  enabled_ = false;
}

// Adds every attached keyboard that is not one of ours yet, up to eight.
void KeyboardDevice::Enumerate() {
  uint32_t ids[kMaxKeyboards];
  const int found = platform::EnumerateKeyboards(ids, kMaxKeyboards);
  for (int i = 0; i < found && count_ < kMaxKeyboards; ++i) {
    bool known = false;
    // An id that is already open, including the system keyboard's, is skipped, so a rescan adds
    // only new keyboards.
    for (int k = 0; k < count_; ++k) known = known || keyboards_[k]->GetInstanceId() == ids[i];
    if (known) continue;
    platform::Keyboard* keyboard = Open(ids[i]);
    if (keyboard == nullptr) continue;
    keyboards_[count_] = keyboard;
    records_[count_].status = 1;
    ++count_;
  }
}

void KeyboardDevice::Rescan() {
  if (enabled_) Enumerate();
}

void KeyboardDevice::ReleaseAll() {
  for (int i = 0; i < count_; ++i) {
    keyboards_[i]->Unacquire();
    platform::ReleaseKeyboard(keyboards_[i]);
    keyboards_[i] = nullptr;
  }
  // Also clears the states and counters, so re-enabling starts with no key held.
  std::memset(records_, 0, sizeof records_);
  count_ = 0;
}

void KeyboardDevice::UpdateKeys(Record& record) {
  for (int code = kFirstKeyCode; code < kKeyCodeCount; ++code) {
    // The raw buffer is indexed by scan code, and any non-zero byte counts as down.
    const bool down = raw_[DikOfKeyCode(code)] != 0;
    const bool wasHeld = (record.states[code] & kHeld) != 0;
    // The first down frame gives held plus pressed, the first up frame after a hold gives
    // released, and otherwise an up key is 0.
    uint8_t state = down ? static_cast<uint8_t>(kHeld | (wasHeld ? 0 : kPressed)) : (wasHeld ? kReleased : 0);
    int32_t& counter = record.holdCounters[code];
    // Both a press and a release restart the counter, and a press also repeats at once.
    if (state & (kPressed | kReleased)) {
      counter = 0;
      if (state & kPressed) state |= kRepeat;
    }
    // Released keys count down; stopping at -1 keeps a long-idle key from wrapping the counter
    // and changes nothing, since only counts at or above the delay repeat.
    if (down) {
      ++counter;
    } else if (counter > -1) {
      --counter;
    }
    // With delay 30 and interval 5, a held key repeats on the frames where the counter is 1 (the
    // press), 30, 35, 40 and so on.
    const int32_t past = counter - repeatDelay_;
    // An interval of 0 repeats on every frame from the delay onward.
    if (past >= 0 && (repeatInterval_ == 0 || past % repeatInterval_ == 0)) state |= kRepeat;
    record.states[code] = state;
  }
}

void KeyboardDevice::Update() {
  for (int i = 0; i < count_; ++i) {
    Record& record = records_[i];
    platform::Keyboard* keyboard = keyboards_[i];
    // A keyboard that cannot be acquired is skipped this frame with status 0, which hides its
    // older states.
    if (!keyboard->Acquire()) {
      record.status = 0;
      continue;
    }
    record.status = 1;
    keyboard->Poll();
    // raw_ is shared by all keyboards, so each keyboard is converted right after its own read.
    if (!keyboard->GetDeviceState(raw_)) {
      record.status = -1;
      continue;
    }
    UpdateKeys(record);
  }
}

uint8_t KeyboardDevice::GetKeyState(int keyboard, int keyCode) const {
  if (keyboard < 0 || keyboard >= count_ || records_[keyboard].status != 1) return 0;
  if (keyCode < kFirstKeyCode || keyCode >= kKeyCodeCount) return 0;
  return records_[keyboard].states[keyCode];
}

int KeyboardDevice::GetStatus(int keyboard) const {
  return (keyboard >= 0 && keyboard < count_) ? records_[keyboard].status : 0;
}

void KeyboardDevice::SetRepeat(int delay, int interval) {
  // The values are checked together: if either is negative, neither changes.
  if (delay < 0 || interval < 0) return;
  repeatDelay_ = delay;
  repeatInterval_ = interval;
}
