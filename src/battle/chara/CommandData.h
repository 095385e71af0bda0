#pragma once
// The command block of a character's common data file: charge definitions, commands made of input
// elements, moves and move lists. Little-endian records addressed by index from the block's start;
// the block carries no counts for commands, moves or lists, so the data keeps its indexes in range.
#include <cstddef>
#include <cstdint>

// Internal input word bits.
constexpr uint32_t kInNeutral = 0x1;
constexpr uint32_t kInUp = 0x2;
constexpr uint32_t kInDown = 0x4;
constexpr uint32_t kInBack = 0x8;      // left, back for side 0
constexpr uint32_t kInForward = 0x10;  // right, forward for side 0
constexpr uint32_t kInNoAttack = 0x20;
constexpr uint32_t kInButton1 = 0x40;
constexpr uint32_t kInButton7 = 0x1000;
constexpr uint32_t kInButton8 = 0x2000;
constexpr uint32_t kInDirections = 0x1f;
constexpr uint32_t kInButtonPart = 0x3fe0;
constexpr uint32_t kInButtons = 0x3fc0;
constexpr uint32_t kInAttackButtons = 0xfc0;
constexpr uint32_t kInFirstThree = 0x1c0;
constexpr uint32_t kInLastThree = 0xe00;

// Mode word: button mode (0xf0), direction mode (0x0f) and the rings each is tested on.
constexpr uint32_t kModeDirAny = 0x1;
constexpr uint32_t kModeDirAll = 0x2;
constexpr uint32_t kModeDirNone = 0x3;
constexpr uint32_t kModeDirNotAll = 0x4;
constexpr uint32_t kModeButtonAny = 0x10;
constexpr uint32_t kModeButtonAll = 0x20;
constexpr uint32_t kModeButtonNone = 0x30;
constexpr uint32_t kModeButtonNotAll = 0x40;
constexpr uint32_t kModeButtonSeveral = 0x50;
constexpr uint32_t kModeDirPressed = 0x100;
constexpr uint32_t kModeDirReleased = 0x200;
constexpr uint32_t kModeDirHeld = 0x400;
constexpr uint32_t kModeButtonPressed = 0x1000;
constexpr uint32_t kModeButtonReleased = 0x2000;
constexpr uint32_t kModeButtonHeld = 0x4000;

// Move condition flags.
constexpr uint16_t kCondFarther = 0x1;
constexpr uint16_t kCondNearer = 0x2;
constexpr uint16_t kCondEffectLimit = 0x4;
constexpr uint16_t kCondHigher = 0x8;
constexpr uint16_t kCondLower = 0x10;
constexpr uint16_t kCondWall = 0x20;
constexpr uint16_t kCondSpecial0Set = 0x40;
constexpr uint16_t kCondSpecial1Set = 0x80;
constexpr uint16_t kCondSpecial0Clear = 0x100;
constexpr uint16_t kCondSpecial1Clear = 0x200;

// Postures of a move's posture masks.
constexpr uint8_t kPostureStanding = 1;
constexpr uint8_t kPostureCrouching = 2;
constexpr uint8_t kPostureAir = 4;
constexpr uint8_t kPostureFlag4 = 8;

constexpr uint32_t kMoveLevelMask = 0x3c0;
constexpr uint32_t kMoveCategoryMask = 0x1fdfc0;

// Element kinds of a command.
constexpr uint16_t kElementInput = 0;
constexpr uint16_t kElementCharge = 1;
constexpr uint16_t kElementRotation = 2;
constexpr uint16_t kElementRepeat = 3;

constexpr int32_t kCommandMaxElements = 16;

#pragma pack(push, 1)
struct CommandDataHeader {
  uint8_t magic[8];
  uint16_t chargeCount;
  uint8_t reserved0[6];
  int32_t chargeOffset;
  uint8_t reserved1[4];
  int32_t commandOffset;
  uint8_t reserved2[4];
  int32_t moveOffset;
  uint8_t reserved3[4];
  int32_t listOffset;
  uint8_t reserved4[4];
};
static_assert(sizeof(CommandDataHeader) == 48);
static_assert(offsetof(CommandDataHeader, chargeCount) == 8);
static_assert(offsetof(CommandDataHeader, chargeOffset) == 16);
static_assert(offsetof(CommandDataHeader, commandOffset) == 24);
static_assert(offsetof(CommandDataHeader, moveOffset) == 32);
static_assert(offsetof(CommandDataHeader, listOffset) == 40);

struct ChargeDef {
  uint16_t inputMask;
  uint16_t exclusionMask;
  uint16_t modeWord;
  int16_t requiredFrames;
  uint16_t graceFrames;
  uint16_t releaseWindow;
  int32_t consumptionKey;
};
static_assert(sizeof(ChargeDef) == 16);
static_assert(offsetof(ChargeDef, requiredFrames) == 6);
static_assert(offsetof(ChargeDef, consumptionKey) == 12);

struct CommandElement {
  uint16_t kind;
  uint16_t window;
  uint16_t mask;  // input mask, charge index (kind 1) or circles (kind 2)
  uint16_t exclusionMask;
  uint16_t modeWord;
  uint16_t presses;  // kind 3
};
static_assert(sizeof(CommandElement) == 12);
static_assert(offsetof(CommandElement, presses) == 10);

// The computer's situation factors of a move, in this order: the opponent has just changed state
// or is in a follow-up move; standing; crouching; airborne; lifted or down; after a blow landed;
// after a blow was guarded.
enum MoveComFactor : int32_t {
  kComFactorOpening = 0,
  kComFactorStanding,
  kComFactorCrouching,
  kComFactorAirborne,
  kComFactorLifted,
  kComFactorAfterHit,
  kComFactorAfterGuard,
  kMoveComFactorCount
};

struct MoveRecord {
  uint16_t inputMask;
  uint16_t modeWord;
  uint16_t conditions;
  uint8_t ownPosture;
  uint8_t opponentPosture;
  int8_t effectLimit;
  uint8_t reserved0[3];
  float threshold;
  int16_t minSuperCombo;  // lowest whole value of the super-combo gauge
  int16_t superComboCost;  // > 0 spent, < 0 gained at commitment
  int16_t minRevenge;      // lowest whole value of the revenge gauge
  int16_t revengeCost;     // > 0 spent at commitment
  int32_t commandIndex;
  int32_t scriptNumber;
  uint32_t categories;
  // What the computer opponent weighs the move by: the distance window it is tried in, its
  // base chance and its factors (out of 256) by the opponent's situation.
  float comMinDistance;
  float comMaxDistance;
  uint8_t reserved3[6];
  uint16_t comChance;
  uint16_t comFactors[kMoveComFactorCount];
  uint8_t reserved4[2];
};
static_assert(sizeof(MoveRecord) == 68);
static_assert(offsetof(MoveRecord, comMinDistance) == 0x24);
static_assert(offsetof(MoveRecord, comMaxDistance) == 0x28);
static_assert(offsetof(MoveRecord, comChance) == 0x32);
static_assert(offsetof(MoveRecord, comFactors) == 0x34);
static_assert(offsetof(MoveRecord, effectLimit) == 8);
static_assert(offsetof(MoveRecord, threshold) == 12);
static_assert(offsetof(MoveRecord, minSuperCombo) == 16);
static_assert(offsetof(MoveRecord, minRevenge) == 20);
static_assert(offsetof(MoveRecord, superComboCost) == 18);
static_assert(offsetof(MoveRecord, revengeCost) == 22);
static_assert(offsetof(MoveRecord, commandIndex) == 24);
static_assert(offsetof(MoveRecord, categories) == 32);

// A list header: the moves' indexes are an array of u16 at offset from this header.
struct MoveList {
  uint16_t count;
  uint16_t unused;
  int32_t offset;
};
static_assert(sizeof(MoveList) == 8);

struct CommandRecord {
  CommandElement elements[kCommandMaxElements];
  int32_t count;
};
static_assert(sizeof(CommandRecord) == 196);
static_assert(offsetof(CommandRecord, count) == 192);
#pragma pack(pop)

// Read-only view of a command block of a known size. Records are addressed by index; a record
// that does not lie wholly inside the block reads as null, so data from a file can never make the
// readers step outside it.
class CommandData {
 public:
  CommandData() = default;
  CommandData(const void* block, uint32_t size)
      : base_(size >= sizeof(CommandDataHeader) ? static_cast<const uint8_t*>(block) : nullptr),
        size_(block != nullptr ? size : 0) {}

  bool IsValid() const { return base_ != nullptr; }
  const CommandDataHeader* GetHeader() const { return reinterpret_cast<const CommandDataHeader*>(base_); }
  int32_t GetChargeCount() const { return base_ ? GetHeader()->chargeCount : 0; }
  const ChargeDef* GetCharge(int32_t i) const {
    return static_cast<const ChargeDef*>(Record(GetHeader()->chargeOffset, i, sizeof(ChargeDef)));
  }
  const CommandRecord* GetCommand(int32_t i) const {
    return static_cast<const CommandRecord*>(Record(GetHeader()->commandOffset, i, sizeof(CommandRecord)));
  }
  const MoveRecord* GetMove(int32_t i) const {
    return static_cast<const MoveRecord*>(Record(GetHeader()->moveOffset, i, sizeof(MoveRecord)));
  }
  const MoveList* GetList(int32_t i) const {
    return static_cast<const MoveList*>(Record(GetHeader()->listOffset, i, sizeof(MoveList)));
  }
  // Move index k of a list of this block; -1 when it lies outside the block.
  int32_t GetListMove(const MoveList* list, int32_t k) const {
    const int64_t at = (reinterpret_cast<const uint8_t*>(list) - base_) + int64_t{list->offset} + 2 * int64_t{k};
    if (k < 0 || at < 0 || at + 2 > int64_t{size_}) return -1;
    return base_[at] | (base_[at + 1] << 8);
  }

 private:
  const void* Record(int32_t offset, int32_t i, uint32_t bytes) const {
    if (base_ == nullptr || i < 0) return nullptr;
    const int64_t at = int64_t{offset} + int64_t{i} * bytes;
    if (offset < 0 || at + bytes > int64_t{size_}) return nullptr;
    return base_ + at;
  }

  const uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
};
