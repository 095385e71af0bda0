#pragma once
// The sound card stand-in, shaped after the DirectSound 8 calls the output device makes: a
// device with a cooperative level, a primary buffer whose format selects the card's format, and
// a looping secondary buffer that is locked, filled behind its play cursor, unlocked and played.
// DirectSoundCreate8 returns the installed provider's device: SDL audio by default (SDL's dummy
// driver when headless or when no card answers), a fake in tests.
#include <cstdint>

namespace platform {

using DsResult = int32_t;
constexpr DsResult kDsOk = 0;
constexpr DsResult kDsErrGeneric = static_cast<DsResult>(0x80004005u);
constexpr DsResult kDsErrBadFormat = static_cast<DsResult>(0x88780064u);
constexpr DsResult kDsErrInvalidParam = static_cast<DsResult>(0x80070057u);
constexpr DsResult kDsErrNoDriver = static_cast<DsResult>(0x88780078u);
constexpr DsResult kDsErrBufferLost = static_cast<DsResult>(0x88780096u);

constexpr uint32_t kDsSclPriority = 2;
constexpr uint32_t kDsbCapsPrimaryBuffer = 0x00000001;
constexpr uint32_t kDsbCapsCtrlFrequency = 0x00000020;
constexpr uint32_t kDsbCapsGlobalFocus = 0x00008000;
constexpr uint32_t kDsbCapsGetCurrentPosition2 = 0x00010000;
constexpr uint32_t kDsbCapsLocDefer = 0x00040000;
constexpr uint32_t kDsbStatusPlaying = 0x00000001;
constexpr uint32_t kDsbPlayLooping = 0x00000001;

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr uint32_t kSpeakerMask51 = 0x3F;  // FL, FR, FC, LFE, BL, BR

struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extensionSize;  // 22 for the extensible format
  uint16_t validBitsPerSample;
  uint32_t channelMask;
  bool subFormatPcm;
};

struct BufferDesc {
  uint32_t size;  // 36
  uint32_t flags;
  uint32_t bufferBytes;  // 0 for the primary buffer
  const WaveFormat* format;
};

class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  // Primary buffer only: the card's format.
  virtual DsResult SetFormat(const WaveFormat& format) = 0;
  virtual DsResult GetStatus(uint32_t* status) = 0;
  // Play and write cursors in bytes.
  virtual DsResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  // Two regions when the range wraps round the buffer's end (the second then starts at 0).
  virtual DsResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                        void** second, uint32_t* secondBytes) = 0;
  virtual DsResult Unlock(void* first, uint32_t firstBytes, void* second,
                          uint32_t secondBytes) = 0;
  virtual DsResult Play(uint32_t flags) = 0;
  virtual DsResult Stop() = 0;
  virtual DsResult SetFrequency(uint32_t hertz) = 0;
  virtual void Release() = 0;
};

class DirectSound {
 public:
  virtual ~DirectSound() = default;
  virtual DsResult SetCooperativeLevel(uint32_t level) = 0;
  virtual DsResult CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** buffer) = 0;
  virtual void Release() = 0;
};

class DirectSoundProvider {
 public:
  virtual ~DirectSoundProvider() = default;
  virtual DsResult Create(DirectSound** device) = 0;
};

// Creates a device of the default sound card.
DsResult DirectSoundCreate8(DirectSound** device);
// Tests install their own provider; null restores SDL audio.
void SetDirectSoundProvider(DirectSoundProvider* provider);

}  // namespace platform
