/*
 * Keeps one card device and primary buffer in a function-local static, counted by Initialize and
 * Finalize, and makes output objects that each own a looping secondary buffer. Build starts a
 * periodic timer that signals event_, and a feeder thread that waits on it and runs Feed. Feed,
 * under lock_, tracks the play cursor, asks the callback to fill the free room in steps of 128
 * frames, converts and writes the samples, and starts playback once 800 frames are queued. Create
 * needs a successful Initialize first, and Destroy stops the feeder before releasing the buffer.
 */
#include "sound/CriSmpSoundOutput.h"

#include <new>

#include "core/AlignedAlloc.h"

using platform::ScopedLock;

namespace {

// Process-wide state shared by every output object.
struct OutputDevice {
  int32_t count = 0;
  platform::DirectSound* sound = nullptr;
  platform::SoundBuffer* primary = nullptr;
};

OutputDevice& Device() {
  static OutputDevice device;
  return device;
}

platform::WaveFormat PcmFormat(uint16_t channels, uint32_t rate) {
  platform::WaveFormat format = {};
  format.formatTag = platform::kWaveFormatPcm;
  format.channels = channels;
  format.samplesPerSec = rate;
  format.bitsPerSample = 16;
  format.blockAlign = static_cast<uint16_t>(channels * 2);
  format.avgBytesPerSec = rate * format.blockAlign;
  return format;
}

platform::WaveFormat SecondaryFormat() {
  platform::WaveFormat format =
      PcmFormat(CriSmpSoundOutputLoc::kChannels, CriSmpSoundOutputLoc::kRate);
  format.formatTag = platform::kWaveFormatExtensible;
  format.extensionSize = 22;
  format.validBitsPerSample = 16;
  format.channelMask = platform::kSpeakerMask51;
  format.subFormatPcm = true;
  return format;
}

constexpr uint32_t kSecondaryFlags = platform::kDsbCapsCtrlFrequency |
                                     platform::kDsbCapsGlobalFocus |
                                     platform::kDsbCapsGetCurrentPosition2 |
                                     platform::kDsbCapsLocDefer;
static_assert(kSecondaryFlags == 0x58020);

}  // namespace

int32_t CriSmpSoundOutput::Initialize() {
  OutputDevice& device = Device();
  // Only the first call creates the device; later ones just count. A failed first call is undone
  // by Finalize, which drops the count back to zero and releases whatever was made.
  if (device.count++ != 0) return 1;
  if (platform::DirectSoundCreate8(&device.sound) != platform::kDsOk ||
      device.sound->SetCooperativeLevel(platform::kDsSclPriority) != platform::kDsOk) {
    Finalize();
    return 0;
  }
  const platform::BufferDesc primaryDesc = {36, platform::kDsbCapsPrimaryBuffer, 0, nullptr};
  if (device.sound->CreateSoundBuffer(primaryDesc, &device.primary) != platform::kDsOk) {
    Finalize();
    return 0;
  }
  if (device.primary->SetFormat(PcmFormat(6, 48000)) != platform::kDsOk) {
    // Two channels at 44100 Hz; the secondary buffer stays six-channel and the card mixes down.
    device.primary->SetFormat(PcmFormat(2, 44100));
  }
  // The fallback format's result is not checked, so Initialize reports success either way.
  return 1;
}

void CriSmpSoundOutput::Finalize() {
  OutputDevice& device = Device();
  // Finalize calls at a count of zero do nothing; the device is released only when the last
  // Initialize is matched.
  if (device.count <= 0) return;
  if (--device.count != 0) return;
  if (device.primary != nullptr) device.primary->Release();
  if (device.sound != nullptr) device.sound->Release();
  device.primary = nullptr;
  device.sound = nullptr;
}

int32_t CriSmpSoundOutput::GetInitializeCount() { return Device().count; }

CriSmpSoundOutput* CriSmpSoundOutput::Create() {
  OutputDevice& device = Device();
  if (device.count <= 0 || device.sound == nullptr) return nullptr;
  CriSmpSoundOutputLoc* output = CriSmpSoundOutputLoc::Make();
  if (output == nullptr) return nullptr;
  if (!output->Build(device.sound)) {
    output->Destroy();
    return nullptr;
  }
  return output;
}

CriSmpSoundOutputLoc* CriSmpSoundOutputLoc::Make() {
  void* memory = AllocAligned64(sizeof(CriSmpSoundOutputLoc));
  return memory != nullptr ? new (memory) CriSmpSoundOutputLoc() : nullptr;
}

CriSmpSoundOutputLoc::CriSmpSoundOutputLoc() { lockCreated_ = true; }

CriSmpSoundOutputLoc::~CriSmpSoundOutputLoc() = default;

bool CriSmpSoundOutputLoc::Build(platform::DirectSound* device, bool withFeeder) {
  const platform::WaveFormat format = SecondaryFormat();
  // The secondary buffer holds 3200 frames of 12 bytes each (six 16-bit channels), which is 38400
  // bytes.
  const platform::BufferDesc desc = {36, kSecondaryFlags, kBufferFrames * format.blockAlign,
                                     &format};
  if (device->CreateSoundBuffer(desc, &buffer_) != platform::kDsOk) {
    buffer_ = nullptr;
    return false;
  }
  if (!withFeeder) return true;
  // A false return from here on leaves the buffer made; Destroy releases it and kills the timer.
  if (!timer_.Start(kPeriodMilliseconds, &event_)) return false;
  if (!feeder_.Start(FeederMain, this, true)) return false;
  feederStarted_ = true;
  // The priority is set before Resume lets the feeder run its first pass.
  feeder_.SetPriority(platform::ThreadPriority::kTimeCritical);
  feeder_.Resume();
  return true;
}

void CriSmpSoundOutputLoc::Destroy() {
  if (feederStarted_) {
    {
      ScopedLock lock(lock_);
      quit_ = 1;
    }
    // The timer keeps pulsing, so the feeder wakes, sees the quit flag and ends.
    feeder_.Wait();
  }
  // The timer is killed only after the feeder has ended, since the feeder relies on its ticks to
  // see quit_.
  timer_.Kill();
  if (buffer_ != nullptr) buffer_->Release();
  buffer_ = nullptr;
  this->~CriSmpSoundOutputLoc();
  FreeAligned64(this);
}

void CriSmpSoundOutputLoc::SetCallback(Callback callback, void* argument) {
  ScopedLock lock(lock_);
  callback_ = callback;
  argument_ = argument;
}

void CriSmpSoundOutputLoc::Start() {
  ScopedLock lock(lock_);
  started_ = 1;
}

void CriSmpSoundOutputLoc::Stop() {
  ScopedLock lock(lock_);
  started_ = 0;
}

void CriSmpSoundOutputLoc::SetFrequency(uint32_t hertz) {
  ScopedLock lock(lock_);
  if (buffer_ != nullptr) buffer_->SetFrequency(hertz);
}

uint32_t CriSmpSoundOutputLoc::GetQueuedFrames() {
  ScopedLock lock(lock_);
  return queued_;
}

uint32_t CriSmpSoundOutputLoc::GetWritePosition() {
  ScopedLock lock(lock_);
  return write_;
}

uint32_t CriSmpSoundOutputLoc::FeederMain(void* self) {
  CriSmpSoundOutputLoc* output = static_cast<CriSmpSoundOutputLoc*>(self);
  for (;;) {
    {
      ScopedLock lock(output->lock_);
      if (output->quit_ != 0) return 0;
    }
    // quit_ is checked on both sides of the wait, so a Destroy during the wait ends the loop
    // without another feed pass.
    output->event_.Wait();
    {
      ScopedLock lock(output->lock_);
      if (output->quit_ != 0) return 0;
    }
    output->Feed();
  }
}

int16_t CriSmpSoundOutputLoc::ToPcm(float sample) {
  // For example, 0.5 gives 16383, because the product 16383.5 is truncated toward zero; exactly
  // -1.0 fails the first test and gives -32768.
  if (sample > -1.0f && sample <= 1.0f) return static_cast<int16_t>(sample * 32767.0f);
  if (sample > 1.0f) return 32767;
  return -32768;  // at or below -1.0, and not-a-number
}

void CriSmpSoundOutputLoc::Feed() {
  ScopedLock lock(lock_);
  if (buffer_ == nullptr) return;
  // Stop only clears the flag; the card buffer is stopped on the feeder's next pass.
  if (started_ == 0) {
    buffer_->Stop();
    return;
  }
  uint32_t status = 0;
  buffer_->GetStatus(&status);
  const bool playing = (status & platform::kDsbStatusPlaying) != 0;
  if (playing) {
    uint32_t play = 0;
    uint32_t writeCursor = 0;
    buffer_->GetCurrentPosition(&play, &writeCursor);
    // The play cursor comes in bytes: dividing by the 12-byte frame and wrapping at 3200 gives a
    // frame index. With lastPlay_ 3100 and a new position of 100, played is 100 + 3200 - 3100 =
    // 200.
    const uint32_t position = (play / (channels_ * 2)) % kBufferFrames;
    const uint32_t played =
        position >= lastPlay_ ? position - lastPlay_ : position + kBufferFrames - lastPlay_;
    // A cursor that ran past everything written (an underrun) leaves nothing queued.
    queued_ = played < queued_ ? queued_ - played : 0;
    lastPlay_ = position;
  }
  // Free room is rounded down to the step: with 700 frames queued, 2500 frames are free and 2432
  // (19 × 128) are asked for.
  uint32_t wanted = queued_ < kBufferFrames ? kBufferFrames - queued_ : 0;
  wanted -= wanted % kStep;
  // Without a callback, the wanted frames are counted as written, though no bytes are locked.
  uint32_t produced = wanted;
  if (callback_ != nullptr) {
    float* buffers[kMaxChannels];
    for (uint32_t c = 0; c < kMaxChannels; ++c) buffers[c] = channelBuffers_[c];
    produced = callback_(argument_, channels_, buffers, wanted);
    // The buffers hold no more than was asked for.
    if (produced > wanted) produced = wanted;
    if (produced > 0) {
      void* first = nullptr;
      void* second = nullptr;
      uint32_t firstBytes = 0;
      uint32_t secondBytes = 0;
      const uint32_t frameBytes = channels_ * 2;
      // The locked range starts at write_ and may wrap past the buffer's end, which is why two
      // regions can come back. A failed lock leaves write_ and queued_ unchanged.
      if (buffer_->Lock(write_ * frameBytes, produced * frameBytes, &first, &firstBytes, &second,
                        &secondBytes) != platform::kDsOk) {
        return;
      }
      // Frame by frame, channel by channel, across the one or two regions.
      int16_t* regions[2] = {static_cast<int16_t*>(first), static_cast<int16_t*>(second)};
      const uint32_t capacity[2] = {firstBytes / 2, secondBytes / 2};
      uint32_t written[2] = {0, 0};
      int region = 0;
      for (uint32_t frame = 0; frame < produced; ++frame) {
        for (uint32_t c = 0; c < channels_; ++c) {
          while (region < 2 && written[region] >= capacity[region]) ++region;
          if (region == 2) break;
          // kChannelMap reorders the mixer's channels into the buffer's order while interleaving
          // them.
          regions[region][written[region]++] = ToPcm(channelBuffers_[kChannelMap[c]][frame]);
        }
      }
      buffer_->Unlock(first, written[0] * 2, second, written[1] * 2);
    }
  }
  write_ = (write_ + produced) % kBufferFrames;
  queued_ += produced;
  // Playback starts once at least 800 frames are queued; after that, passes only top up the
  // looping buffer.
  if (!playing && queued_ >= kStartFrames) buffer_->Play(platform::kDsbPlayLooping);
}
