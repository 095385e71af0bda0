#pragma once
// The sound output device: moves the audio kit's mixed output to the sound card. A feeder
// thread, woken every 16 ms by a periodic timer, asks a pull callback for as many frames as fit
// into a looping secondary buffer of 3200 frames (six channels, 48000 Hz, 16 bits), converts
// the callback's float samples to 16-bit PCM and writes them behind the play cursor.
//
// Initialize and Finalize are counted and share one card device and primary buffer among all
// output objects; Create makes an output object.
#include <cstdint>

#include "platform/system/CriticalSection.h"
#include "platform/audio/DirectSound.h"
#include "platform/system/Event.h"
#include "platform/system/PeriodicTimer.h"
#include "platform/system/Thread.h"

class CriSmpSoundOutput {
 public:
  // Pull callback: (argument, channel count, channel buffers, frames wanted) -> frames produced.
  using Callback = uint32_t (*)(void* argument, uint32_t channels, float** buffers,
                                uint32_t frames);

  static int32_t Initialize();
  static void Finalize();
  // Null when the device is not initialised or the buffer, event or thread cannot be made.
  static CriSmpSoundOutput* Create();
  static int32_t GetInitializeCount();

  virtual void Destroy() = 0;
  virtual void SetCallback(Callback callback, void* argument) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void Reserved() = 0;
  virtual void SetFrequency(uint32_t hertz) = 0;
  virtual ~CriSmpSoundOutput() = default;
};

class alignas(64) CriSmpSoundOutputLoc : public CriSmpSoundOutput {
 public:
  static constexpr uint32_t kBufferFrames = 3200;
  static constexpr uint32_t kChannels = 6;
  static constexpr uint32_t kMaxChannels = 8;
  static constexpr uint32_t kRate = 48000;
  static constexpr uint32_t kStep = 128;         // the renderer's step: frames asked in multiples
  static constexpr uint32_t kStartFrames = 800;  // queued before playback starts
  static constexpr uint32_t kPeriodMilliseconds = 16;
  // Output channel j takes mixer channel kChannelMap[j]: the mixer delivers FL, FR, BL, BR, C,
  // LFE; the buffer wants FL, FR, C, LFE, BL, BR.
  static constexpr uint32_t kChannelMap[kMaxChannels] = {0, 1, 4, 5, 2, 3, 6, 7};

  // A new object in a 64-byte-aligned system block (the global deallocation's kind of block
  // outside the heap); null when there is none. Destroy gives it back.
  static CriSmpSoundOutputLoc* Make();
  ~CriSmpSoundOutputLoc() override;

  void Destroy() override;
  void SetCallback(Callback callback, void* argument) override;
  void Start() override;
  void Stop() override;
  void Reserved() override {}
  void SetFrequency(uint32_t hertz) override;

  // One feed pass (the feeder thread runs one per timer tick).
  void Feed();
  // A float sample as the buffer takes it.
  static int16_t ToPcm(float sample);

  // Builds the buffer, event, timer and feeder; false leaves the object to be destroyed.
  // Without the feeder (tests) passes run only when Feed is called.
  bool Build(platform::DirectSound* device, bool withFeeder = true);
  uint32_t GetQueuedFrames();
  uint32_t GetWritePosition();

 private:
  CriSmpSoundOutputLoc();
  static uint32_t FeederMain(void* self);

  uint32_t started_ = 0;
  Callback callback_ = nullptr;
  void* argument_ = nullptr;
  platform::SoundBuffer* buffer_ = nullptr;
  uint32_t lastPlay_ = 0;
  uint32_t write_ = 0;
  uint32_t queued_ = 0;
  uint32_t channels_ = kChannels;
  float channelBuffers_[kMaxChannels][kBufferFrames] = {};
  platform::CriticalSection lock_;
  bool lockCreated_ = false;
  platform::Event event_{platform::Event::Mode::kAuto, false};
  platform::Thread feeder_;
  bool feederStarted_ = false;
  platform::PeriodicTimer timer_;
  uint32_t quit_ = 0;
};
