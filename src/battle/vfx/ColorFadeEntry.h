#pragma once
// One timed colour fade of a player: plays a colour-fade record key by key and produces three
// colour vectors each frame, which the character's drawing reads. Playing the record that is
// already playing counts a repeat (flags 1 and 2 then strengthen or weaken it); a record with
// flag 0x10 does not replace another that plays.
#include <cstdint>

#include "battle/vfx/ColorFadeRecord.h"
#include "core/Fixed.h"
#include "core/Vec4.h"

// What a fade gives its reader: the three colours and the two words of the current key.
struct ColorFadeState {
  Vec4 colors[3];
  uint32_t words[2];
};

class ColorFadeEntry {
 public:
  explicit ColorFadeEntry(int32_t player) : player_(player) { Reset(); }

  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t GetFlags() const { return flags_; }
  // Applies key `index` (below the key count), sets the time and skips the next update.
  void SelectKey(int32_t index, Fixed time);
  int32_t GetKeyCount() const;
  void GetTime(Fixed* out) const { *out = time_; }
  // The three colours and the current key's two words; false without a valid key.
  bool GetCurrentColor(ColorFadeState* out) const;
  void Play(const ColorFadeRecord* record);
  // Idle: no record, flags 0, colours 0, key 0, time 0, speed 1.0.
  void Reset();
  void Update();

  const ColorFadeRecord* GetRecord() const { return record_; }
  int32_t GetRepeatCount() const { return repeats_; }
  int32_t GetKeyIndex() const { return key_; }
  int32_t GetPlayer() const { return player_; }
  void SetSpeed(Fixed speed) { speed_ = speed; }
  const Vec4* GetColors() const { return colors_; }

 private:
  void Start(const ColorFadeRecord* record);
  void ApplyKey(const ColorFadeKey* key);
  // Moves to the next key forward or backward; false when the fade ends.
  bool NextKeyForward();
  bool NextKeyBackward();
  const ColorFadeKey* CurrentKey() const;

  int32_t player_;
  const ColorFadeRecord* record_ = nullptr;
  int32_t repeats_ = 0;
  Vec4 colors_[3];
  uint32_t flags_ = 0;
  int32_t key_ = 0;
  Fixed time_ = 0;
  Fixed speed_ = kFixedOne;
  int32_t skipFirst_ = 0;
};
