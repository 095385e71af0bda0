#pragma once
// The battle music from cue-sheet slot 2: one track, or three layered tracks on mixer voices 0-2
// whose audible layer is chosen every frame (the highest request of the frame wins; without one
// it falls back to layer 0). Volumes cross-fade by a fifteenth of a frame step.
#include <cstdint>

constexpr int32_t kBgmSheetSlot = 2;
constexpr int32_t kBgmMaxTracks = 3;
// Music numbers below this one are layered.
constexpr int32_t kFirstSingleTrackBgm = 22;

class BattleBgmPlayer {
 public:
  // The music bank's data (may be null: no music); loaded into cue-sheet slot 2.
  BattleBgmPlayer(int32_t bgmNumber, const void* data, int32_t size);
  // Stops the music and unloads slot 2.
  ~BattleBgmPlayer();
  BattleBgmPlayer(const BattleBgmPlayer&) = delete;
  BattleBgmPlayer& operator=(const BattleBgmPlayer&) = delete;

  void Play(int32_t startCue);
  void Stop();
  // Not halved, layer 0, master 1.0, the current layer's track at full volume, applied.
  void Reset();
  void ApplyVolumes();
  void RequestLayer(int32_t layer, int32_t force);
  // One frame of the cross-fade by step d (a fifteenth of the frame step, halved outside the
  // fight on layer 0).
  void CrossFade(float d);
  void SetMaster(float volume) {
    master_ = volume;
    ApplyVolumes();
  }
  void SetHalved(bool halved) {
    halved_ = halved;
    ApplyVolumes();
  }

  int32_t IsPlaying() const { return playing_; }
  int32_t GetLayer() const { return layer_; }
  int32_t GetTrackCount() const { return trackCount_; }
  float GetMaster() const { return master_; }
  float GetTrackVolume(int32_t i) const { return volumes_[i]; }
  bool IsHalved() const { return halved_; }

 private:
  int32_t bgmNumber_;
  int32_t layer_ = 0;
  int32_t trackCount_ = 1;
  float volumes_[kBgmMaxTracks] = {1.0f, 0.0f, 0.0f};
  float master_ = 1.0f;
  int32_t playing_ = 0;
  bool halved_ = false;
  int32_t layered_ = 0;
  const void* data_;
  int32_t size_;
  bool loaded_ = false;
};
