#pragma once
// The fields of a script box record that the collision passes and the hit reception read, by
// their byte offsets in the 44-byte record: enable bit, pool, reach, attribute word, hit limit,
// juggle limit and amount, level and damage-set index.
#include <cstdint>
#include <cstring>

#include "battle/chara/ScriptBox.h"

// Reach values.
constexpr int32_t kReachAny = 0;
constexpr int32_t kReachGroundOnly = 3;
constexpr int32_t kReachAirOnly = 4;

// Attribute bits of the eligibility test.
constexpr uint32_t kAttackFromBehindToo = 0x4;
constexpr uint32_t kAttackMissesStanding = 0x8;
constexpr uint32_t kAttackMissesCrouching = 0x10;
constexpr uint32_t kAttackMissesAirborne = 0x20;
constexpr uint32_t kAttackOnlyFromBehind = 0x40;
constexpr uint32_t kAttackMissesKind5Bit8 = 0x400;

// Box pools by role.
constexpr int32_t kPoolGuardProximity = 0;
constexpr int32_t kPoolStrike = 1;
constexpr int32_t kPoolThrow = 2;
constexpr int32_t kPoolClashingStrike = 3;

class AttackBoxRecord {
 public:
  explicit AttackBoxRecord(const ScriptBoxRecord& record) : bytes_(reinterpret_cast<const uint8_t*>(&record)) {}

  int32_t EnableBit() const { return static_cast<int8_t>(bytes_[25]); }
  int32_t Pool() const { return bytes_[26]; }
  int32_t Reach() const { return bytes_[27]; }
  uint32_t Attributes() const { return bytes_[28] | (static_cast<uint32_t>(bytes_[29]) << 8); }
  int32_t HitLimit() const { return bytes_[32]; }
  int32_t JuggleLimit() const { return static_cast<int8_t>(bytes_[33]); }
  int32_t JuggleAmount() const { return static_cast<int8_t>(bytes_[34]); }
  int32_t JuggleCounterLimit() const { return static_cast<int8_t>(bytes_[35]); }
  int32_t Level() const { return static_cast<int8_t>(bytes_[36]); }
  int32_t DamageSet() const {
    int32_t v;
    std::memcpy(&v, bytes_ + 40, sizeof(v));
    return v;
  }

 private:
  const uint8_t* bytes_;
};
