#include "platform/audio/WaveSound.h"

#include <SDL.h>

namespace platform {

namespace {

SDL_AudioDeviceID g_device = 0;
SDL_AudioSpec g_spec = {};
bool g_subsystem = false;

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// The device keeps the format of the last wave; another format reopens it.
bool OpenFor(const SDL_AudioSpec& wave) {
  if (g_device != 0 && SameFormat(g_spec, wave)) return true;
  if (g_device != 0) SDL_CloseAudioDevice(g_device);
  g_device = 0;
  if (!g_subsystem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_subsystem = true;
  }
  SDL_AudioSpec want = wave;
  want.callback = nullptr;
  want.userdata = nullptr;
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &g_spec, 0);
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
  if (g_device != 0) SDL_CloseAudioDevice(g_device);
  g_device = 0;
  if (g_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_subsystem = false;
}

}  // namespace platform
