#pragma once
// `kModuleSound`: sound effects on six channels, the battle music and the narration queue.
#include <cstdint>

#include "battle/BattleModule.h"
#include "core/Vec4.h"

// {serial, mixer voice, channel}; all bytes 0xFF when nothing was started.
using BattleSoundHandle = uint32_t;
constexpr BattleSoundHandle kEmptySoundHandle = 0xFFFFFFFFu;

// The cue sheet of the battle's common sounds.
constexpr int32_t kSystemSoundSheet = 5;
// Play flag: stop the slot's sound before starting.
constexpr int32_t kSoundFlagStopFirst = 2;

class BattleSoundManager : public BattleModule {
 public:
  // Low two bits: 1 pauses voices, 2 halves categories; the music is halved while either is set.
  virtual void SetPauseState(uint32_t word) = 0;
  virtual BattleSoundHandle PlaySound(BattleSoundHandle* out, int32_t channel, int32_t sheet,
                                      int32_t cue, int32_t flags, const Vec4* position) = 0;
  virtual void StopAllSounds() = 0;
  // Stops the handle's sound when it is still the one in its slot (a stale handle stops nothing)
  // and empties the handle.
  virtual void StopSound(BattleSoundHandle* handle) { *handle = kEmptySoundHandle; }
  // 1 while the handle's sound is being prepared or playing, else 0.
  virtual int32_t GetSoundStatus(BattleSoundHandle handle) {
    (void)handle;
    return 0;
  }
  virtual void PlayBgm(int32_t startCue) = 0;
  virtual void StopBgm() = 0;
  // The current music layer, -1 without music.
  virtual int32_t GetBgmLayer() { return -1; }
  // The music layer; it lasts only while requested every frame.
  virtual void RequestBgmLayer(int32_t layer, int32_t force) = 0;
  virtual float GetBgmVolume() = 0;
  virtual void SetBgmVolume(float volume) = 0;
  virtual void FadeBgm(float from, float to, float startTime, float duration, int32_t stop) = 0;
  // 0 without narration or for a line above 20, else 1.
  virtual int32_t QueueNarration(int32_t line, int32_t side, int32_t variant) = 0;
  // Empties the current and pending narration line and silences it; the queue stays.
  virtual void ClearNarration() {}
};
