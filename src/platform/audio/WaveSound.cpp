#include "platform/audio/WaveSound.h"

#include <SDL.h>

#include "platform/audio/SdlAudio.h"

namespace platform {

namespace {

SDL_AudioDeviceID g_device = 0;
SDL_AudioSpec g_spec = {};
bool g_subsystem = false;

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// The device keeps the format of the last wave; another format reopens it. Without a card, audio
// is on SDL's dummy driver by then (see SdlAudio.h), so a coin does not send SDL looking for the
// card again; the dummy driver holds one device at a time, so while the sound output holds it a
// wave sound plays nothing.
bool OpenFor(const SDL_AudioSpec& wave) {
  if (g_device != 0 && SameFormat(g_spec, wave)) return true;
  CloseSdlAudio(g_device);
  g_device = 0;
  if (!g_subsystem) g_subsystem = StartSdlAudio();
  if (!g_subsystem) return false;
  SDL_AudioSpec want = wave;
  want.callback = nullptr;
  want.userdata = nullptr;
  g_device = OpenSdlAudio(want, &g_spec);
  if (g_device == 0) return false;
  g_spec = want;
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

}  // namespace

bool PlayWaveSound(const void* data, uint32_t size, uint32_t flags) {
  if (data == nullptr || size == 0 || (flags & kSoundMemory) == 0) return false;
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (source == nullptr) return false;
  SDL_AudioSpec wave = {};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &wave, &samples, &length) == nullptr) return false;
  bool played = OpenFor(wave);
  if (played) {
    SDL_ClearQueuedAudio(g_device);
    played = SDL_QueueAudio(g_device, samples, length) == 0;
  }
  SDL_FreeWAV(samples);
  return played;
}

void CloseWaveSound() {
  CloseSdlAudio(g_device);
  g_device = 0;
  if (g_subsystem) StopSdlAudio();
  g_subsystem = false;
}

}  // namespace platform
