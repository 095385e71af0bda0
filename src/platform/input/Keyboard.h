#pragma once
// Keyboards shaped after what the input layer calls of DirectInput 8: an input object, the system
// keyboard plus further attached keyboards found by enumeration, acquire, poll and a 256-byte
// state indexed by DirectInput scan codes (0x80 for a key that is down).
//
// Keyboard 0 is the system keyboard: SDL's keyboard state mapped to the DirectInput codes. SDL
// cannot tell keyboards apart, so keyboards 1-7 are virtual ones that tests attach and drive;
// tests may press keys on keyboard 0 too. A keyboard set to the foreground level can be acquired
// only while the window has the input focus: focus loss reads as a failed acquire.
#include <cstdint>

#include "platform/video/Window.h"

namespace platform {

constexpr int kMaxKeyboards = 8;
constexpr int kKeyboardStateSize = 256;
constexpr uint32_t kSystemKeyboardId = 0;

// The DirectInput scan code of an SDL scancode, 0 when the key has none.
uint8_t DikFromScancode(int scancode);

// The window's event loop tells of every key that goes down on the system keyboard (an SDL
// scancode; repeats are not told). A key that went down and up again between two looks at a
// keyboard reads as down at that keyboard's next look, so that a tap shorter than a frame is not
// lost; tests' virtual keys count their presses the same way.
void NoteKeyDown(int scancode);

class Keyboard {
 public:
  explicit Keyboard(uint32_t instanceId);

  uint32_t GetInstanceId() const { return instanceId_; }
  // Non-exclusive foreground level: the keyboard reads only while this window has the focus.
  void SetForeground(WindowHandle window);
  bool Acquire();
  void Unacquire() { acquired_ = false; }
  bool Poll() { return acquired_; }
  // Fills 256 bytes; false when the keyboard is not acquired or cannot be read.
  bool GetDeviceState(uint8_t state[kKeyboardStateSize]);

 private:
  uint32_t instanceId_;
  WindowHandle window_ = 0;
  bool foreground_ = false;
  bool acquired_ = false;
  uint32_t seenPresses_[kKeyboardStateSize] = {};  // the presses counted at the last look
};

// The DirectInput object: false when input cannot be had.
bool CreateInputSystem();
void ReleaseInputSystem();
bool IsInputSystemCreated();
// The instance ids of the attached keyboards, the system keyboard first; the count written.
int EnumerateKeyboards(uint32_t* ids, int capacity);
// A keyboard of an attached instance; null when it is not attached or no input object exists.
Keyboard* CreateKeyboard(uint32_t instanceId);
void ReleaseKeyboard(Keyboard* keyboard);

// Test hooks. Keyboards 1-7 exist only while attached; keys pressed on keyboard 0 add to SDL's.
void AttachVirtualKeyboard(int index, bool attached);
void SetVirtualKey(int index, uint8_t dik, bool down);
void ReleaseVirtualKeys();
// -1: follow the window system; 0: the window has no focus; 1: it has.
void SetKeyboardFocusOverride(int focus);
void SetKeyboardReadFailure(int index, bool fail);
void SetInputSystemFailure(bool fail);

}  // namespace platform
