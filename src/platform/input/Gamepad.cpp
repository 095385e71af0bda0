/*
 * Polls up to kMaxGamepads SDL game controllers into fixed slots, and a test's virtual pad takes
 * the place of any slot it is set for. ReadGamepads starts SDL's controller subsystem lazily, once
 * video is up. It then pumps controller state, closes detached pads and opens new ones into free
 * slots before reading each slot. All of this shares one function-local PadWorld; CloseGamepads
 * drops the pads and the subsystem, and the next ReadGamepads starts both again.
 */
#include "platform/input/Gamepad.h"

#include <SDL.h>

namespace platform {

namespace {

// A slot's index is the pad index ReadGamepads reports, and a set virtual pad overrides its slot
// whether or not hardware is open.
struct PadWorld {
  SDL_GameController* open[kMaxGamepads] = {};
  bool subsystemStarted = false;
  bool virtualSet[kMaxGamepads] = {};
  GamepadState virtualPads[kMaxGamepads];
};

PadWorld& World() {
  static PadWorld world;
  return world;
}

constexpr struct {
  SDL_GameControllerButton button;
  uint32_t bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kPadA}, {SDL_CONTROLLER_BUTTON_B, kPadB}, {SDL_CONTROLLER_BUTTON_X, kPadX},
    {SDL_CONTROLLER_BUTTON_Y, kPadY}, {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
    {SDL_CONTROLLER_BUTTON_GUIDE, kPadGuide}, {SDL_CONTROLLER_BUTTON_START, kPadStart},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftStick}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder}, {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight},
};

// Pads are looked for only once the game has started SDL's video (and with it the event loop
// that keeps their state current); before that, and in tests, there are none.
bool StartSubsystem() {
  PadWorld& world = World();
  if (world.subsystemStarted) return true;
  // Neither failure marks the subsystem started, so a later call tries again: once video is up, or
  // after a failed SDL_InitSubSystem.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  world.subsystemStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return world.subsystemStarted;
}

bool IsOpen(SDL_JoystickID id) {
  for (SDL_GameController* pad : World().open) {
    if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
  }
  return false;
}

// Detached pads are closed first to free their slots, and each new controller takes the lowest
// empty slot, so open pads keep their index: with pads in slots 0 and 1, unplugging the first and
// plugging in another puts it in slot 0.
void RefreshPads() {
  PadWorld& world = World();
  for (SDL_GameController*& pad : world.open) {
    if (pad != nullptr && !SDL_GameControllerGetAttached(pad)) {
      SDL_GameControllerClose(pad);
      pad = nullptr;
    }
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    // IsOpen stops a controller from being opened twice across refreshes; with all slots full,
    // extra controllers stay unopened.
    if (!SDL_IsGameController(i) || IsOpen(SDL_JoystickGetDeviceInstanceID(i))) continue;
    for (SDL_GameController*& pad : world.open) {
      if (pad == nullptr) {
        pad = SDL_GameControllerOpen(i);
        break;
      }
    }
  }
}

GamepadState ReadPad(SDL_GameController* pad) {
  GamepadState state;
  if (pad == nullptr) return state;
  state.connected = true;
  for (const auto& entry : kButtons) {
    if (SDL_GameControllerGetButton(pad, entry.button) != 0) state.buttons |= entry.bit;
  }
  // The cast takes GamepadAxis to list the axes in SDL's axis order.
  for (int axis = 0; axis < kAxisCount; ++axis) {
    state.axes[axis] = SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
  }
  return state;
}

}  // namespace

void ReadGamepads(GamepadState states[kMaxGamepads]) {
  PadWorld& world = World();
  const bool hardware = StartSubsystem();
  if (hardware) {
    SDL_GameControllerUpdate();
    RefreshPads();
  }
  for (int i = 0; i < kMaxGamepads; ++i) {
    if (world.virtualSet[i]) {
      states[i] = world.virtualPads[i];
    } else {
      states[i] = hardware ? ReadPad(world.open[i]) : GamepadState();
    }
  }
}

void CloseGamepads() {
  PadWorld& world = World();
  for (SDL_GameController*& pad : world.open) {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  if (world.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  world.subsystemStarted = false;
}

void SetVirtualGamepad(int index, const GamepadState* state) {
  if (index < 0 || index >= kMaxGamepads) return;
  PadWorld& world = World();
  world.virtualSet[index] = state != nullptr;
  if (state != nullptr) world.virtualPads[index] = *state;
}

}  // namespace platform
