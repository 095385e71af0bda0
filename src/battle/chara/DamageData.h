#pragma once
// Damage rows: what a hit does to the character it reaches. They live inside the attacker's
// action-script block: the block's s32 at offset 20 is the offset of a table of s32 offsets, one
// per damage set; an attack box names its set by the s32 at byte 40 of its record. A set is 12
// rows of 64 bytes, chosen by how the hit was taken. All little-endian.
#include <cstddef>
#include <cstdint>

constexpr int32_t kDamageRowsPerSet = 12;
constexpr int32_t kDamageRowSize = 64;
constexpr int32_t kDamageSetSize = kDamageRowsPerSet * kDamageRowSize;
constexpr int32_t kDamageTableOffsetAt = 20;  // in the script block
constexpr int32_t kBoxDamageSetAt = 40;       // in a ScriptBoxRecord

// Rows of a set.
enum DamageRowIndex : int32_t {
  kRowStandHit = 0,
  kRowCrouchHit = 1,
  kRowAirHit = 2,
  kRowStandGuard = 3,
  kRowCrouchGuard = 4,
  kRowAirGuard = 5,  // taken by armour in the air
  kRowCounterStand = 6,
  kRowCounterCrouch = 7,
  kRowCounterAir = 8,
  kRowSpecialStand = 9,  // while the defender's state flags have 0x8
};

// Reaction types of a row: how its reaction script number is turned into a script and a kind.
enum DamageReaction : uint16_t {
  kReactionHitByHeight = 0,   // script + 3 × height + 128, hit reaction
  kReactionHit = 1,           // script as given, hit reaction
  kReactionGuardByHeight = 2, // script + 3 × height + 64, guard reaction
  kReactionGuard = 3,         // script as given, guard reaction
  kReactionAirByBase = 4,     // script + 192, air hit
  kReactionAir = 5,           // script as given, air hit
  kReactionFallOffset = 6,    // script + 26, then as type 7
  kReactionFall = 7,          // fall (down when the script is 32 or 33)
};

#pragma pack(push, 1)
struct DamageRow {
  int16_t damage;          // whole units; negative: the magnitude, never knocks out
  int16_t stunGain;        // added to the defender's stun gauge
  uint16_t reactionType;   // DamageReaction
  int16_t reactionScript;  // negative: no reaction
  int16_t attackerStop;    // frames
  int16_t defenderStop;
  int16_t defenderShake;
  int16_t voiceCue;        // of the defender; negative none
  int16_t soundCues[2];    // negative none
  int16_t effectGroups[2]; // negative none
  int16_t comboScore;
  int16_t superComboGain;  // the attacker gains it, the defender half
  int16_t juggleStart;
  int16_t reactionFrames;
  float arc[4];            // first arc vector; w is the arc's height
  float arcSecond[4];
};
#pragma pack(pop)
static_assert(sizeof(DamageRow) == kDamageRowSize);
static_assert(offsetof(DamageRow, reactionType) == 4);
static_assert(offsetof(DamageRow, voiceCue) == 14);
static_assert(offsetof(DamageRow, soundCues) == 16);
static_assert(offsetof(DamageRow, effectGroups) == 20);
static_assert(offsetof(DamageRow, superComboGain) == 26);
static_assert(offsetof(DamageRow, reactionFrames) == 30);
static_assert(offsetof(DamageRow, arc) == 32);
static_assert(offsetof(DamageRow, arcSecond) == 48);

// The 12 rows of damage set `set` of a script block of `size` bytes, or null when the block has
// no damage table or the table entry or the set does not lie wholly inside the block.
const DamageRow* FindDamageSet(const void* block, uint32_t size, int32_t set);

// Checks a character's script block: every attack box (pools 1-3) of every entry names a damage
// set that lies inside the block. The block must have passed ValidateScriptBlock. Returns 0 or
// 0x80000002.
int32_t CheckDamageSets(const void* block, uint32_t size);
