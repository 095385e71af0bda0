#pragma once
// A collision volume of the stage: a collision box whose quadrilateral follows a node of a stage
// object, the stage base or the world origin. The characters' collision passes offer it the
// boxes that touch it; the nearest hit of a frame is kept for the scripts, and a hit suspends the
// volume until a script arms it again.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

class CollisionBox;
class StageColiPool;
class StageObject;
class StageColiVolume;

// What the volume reacts to: a body bit reacts to a character's body boxes while the character
// is in that body state; the attack bit to attack boxes of characters and their effect objects.
constexpr uint32_t kColiBodyNormal = 0x1;
constexpr uint32_t kColiBodyGuard = 0x2;
constexpr uint32_t kColiBodyDamage = 0x4;
constexpr uint32_t kColiBodyBlow = 0x8;
constexpr uint32_t kColiBodyBound = 0x10;
constexpr uint32_t kColiBodyDown = 0x20;
constexpr uint32_t kColiBodyAll = 0x3f;
constexpr uint32_t kColiAttack = 0x100;
// Hit type reported for an attack box (body states report 0..5 in the order of their bits).
constexpr int32_t kColiHitAttack = 6;

// Anchors of a volume other than a node of its object.
constexpr int32_t kColiNodeWorld = -2;
constexpr int32_t kColiNodeStage = -1;

// The caller data that sits behind each box of the stage's box pool.
struct StageColiBoxData {
  uint32_t flags;
  StageColiVolume* volume;
  int32_t node;
  float radius;  // 0: unlimited
};

// The volume a box of the stage's pool belongs to (through its caller data), or null.
StageColiBoxData* StageColiDataOf(const CollisionBox* box);

class StageColiVolume {
 public:
  StageColiVolume();
  virtual ~StageColiVolume() = default;
  StageColiVolume(const StageColiVolume&) = delete;
  StageColiVolume& operator=(const StageColiVolume&) = delete;

  // A box of a character or effect object overlaps this volume: the nearest one of the frame is
  // recorded (within the radius, when one is set) and the volume suspends itself.
  virtual void OnHit(const CollisionBox* other, int32_t player, int32_t type);
  // Each frame before the passes: the hit is cleared and the quad rebuilt at the anchor.
  void Update(const Mat44& baseMatrix);
  void ClearHit();
  StageColiBoxData* Data() const;

  Vec4 offset;
  Vec4 points[4];
  Vec4 unused;
  CollisionBox* box = nullptr;
  StageObject* object = nullptr;
  StageColiVolume* objectPrevious = nullptr;
  StageColiVolume* objectNext = nullptr;
  StageColiVolume* poolPrevious = nullptr;
  StageColiVolume* poolNext = nullptr;
  Vec4 hitDirection;
  int32_t hitPlayer = -1;
  int32_t hitType = -1;
  float hitDistance = 0;
  int32_t hitFlag = 0;
  StageColiPool* pool = nullptr;  // the pool that made it, for removal with its object
};
