#pragma once
// The audio kit's software renderer: a pool of voices mixed at a fixed rate into the output's
// channel buffers (mixer order front left, front right, back left, back right, centre, low
// frequency; voices play on the front pair). Render runs on the output's feeder thread; the
// players and the kit update change voices on the main thread under the renderer's lock.
#include <cstdint>

#include "platform/system/CriticalSection.h"
#include "platform/audio/KitVoice.h"

namespace platform {

class CriHeap;

class CriSrBasic {
 public:
  // Null when the heap cannot hold the renderer and its voices.
  static CriSrBasic* Create(CriHeap* heap, uint32_t rate, uint32_t samplesPerStep,
                            uint32_t maxVoices, uint32_t maxChannelsPerVoice);
  void Destroy();

  // Mixes `frames` frames of `channels` channels into the float buffers; returns frames.
  uint32_t Render(uint32_t channels, float** buffers, uint32_t frames);
  void SetDownmixMode(int32_t mode);
  int32_t GetDownmixMode() const { return downmixMode_; }

  CriticalSection& GetLock() { return lock_; }
  CriHeap* GetHeap() const { return heap_; }
  uint32_t GetRate() const { return rate_; }
  uint32_t GetVoiceCount() const { return maxVoices_; }
  KitVoice* GetVoice(uint32_t index) { return index < maxVoices_ ? &voices_[index] : nullptr; }
  // A free voice, or null when all are busy (caller holds the lock).
  KitVoice* AllocVoice();
  // Frees a voice and gives back its stream ring (caller holds the lock).
  void FreeVoice(KitVoice* voice);
  uint64_t NextStartOrder() { return ++startOrder_; }
  // Main thread: refills streams and frees ended voices.
  void Update();

 private:
  CriSrBasic() = default;

  CriHeap* heap_ = nullptr;
  CriticalSection lock_;
  uint32_t rate_ = 48000;
  uint32_t samplesPerStep_ = 128;
  uint32_t maxVoices_ = 0;
  uint32_t maxChannelsPerVoice_ = 2;
  int32_t downmixMode_ = 0;
  KitVoice* voices_ = nullptr;
  uint8_t* staging_ = nullptr;
  uint64_t startOrder_ = 0;
};

}  // namespace platform
