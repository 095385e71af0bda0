#pragma once
// The "#BSR" block of a costume: the secondary-dynamics chains (hair, cloth strips, belts) of the
// character's main model. A 36-byte header, a table of chain offsets, and two name tables (model
// nodes and collider nodes: one u32 offset per name, from the block's start, of a zero-terminated
// string). Each chain record points at its arrays of pinned, particle, constraint and collider
// records, at offsets from the chain record. All little-endian.
//
// ScdBlock checks a block once: the header, the chain table and every record array must lie
// inside the block. Names are checked when they are looked up, since the name tables carry no
// count. The records are packed, so they may lie at any offset.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Result.h"

#pragma pack(push, 1)
struct ScdHeader {
  char magic[4];  // "#BSR"
  uint16_t marker;      // 0xFFFE
  uint16_t headerSize;  // 36
  uint16_t major;       // 1
  uint16_t minor;       // 2
  uint32_t chainCount;
  uint32_t chainTableOffset;
  uint32_t unused20;
  uint32_t nodeNameTableOffset;
  uint32_t unused28;
  uint32_t colliderNameTableOffset;
};

struct ScdChainRecord {
  float gravity;  // force = mass x gravity, toward -y
  float drag1;    // linear drag coefficient
  float drag2;    // quadratic drag coefficient
  float floorHeight;
  uint32_t pinnedCount;
  uint32_t pinnedOffset;
  uint32_t particleCount;
  uint32_t particleOffset;
  uint32_t constraintCount;
  uint32_t constraintOffset;
  uint32_t colliderCount;
  uint32_t colliderOffset;
};

// Pins the particle of the same node name and starts a strand there.
struct ScdPinnedRecord {
  uint32_t nodeName;
  float angleY;  // radians
  float angleZ;
};

struct ScdParticleRecord {
  uint32_t nodeName;
  float mass;
  float radius;         // for the colliders
  float stiffness;      // pull toward its own node
  float outward;        // force away from the strand root
  float positionShare;  // of the root displacement added to the position
  float velocityShare;  // of the root displacement added to the velocity
  float twistFollow;    // clamped to 0..1
  uint32_t unused;
};

// Type 0 distance: k, rest-length scale, maximum and minimum factors. Type 2 angle: k, k2, limit
// mode (0 cone, 1 two axes), limit angle (mode 1: about local y) and the limit about local z.
struct ScdConstraintRecord {
  uint16_t type;
  uint8_t nodeA;
  uint8_t nodeB;
  float k;
  float k2;
  uint32_t unused;
  uint32_t word16;  // type 0: f32 rest-length scale; type 2: s32 limit mode
  float value20;
  float value24;

  float RestScale() const {
    float f;
    std::memcpy(&f, &word16, 4);
    return f;
  }
  int32_t LimitMode() const { return static_cast<int32_t>(word16); }
};

// Type 0 sphere (name index u16 at 2), type 1 capsule (s8 name indexes of end A and end B at 2
// and 3; -1 for end B: the parent of end A's node).
struct ScdColliderRecord {
  uint16_t type;
  uint8_t names[2];
  uint8_t unused[8];
  float centre[3];  // capsule: end A, in its node's frame
  float radius;
  float endB[3];    // in end B's node's frame

  uint16_t SphereName() const { return static_cast<uint16_t>(names[0] | (names[1] << 8)); }
  int32_t CapsuleName(int32_t end) const { return static_cast<int8_t>(names[end]); }
};
#pragma pack(pop)

static_assert(sizeof(ScdHeader) == 36);
static_assert(offsetof(ScdHeader, chainCount) == 12);
static_assert(offsetof(ScdHeader, chainTableOffset) == 16);
static_assert(offsetof(ScdHeader, nodeNameTableOffset) == 24);
static_assert(offsetof(ScdHeader, colliderNameTableOffset) == 32);
static_assert(sizeof(ScdChainRecord) == 48);
static_assert(offsetof(ScdChainRecord, pinnedCount) == 16);
static_assert(offsetof(ScdChainRecord, colliderOffset) == 44);
static_assert(sizeof(ScdPinnedRecord) == 12);
static_assert(sizeof(ScdParticleRecord) == 36);
static_assert(offsetof(ScdParticleRecord, twistFollow) == 28);
static_assert(sizeof(ScdConstraintRecord) == 28);
static_assert(offsetof(ScdConstraintRecord, word16) == 16);
static_assert(offsetof(ScdConstraintRecord, value24) == 24);
static_assert(sizeof(ScdColliderRecord) == 40);
static_assert(offsetof(ScdColliderRecord, centre) == 12);
static_assert(offsetof(ScdColliderRecord, radius) == 24);
static_assert(offsetof(ScdColliderRecord, endB) == 28);

constexpr uint16_t kScdMarker = 0xFFFE;
constexpr uint16_t kScdHeaderSize = 36;
constexpr uint16_t kScdMajor = 1;
constexpr uint16_t kScdMinor = 2;
constexpr int32_t kScdMaxNameLength = 32;  // a constraint end's name may not be longer

enum ScdConstraintType : uint16_t { kScdDistance = 0, kScdAngle = 2 };
enum ScdColliderType : uint16_t { kScdSphere = 0, kScdCapsule = 1 };
enum ScdLimitMode : int32_t { kScdLimitCone = 0, kScdLimitTwoAxes = 1 };

// A checked view of a "#BSR" block. The accessors of a bound view read without further checks,
// except the names, which are null when the table entry or the string leaves the block.
class ScdBlock {
 public:
  // kOk, kErrInvalid for a null block, kErrBadData for a wrong header or a table or record
  // array that leaves the block. The view stays empty on failure.
  Result Bind(const void* block, uint32_t size);
  bool IsBound() const { return header_ != nullptr; }
  uint32_t ChainCount() const { return header_ != nullptr ? header_->chainCount : 0; }
  const ScdChainRecord* Chain(uint32_t i) const;
  const ScdPinnedRecord* Pinned(const ScdChainRecord* chain, uint32_t i) const;
  const ScdParticleRecord* Particle(const ScdChainRecord* chain, uint32_t i) const;
  const ScdConstraintRecord* Constraint(const ScdChainRecord* chain, uint32_t i) const;
  const ScdColliderRecord* Collider(const ScdChainRecord* chain, uint32_t i) const;
  const char* NodeName(uint32_t index) const { return NameAt(header_->nodeNameTableOffset, index); }
  const char* ColliderName(uint32_t index) const { return NameAt(header_->colliderNameTableOffset, index); }

 private:
  Result CheckChain(uint32_t chainOffset) const;
  bool Fits(uint64_t offset, uint64_t length) const { return offset + length <= size_; }
  const char* NameAt(uint32_t table, uint32_t index) const;
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(header_); }
  uint32_t ChainOffset(uint32_t i) const;

  const ScdHeader* header_ = nullptr;
  uint32_t size_ = 0;
};
