#pragma once
// The sound test's two players: slot 0 plays music, slot 1 effects, each from a cue sheet
// loaded into the sound layer's cue-sheet slot of the same number.
#include <cstdint>

class TestSound {
 public:
  static constexpr int32_t kMusic = 0;
  static constexpr int32_t kEffects = 1;

  virtual ~TestSound() = default;
  virtual void Open() = 0;
  // Replaces the slot's cue sheet; false when the file cannot be read or is refused.
  virtual bool LoadSheet(int32_t slot, const char* path) = 0;
  virtual void Play(int32_t slot, int32_t cue) = 0;
  virtual bool IsPlaying(int32_t slot) = 0;
  virtual void Stop(int32_t slot) = 0;
  // 0..1 each.
  virtual void SetVolumes(float music, float effects) = 0;
  // Both slots released and both players stopped.
  virtual void Close() = 0;
};

// Over the program's sound layer.
TestSound& SoundLayerTestSound();
