#pragma once
// Effect ids and effect numbers. An id names one effect node of an effect file:
// source (bits 28-31: 0 common, 1 stage, 2 character, 15 system), asset kind (24-27: 0 model,
// 1 emitter, 2 trail), group (16-23), entry (8-15) and variant (0-7). Which stage or character
// a stage or character id refers to comes from the battle, not from the id. An effect number
// names an event list or an effect group of the effect tables.
#include <cstdint>

using VfxEffectId = uint32_t;
using VfxEffectNumber = uint16_t;

constexpr VfxEffectId kVfxNoEffect = 0xFFFFFFFFu;
constexpr uint32_t kVfxSourceCommon = 0;
constexpr uint32_t kVfxSourceStage = 1;
constexpr uint32_t kVfxSourceCharacter = 2;
constexpr uint32_t kVfxSourceSystem = 15;

constexpr uint32_t kVfxKindModel = 0;
constexpr uint32_t kVfxKindEmitter = 1;
constexpr uint32_t kVfxKindTrail = 2;
constexpr int32_t kVfxContainerCount = 3;

// The six system effects (0xF0000000 + n).
constexpr VfxEffectId kVfxSystemBase = 0xF0000000u;
constexpr int32_t kVfxSystemEffectCount = 6;

// Ids the system effects and the timing rules name.
constexpr VfxEffectId kVfxScreenModel = 0x00010000u;
constexpr VfxEffectId kVfxScreenEmitter = 0x01010000u;
constexpr VfxEffectId kVfxScreenModelSpecial = 0x20030000u;
constexpr VfxEffectId kVfxOwnerEffect = 0x00010100u;

inline uint32_t VfxSourceOf(VfxEffectId id) { return id >> 28; }
inline uint32_t VfxKindOf(VfxEffectId id) { return (id >> 24) & 15u; }
inline uint32_t VfxGroupOf(VfxEffectId id) { return (id >> 16) & 0xFFu; }
inline uint32_t VfxEntryOf(VfxEffectId id) { return (id >> 8) & 0xFFu; }
inline uint32_t VfxVariantOf(VfxEffectId id) { return id & 0xFFu; }
inline bool VfxIsSystemId(VfxEffectId id) { return (id >> 28) == kVfxSourceSystem; }

// The source of an effect number: 15 from 1000, 2 from 300, 1 from 100, else 0.
inline uint32_t VfxSourceOfNumber(uint32_t number) {
  if (number >= 1000) return kVfxSourceSystem;
  if (number >= 300) return kVfxSourceCharacter;
  if (number >= 100) return kVfxSourceStage;
  return kVfxSourceCommon;
}
