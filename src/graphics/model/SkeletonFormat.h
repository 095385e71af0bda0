#pragma once
// The records of a skeleton block, shared by "#EMO" models and "#EMA" motions (little-endian).
// Offsets inside the block count from the block's first byte, except that a node group's list
// counts from its own record. These are views of file bytes: read them through pointers into
// data that a Skeleton has checked (Skeleton.h), never by copying offsets into memory.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct SkeletonHeader {
  int16_t nodeCount;
  int16_t groupCount;
  int16_t ikCount;
  uint16_t unused0;
  uint32_t nodesOffset;         // the node records, 0 = none
  uint32_t namesOffset;         // node-name table: one u32 offset per node, 0 = no names
  uint32_t groupsOffset;        // node groups
  uint32_t groupNamesOffset;    // group-name table: one u32 offset per group, 0 = no names
  uint32_t mirrorOffset;        // mirror table, 0 = none
  uint32_t inverseBindOffset;   // one 4x4 matrix per node, 0 = none (no skinning)
  uint32_t ikOffset;            // IK records
  uint8_t unused1[18];
  int16_t baseNode;             // root used for placement and culling, -1 = none
  uint32_t identity[2];         // skeletons with equal words share node numbering
};
static_assert(sizeof(SkeletonHeader) == 64);
static_assert(offsetof(SkeletonHeader, nodesOffset) == 8);
static_assert(offsetof(SkeletonHeader, ikOffset) == 32);
static_assert(offsetof(SkeletonHeader, baseNode) == 54);
static_assert(offsetof(SkeletonHeader, identity) == 56);

// Node flag bits that make the node pass skip a node.
constexpr uint16_t kSkeletonNodeSkipMask = 0x8004;

struct SkeletonNode {
  int16_t parent;       // -1 = root; always below the node's own index
  int16_t firstChild;   // -1 = none
  int16_t nextSibling;  // -1 = none
  uint8_t unused[4];
  uint16_t flags;
  float boneLength;     // used by IK
  float bind[4][4];     // local bind matrix, row vectors, translation in the last row
};
static_assert(sizeof(SkeletonNode) == 80);
static_assert(offsetof(SkeletonNode, flags) == 10);
static_assert(offsetof(SkeletonNode, bind) == 16);

struct SkeletonNodeGroup {
  int16_t nodeCount;
  uint16_t unused;
  uint32_t nodesOffset;  // s16 node indices, counted from this record
};
static_assert(sizeof(SkeletonNodeGroup) == 8);

// Mirror rules: a five-bit rotation rule per axis, and a translation flip per axis.
constexpr uint32_t kMirrorRuleNegate = 1;
constexpr uint32_t kMirrorRuleFromPlus180 = 2;   // a -> 180 - a
constexpr uint32_t kMirrorRuleFromMinus180 = 3;  // a -> -180 - a

struct SkeletonMirror {
  uint32_t rules;  // bits 0-4, 5-9, 10-14 rotation X, Y, Z; bits 16-20, 21-25, 26-30 flip X, Y, Z
  int16_t source;  // the node whose rows this one takes, negative = not mirrored
  uint16_t unused;
};
static_assert(sizeof(SkeletonMirror) == 8);

// IK record kinds.
constexpr int16_t kIkTypeChain = 0;
constexpr int16_t kIkTypeBlend = 1;
constexpr uint8_t kIkChainAim = 0;
constexpr uint8_t kIkChainTwoBone = 2;

// The fields every IK record begins with; records follow one another, each `size` bytes long.
struct IkRecordHead {
  int16_t type;
  uint16_t size;
  uint8_t subType;  // chains: 0 aim, 2 two-bone
  uint8_t flags;    // two-bone: bit 0 flips the bend; blend: 1 translation, 2 rotation, 4 scale
  int16_t nodeA;
  int16_t nodeB;
  int16_t nodeK;
};
static_assert(sizeof(IkRecordHead) == 12);

struct IkChainRecord {
  IkRecordHead head;
  int16_t nodeD;  // goal or target
  int16_t nodeE;  // two-bone pole
};
static_assert(sizeof(IkChainRecord) == 16);

struct IkBlendRecord {
  IkRecordHead head;
  float translationWeight;
  float rotationWeight;
  float scaleWeight;
};
static_assert(sizeof(IkBlendRecord) == 24);
static_assert(offsetof(IkBlendRecord, translationWeight) == 12);

#pragma pack(pop)
