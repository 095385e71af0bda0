/*
 * Emulates DirectInput keyboards on one mutex-guarded KeyboardWorld, which holds the input-object
 * flag, attached indices, test key bytes, per-key press counters and test failure switches. A
 * Keyboard is made only for an attached index while the input object exists. It must Acquire,
 * which checks attachment and, at foreground level, window focus, before GetDeviceState merges
 * test keys, SDL's live keys for index 0 and presses counted since that keyboard's last read.
 * NoteKeyDown counts presses for keyboard 0 only.
 */
#include "platform/input/Keyboard.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

struct KeyboardWorld {
  std::mutex lock;
  bool created = false;
  bool createFails = false;
  // Only keyboard 0 starts attached, and AttachVirtualKeyboard never changes index 0.
  bool attached[kMaxKeyboards] = {true};
  bool readFails[kMaxKeyboards] = {};
  uint8_t virtualKeys[kMaxKeyboards][kKeyboardStateSize] = {};
  uint32_t presses[kMaxKeyboards][kKeyboardStateSize] = {};  // key-downs counted per key
  int focusOverride = -1;
};

KeyboardWorld& World() {
  static KeyboardWorld world;
  return world;
}

bool ValidIndex(int index) { return index >= 0 && index < kMaxKeyboards; }

bool WindowHasFocus(WindowHandle window) {
  KeyboardWorld& world = World();
  if (world.focusOverride >= 0) return world.focusOverride != 0;
  return SDL_GetKeyboardFocus() == reinterpret_cast<SDL_Window*>(window);
}

void AddSdlKeys(uint8_t* state) {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  if (keys == nullptr) return;
  for (int scancode = 0; scancode < count; ++scancode) {
    if (keys[scancode] == 0) continue;
    const uint8_t dik = DikFromScancode(scancode);
    // This only sets bytes and never clears them, so test keys already copied in stay down.
    if (dik != 0) state[dik] = 0x80;
  }
}

}  // namespace

void NoteKeyDown(int scancode) {
  const uint8_t dik = DikFromScancode(scancode);
  if (dik == 0) return;
  std::lock_guard<std::mutex> hold(World().lock);
  ++World().presses[0][dik];
}

// A new keyboard starts from the presses counted so far: a tap before it existed is not its own.
Keyboard::Keyboard(uint32_t instanceId) : instanceId_(instanceId) {
  KeyboardWorld& world = World();
  std::lock_guard<std::mutex> hold(world.lock);
  const int index = static_cast<int>(instanceId_);
  // An out-of-range id leaves seenPresses_ all zero.
  if (ValidIndex(index)) std::memcpy(seenPresses_, world.presses[index], sizeof seenPresses_);
}

void Keyboard::SetForeground(WindowHandle window) {
  window_ = window;
  foreground_ = window != 0;
}

bool Keyboard::Acquire() {
  std::lock_guard<std::mutex> hold(World().lock);
  const int index = static_cast<int>(instanceId_);
  // With no foreground window set, the focus check is skipped.
  acquired_ = ValidIndex(index) && World().attached[index] && (!foreground_ || WindowHasFocus(window_));
  return acquired_;
}

bool Keyboard::GetDeviceState(uint8_t state[kKeyboardStateSize]) {
  // Focus is checked only in Acquire, so a keyboard stays readable after focus loss until it is
  // acquired again.
  if (!acquired_) return false;
  KeyboardWorld& world = World();
  std::lock_guard<std::mutex> hold(world.lock);
  const int index = static_cast<int>(instanceId_);
  if (!ValidIndex(index) || !world.attached[index] || world.readFails[index]) return false;
  std::memcpy(state, world.virtualKeys[index], kKeyboardStateSize);
  if (index == 0) AddSdlKeys(state);
  // For a tap between two reads, the counter went from 3 to 4 while the key bytes show the key up,
  // so this read gives 0x80 once and stores 4, and the next read shows it up.
  for (int dik = 0; dik < kKeyboardStateSize; ++dik) {
    if (world.presses[index][dik] == seenPresses_[dik]) continue;
    state[dik] = 0x80;
    seenPresses_[dik] = world.presses[index][dik];
  }
  return true;
}

bool CreateInputSystem() {
  std::lock_guard<std::mutex> hold(World().lock);
  if (World().createFails) return false;
  World().created = true;
  return true;
}

void ReleaseInputSystem() {
  std::lock_guard<std::mutex> hold(World().lock);
  World().created = false;
}

bool IsInputSystemCreated() {
  std::lock_guard<std::mutex> hold(World().lock);
  return World().created;
}

int EnumerateKeyboards(uint32_t* ids, int capacity) {
  KeyboardWorld& world = World();
  std::lock_guard<std::mutex> hold(world.lock);
  int count = 0;
  // Ids are indices in ascending order, so keyboard 0 comes first; with no input object, or a
  // capacity of 0 or less, the result is 0.
  for (int i = 0; i < kMaxKeyboards && count < capacity; ++i) {
    if (world.created && world.attached[i]) ids[count++] = static_cast<uint32_t>(i);
  }
  return count;
}

Keyboard* CreateKeyboard(uint32_t instanceId) {
  {
    KeyboardWorld& world = World();
    std::lock_guard<std::mutex> hold(world.lock);
    const int index = static_cast<int>(instanceId);
    if (!world.created || !ValidIndex(index) || !world.attached[index]) return nullptr;
  }
  return new Keyboard(instanceId);
}

void ReleaseKeyboard(Keyboard* keyboard) { delete keyboard; }

void AttachVirtualKeyboard(int index, bool attached) {
  std::lock_guard<std::mutex> hold(World().lock);
  if (index > 0 && index < kMaxKeyboards) World().attached[index] = attached;
}

void SetVirtualKey(int index, uint8_t dik, bool down) {
  std::lock_guard<std::mutex> hold(World().lock);
  if (!ValidIndex(index)) return;
  uint8_t& key = World().virtualKeys[index][dik];
  // Only an up-to-down change counts as a press; setting a held key down again does not.
  if (down && key == 0) ++World().presses[index][dik];
  key = down ? 0x80 : 0;
}

void ReleaseVirtualKeys() {
  std::lock_guard<std::mutex> hold(World().lock);
  // Press counters are kept, so a key released here still reads down once at a keyboard that has
  // not yet seen its press.
  std::memset(World().virtualKeys, 0, sizeof World().virtualKeys);
}

void SetKeyboardFocusOverride(int focus) {
  std::lock_guard<std::mutex> hold(World().lock);
  World().focusOverride = focus;
}

void SetKeyboardReadFailure(int index, bool fail) {
  std::lock_guard<std::mutex> hold(World().lock);
  if (ValidIndex(index)) World().readFails[index] = fail;
}

void SetInputSystemFailure(bool fail) {
  std::lock_guard<std::mutex> hold(World().lock);
  World().createFails = fail;
}

}  // namespace platform
