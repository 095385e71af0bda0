#pragma once
// A channel of battle sounds: a fixed run of mixer voices, one per slot. A sound takes the first
// free slot, else the unprotected slot that has played longest; callers keep a handle of
// {serial, voice, channel} that stays valid only while the slot still carries that sound.
#include <cstdint>

#include "battle/BattleSoundManager.h"
#include "core/Vec4.h"

// Play flags.
constexpr int32_t kSoundFlagWaitForVoice = 4;  // start once the slot's voice has fallen silent
constexpr int32_t kSoundFlagFollowPosition = 8;  // keep the caller's vector, not a copy
constexpr int32_t kSoundFlagProtected = 0x10;  // never taken for another sound

struct BattleSoundSlot {
  Vec4 positionCopy = {0, 0, 0, 1};
  const Vec4* position = nullptr;
  float pan = -1.0f;
  int32_t flags = 0;
  int32_t frames = -1;
  int16_t sheet = -1;
  int16_t cue = -1;
  int16_t serial = -1;  // -1: free
  uint8_t voice = 0;

  bool IsFree() const { return serial < 0; }
  void Free();
};

BattleSoundHandle MakeSoundHandle(uint16_t serial, uint8_t voice, uint8_t channel);
inline uint16_t HandleSerial(BattleSoundHandle h) { return static_cast<uint16_t>(h & 0xFFFF); }
inline uint8_t HandleVoice(BattleSoundHandle h) { return static_cast<uint8_t>((h >> 16) & 0xFF); }
inline uint8_t HandleChannel(BattleSoundHandle h) { return static_cast<uint8_t>(h >> 24); }

// True while the mixer voice is preparing or playing a sound.
bool IsVoiceSounding(int32_t voice);

class BattleSoundChannel {
 public:
  static constexpr int32_t kMaxSlots = 4;

  BattleSoundChannel(uint8_t index, uint8_t firstVoice, int16_t slotCount);

  // Starts (or queues, with flag 4) a cue; the handle, or the empty handle when nothing started.
  BattleSoundHandle Play(int32_t sheet, int32_t cue, int32_t flags, const Vec4* position);
  // The slot that carries the handle's sound, or null.
  BattleSoundSlot* Find(BattleSoundHandle handle);
  void Stop(BattleSoundSlot* slot);
  void StopAll();
  void Update();

  uint8_t GetIndex() const { return index_; }
  uint8_t GetFirstVoice() const { return firstVoice_; }
  int16_t GetSlotCount() const { return slotCount_; }
  uint16_t GetNextSerial() const { return nextSerial_; }
  BattleSoundSlot* GetSlot(int32_t k) { return (k >= 0 && k < slotCount_) ? &slots_[k] : nullptr; }

 private:
  BattleSoundSlot* ChooseSlot();
  void StartCue(BattleSoundSlot* slot);
  void UpdatePan(BattleSoundSlot* slot);

  uint8_t index_;
  uint8_t firstVoice_;
  int16_t slotCount_;
  uint16_t nextSerial_ = 0;
  BattleSoundSlot slots_[kMaxSlots];
};

// The pan of a sound at `position` as the active camera sees it: 0.5 straight ahead, toward 0.1
// and 0.9 at the sides.
float PanForPosition(const Vec4& eye, const Vec4& interest, const Vec4& position);
