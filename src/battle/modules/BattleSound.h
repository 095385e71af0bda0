#pragma once
// `kModuleSound`: the battle's sound effects on six channels of mixer voices, the music (one
// track or three layered tracks) with its fades, the pause state and the narration. "SND MAIN"
// cross-fades the music, updates every sound slot and the narration each frame.
#include <cstdint>

#include "battle/BattleSoundManager.h"
#include "battle/modules/BattleBgmPlayer.h"
#include "battle/modules/BattleNarration.h"
#include "battle/modules/BattleSoundChannel.h"

#include "core/Task.h"

constexpr uint32_t kKeySoundMain = 0x1500000;
constexpr uint32_t kSoundTaskGroup = 4;
constexpr uint32_t kSoundTaskAttributes = 0x2001;
constexpr int32_t kBattleSoundChannels = 6;

// The data block of a "BGM FADE" task.
struct BgmFadeData {
  BattleBgmPlayer* player;
  float from;
  float to;
  float elapsed;
  float duration;
  int32_t stop;
};
static_assert(sizeof(BgmFadeData) <= 32);

class BattleSound : public BattleSoundManager {
 public:
  static BattleModule* Create();

  ~BattleSound() override { Unload(); }

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  void SetPauseState(uint32_t word) override;
  BattleSoundHandle PlaySound(BattleSoundHandle* out, int32_t channel, int32_t sheet, int32_t cue,
                              int32_t flags, const Vec4* position) override;
  void StopSound(BattleSoundHandle* handle) override;
  void StopAllSounds() override;
  int32_t GetSoundStatus(BattleSoundHandle handle) override;
  void PlayBgm(int32_t startCue) override;
  void StopBgm() override;
  int32_t GetBgmLayer() override { return bgm_ != nullptr ? bgm_->GetLayer() : -1; }
  void RequestBgmLayer(int32_t layer, int32_t force) override;
  float GetBgmVolume() override { return bgm_ != nullptr ? bgm_->GetMaster() : 0.0f; }
  void SetBgmVolume(float volume) override;
  void FadeBgm(float from, float to, float startTime, float duration, int32_t stop) override;
  int32_t QueueNarration(int32_t line, int32_t side, int32_t variant) override;
  void ClearNarration() override;

  // One "SND MAIN".
  void Update();

  BattleSoundChannel* GetChannel(int32_t i) const {
    return (i >= 0 && i < kBattleSoundChannels) ? channels_[i] : nullptr;
  }
  BattleBgmPlayer* GetBgmPlayer() const { return bgm_; }
  BattleNarration* GetNarration() const { return narration_; }
  int32_t GetBgmNumber() const { return bgmNumber_; }
  uint32_t GetPauseState() const { return pauseState_; }
  // Tests give the narration their own services; null restores the battle's.
  void SetNarrationHost(NarrationHost* host) { narrationHost_ = host; }

 private:
  bool IsReplayGuarded() const;
  static void MainTask(TaskHandle* handle);
  static void FadeTask(TaskHandle* handle);

  BattleBgmPlayer* bgm_ = nullptr;
  BattleSoundChannel* channels_[kBattleSoundChannels] = {};
  BattleNarration* narration_ = nullptr;
  int32_t bgmNumber_ = -1;
  uint32_t pauseState_ = 0;
  int32_t battleMode_ = -1;
  int32_t replayMode_ = 0;
  NarrationHost* narrationHost_ = nullptr;
  TaskHandle mainTask_ = nullptr;
};
