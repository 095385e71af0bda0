#include "platform/audio/SdlAudio.h"

#include <alsa/asoundlib.h>

#include <cstring>
#include <string>

#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"

namespace platform {

namespace {

struct SdlAudioState {
  int users = 0;
  int openDevices = 0;
  bool silent = false;  // a driver or card failed: the dummy driver for the rest of the run
};

SdlAudioState& State() {
  static SdlAudioState state;
  return state;
}

// ALSA writes a line to stderr for every device name it cannot resolve while SDL looks for a
// card (eight or more per attempt on a machine without one); SDL's error already says why the
// card could not be opened.
void DropAlsaLine(const char*, int, const char*, int, const char*, ...) {}

bool OnDummyDriver() {
  const char* current = SDL_GetCurrentAudioDriver();
  return current != nullptr && std::strcmp(current, "dummy") == 0;
}

// Override priority: a driver named in SDL_AUDIODRIVER must not win over --headless, nor over a
// card already found missing.
void ChooseDriver() {
  if (Settings().headless || State().silent) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
}

// The one line of the run that says sound is off, with SDL's reason; the game goes on silent.
void SaySoundOff(const std::string& what) {
  State().silent = true;
  const std::string line = "sound: " + what + " (" + SDL_GetError() +
                           "); sound is off, the game plays silent on SDL's dummy driver\n";
  OutputDebugString(line.c_str());
}

std::string DriverName() {
  const char* current = SDL_GetCurrentAudioDriver();
  if (current == nullptr) current = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  return current != nullptr ? current : "default";
}

}  // namespace

bool StartSdlAudio() {
  SdlAudioState& state = State();
  if (state.users > 0) {
    ++state.users;
    return true;
  }
  snd_lib_error_set_handler(DropAlsaLine);
  ChooseDriver();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (state.silent || Settings().headless) return false;
    SaySoundOff("SDL audio does not start on the " + DriverName() + " driver");
    ChooseDriver();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  }
  state.users = 1;
  return true;
}

void StopSdlAudio() {
  SdlAudioState& state = State();
  if (state.users == 0 || --state.users > 0) return;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenSdlAudio(const SDL_AudioSpec& want, SDL_AudioSpec* have) {
  SdlAudioState& state = State();
  if (state.users == 0) return 0;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
  // Another device still open on the card keeps its driver: only this open fails.
  if (device == 0 && !OnDummyDriver() && state.openDevices == 0) {
    SaySoundOff("no sound card opens on the " + DriverName() + " driver");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ChooseDriver();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      state.users = 0;
      return 0;
    }
    device = SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
  }
  if (device != 0) ++state.openDevices;
  return device;
}

void CloseSdlAudio(SDL_AudioDeviceID device) {
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  --State().openDevices;
}

}  // namespace platform
