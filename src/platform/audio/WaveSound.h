#pragma once
// Short sounds played straight from a RIFF wave image in memory, the way the cabinet plays its
// coin and credit sounds: the call returns at once, and a new sound replaces the one still
// playing. Sound goes out through an SDL audio device of its own, opened on first use.
#include <cstdint>

namespace platform {

// Flags of PlayWaveSound.
constexpr uint32_t kSoundMemory = 0x0004;
constexpr uint32_t kSoundNoDefault = 0x0002;
constexpr uint32_t kSoundAsync = 0x0001;

// True when the data is a PCM wave the device can play and it was started; a null or damaged
// image plays nothing (there is no default sound).
bool PlayWaveSound(const void* data, uint32_t size, uint32_t flags);
// Stops the sound and closes the device (program end).
void CloseWaveSound();

}  // namespace platform
