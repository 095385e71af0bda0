#pragma once
// Game controllers as the simulated I/O board reads them: buttons and axes of up to four pads,
// through SDL's game controller layer once the game's video is up. Tests put virtual pads in
// their place. Main thread only.
#include <cstdint>

namespace platform {

constexpr int kMaxGamepads = 4;

enum GamepadButton : uint32_t {
  kPadA = 1u << 0,
  kPadB = 1u << 1,
  kPadX = 1u << 2,
  kPadY = 1u << 3,
  kPadBack = 1u << 4,
  kPadGuide = 1u << 5,
  kPadStart = 1u << 6,
  kPadLeftStick = 1u << 7,
  kPadRightStick = 1u << 8,
  kPadLeftShoulder = 1u << 9,
  kPadRightShoulder = 1u << 10,
  kPadUp = 1u << 11,
  kPadDown = 1u << 12,
  kPadLeft = 1u << 13,
  kPadRight = 1u << 14,
};

enum GamepadAxis { kAxisLeftX, kAxisLeftY, kAxisRightX, kAxisRightY, kAxisLeftTrigger, kAxisRightTrigger, kAxisCount };

struct GamepadState {
  bool connected = false;
  uint32_t buttons = 0;              // GamepadButton bits
  int16_t axes[kAxisCount] = {};    // sticks -32768..32767 (down and right positive), triggers 0..32767
};

// Reads the pads in the order they were connected; fills `kMaxGamepads` states.
void ReadGamepads(GamepadState states[kMaxGamepads]);
// Closes every pad that was opened.
void CloseGamepads();

// Test hook: a virtual pad replaces pad `index` while set; null removes it.
void SetVirtualGamepad(int index, const GamepadState* state);

}  // namespace platform
