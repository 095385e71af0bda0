// SDL audio behind the DirectSound-shaped device: the primary buffer's format opens the SDL
// audio device, and the SDL callback plays the looping secondary buffers, advancing their play
// cursors as it reads. Buffers hold 16-bit frames of their own format (six channels at 48000
// Hz); the callback folds them into the device's channels and rate.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/audio/DirectSound.h"
#include "platform/audio/SdlAudio.h"

namespace platform {

namespace {

DirectSoundProvider* g_provider = nullptr;

class SdlDevice;

// A looping buffer read by the SDL callback.
class SdlSecondary : public SoundBuffer {
 public:
  SdlSecondary(SdlDevice* device, const BufferDesc& desc)
      : device_(device), format_(*desc.format), memory_(desc.bufferBytes, 0) {}

  DsResult SetFormat(const WaveFormat&) override { return kDsErrInvalidParam; }
  DsResult GetStatus(uint32_t* status) override {
    *status = playing_.load(std::memory_order_acquire) ? kDsbStatusPlaying : 0;
    return kDsOk;
  }
  DsResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    *play = cursor_.load(std::memory_order_acquire);
    *write = *play;
    return kDsOk;
  }
  DsResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                void** second, uint32_t* secondBytes) override {
    const uint32_t size = static_cast<uint32_t>(memory_.size());
    *first = *second = nullptr;
    *firstBytes = *secondBytes = 0;
    if (offset >= size || bytes > size) return kDsErrInvalidParam;
    *first = memory_.data() + offset;
    *firstBytes = std::min(bytes, size - offset);
    if (*firstBytes < bytes) {
      *second = memory_.data();
      *secondBytes = bytes - *firstBytes;
    }
    return kDsOk;
  }
  // What was written between Lock and Unlock is published to the callback's thread: the callback
  // reads the ring only after taking the count of unlocks (a plain store into the ring and a
  // read of it on the audio thread are otherwise unordered).
  DsResult Unlock(void*, uint32_t, void*, uint32_t) override {
    unlocks_.fetch_add(1, std::memory_order_release);
    return kDsOk;
  }
  DsResult Play(uint32_t) override {
    playing_.store(true, std::memory_order_release);
    return kDsOk;
  }
  DsResult Stop() override {
    playing_.store(false, std::memory_order_release);
    return kDsOk;
  }
  DsResult SetFrequency(uint32_t hertz) override {
    if (hertz != 0) rate_.store(hertz, std::memory_order_release);
    return kDsOk;
  }
  void Release() override;

  // Adds `frames` frames of the device's format to out, reading from the play cursor on.
  void MixInto(float* out, uint32_t frames, uint32_t channels, uint32_t deviceRate);

 private:
  SdlDevice* device_;
  WaveFormat format_;
  std::vector<uint8_t> memory_;
  std::atomic<bool> playing_{false};
  std::atomic<uint32_t> cursor_{0};
  std::atomic<uint32_t> rate_{0};
  std::atomic<uint32_t> unlocks_{0};
  double phase_ = 0.0;  // fraction of a source frame between device frames
};

// The primary buffer: its format opens the card.
class SdlPrimary : public SoundBuffer {
 public:
  explicit SdlPrimary(SdlDevice* device) : device_(device) {}
  DsResult SetFormat(const WaveFormat& format) override;
  DsResult GetStatus(uint32_t* status) override {
    *status = 0;
    return kDsOk;
  }
  DsResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    *play = *write = 0;
    return kDsOk;
  }
  DsResult Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) override {
    return kDsErrInvalidParam;
  }
  DsResult Unlock(void*, uint32_t, void*, uint32_t) override { return kDsErrInvalidParam; }
  DsResult Play(uint32_t) override { return kDsOk; }
  DsResult Stop() override { return kDsOk; }
  DsResult SetFrequency(uint32_t) override { return kDsErrInvalidParam; }
  void Release() override { delete this; }

 private:
  SdlDevice* device_;
};

class SdlDevice : public DirectSound {
 public:
  bool Start() { return StartSdlAudio(); }
  DsResult SetCooperativeLevel(uint32_t) override { return kDsOk; }
  DsResult CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** buffer) override {
    *buffer = nullptr;
    if ((desc.flags & kDsbCapsPrimaryBuffer) != 0) {
      *buffer = new SdlPrimary(this);
      return kDsOk;
    }
    if (desc.format == nullptr || desc.bufferBytes == 0 || desc.format->bitsPerSample != 16 ||
        desc.format->channels == 0) {
      return kDsErrInvalidParam;
    }
    SdlSecondary* secondary = new SdlSecondary(this, desc);
    LockSources();
    sources_.push_back(secondary);
    UnlockSources();
    *buffer = secondary;
    return kDsOk;
  }
  void Release() override {
    CloseSdlAudio(device_);
    StopSdlAudio();
    delete this;
  }

  // Opens the card in the given format, or on SDL's dummy driver when no card takes it.
  DsResult Open(const WaveFormat& format) {
    CloseSdlAudio(device_);
    device_ = OpenDevice(format);
    if (device_ == 0) return kDsErrBadFormat;
    SDL_PauseAudioDevice(device_, 0);
    return kDsOk;
  }

  void Remove(SdlSecondary* source) {
    LockSources();
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
    UnlockSources();
  }

 private:
  SDL_AudioDeviceID OpenDevice(const WaveFormat& format) {
    SDL_AudioSpec want = {};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 512;
    want.callback = Callback;
    want.userdata = this;
    SDL_AudioSpec have = {};
    // Without allowed changes SDL converts to whatever the card really plays.
    const SDL_AudioDeviceID id = OpenSdlAudio(want, &have);
    if (id != 0) spec_ = have;
    return id;
  }

  void LockSources() {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  void UnlockSources() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }

  static void Callback(void* self, Uint8* stream, int length) {
    SdlDevice* device = static_cast<SdlDevice*>(self);
    const uint32_t channels = device->spec_.channels;
    const uint32_t frames = static_cast<uint32_t>(length) / (2 * channels);
    device->mix_.assign(static_cast<size_t>(frames) * channels, 0.0f);
    for (SdlSecondary* source : device->sources_) {
      source->MixInto(device->mix_.data(), frames, channels, static_cast<uint32_t>(device->spec_.freq));
    }
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    for (size_t i = 0; i < device->mix_.size(); ++i) {
      out[i] = static_cast<int16_t>(std::clamp(device->mix_[i], -32768.0f, 32767.0f));
    }
  }

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_ = {};
  std::vector<SdlSecondary*> sources_;
  std::vector<float> mix_;
};

void SdlSecondary::Release() {
  device_->Remove(this);
  delete this;
}

void SdlSecondary::MixInto(float* out, uint32_t frames, uint32_t channels, uint32_t deviceRate) {
  if (!playing_.load(std::memory_order_acquire)) return;
  unlocks_.load(std::memory_order_acquire);
  const uint32_t sourceChannels = format_.channels;
  const uint32_t frameBytes = sourceChannels * 2;
  const uint32_t ringFrames = static_cast<uint32_t>(memory_.size()) / frameBytes;
  if (ringFrames == 0 || deviceRate == 0) return;
  const uint32_t rate = rate_.load(std::memory_order_acquire);
  const double step = static_cast<double>(rate != 0 ? rate : format_.samplesPerSec) / deviceRate;
  uint32_t frame = cursor_.load(std::memory_order_acquire) / frameBytes;
  const int16_t* samples = reinterpret_cast<const int16_t*>(memory_.data());
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t* in = samples + static_cast<size_t>(frame) * sourceChannels;
    float* target = out + static_cast<size_t>(i) * channels;
    if (channels >= sourceChannels) {
      for (uint32_t c = 0; c < sourceChannels; ++c) target[c] += in[c];
    } else if (sourceChannels == 6 && channels == 2) {
      // Front, centre and back fold into left and right; the low-frequency channel is left out.
      target[0] += in[0] + 0.7071f * (in[2] + in[4]);
      target[1] += in[1] + 0.7071f * (in[2] + in[5]);
    } else {
      for (uint32_t c = 0; c < channels; ++c) target[c] += in[c];
    }
    phase_ += step;
    const uint32_t whole = static_cast<uint32_t>(phase_);
    phase_ -= whole;
    frame = (frame + whole) % ringFrames;
  }
  cursor_.store(frame * frameBytes, std::memory_order_release);
}

DsResult SdlPrimary::SetFormat(const WaveFormat& format) { return device_->Open(format); }

class SdlProvider : public DirectSoundProvider {
 public:
  DsResult Create(DirectSound** device) override {
    SdlDevice* made = new SdlDevice();
    if (!made->Start()) {
      delete made;
      *device = nullptr;
      return kDsErrNoDriver;
    }
    *device = made;
    return kDsOk;
  }
};

}  // namespace

DsResult DirectSoundCreate8(DirectSound** device) {
  static SdlProvider sdl;
  DirectSoundProvider* provider = g_provider != nullptr ? g_provider : &sdl;
  return provider->Create(device);
}

void SetDirectSoundProvider(DirectSoundProvider* provider) { g_provider = provider; }

}  // namespace platform
