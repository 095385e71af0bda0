#pragma once
// A convex quadrilateral in the battle's x-y plane (z is ignored by every test) with a bounding
// circle for a quick reject. Boxes live in fixed arrays of a character or in CollisionBoxPools,
// where they are linked into the pool's list of boxes in use.
#include <cstdint>

#include "core/Vec4.h"

class CollisionBox {
 public:
  CollisionBox() = default;
  virtual ~CollisionBox() = default;

  CollisionBox* GetPrevious() const { return previous_; }
  CollisionBox* GetNext() const { return next_; }
  // Nearest active box along the links, null if none.
  CollisionBox* PreviousActive() const;
  CollisionBox* NextActive() const;
  uint32_t GetOwnerMask() const { return ownerMask_; }
  const Vec4& GetCorner(int32_t i) const { return corners_[i]; }
  const Vec4& GetCentre() const { return centre_; }
  const Vec4& GetEdge(int32_t i) const { return edges_[i]; }
  float GetRadius() const { return radius_; }
  void* GetUserData() const { return userData_; }
  void SetOwnerMask(uint32_t mask) { ownerMask_ = mask; }
  void SetActiveFlag(int32_t v) { active_ = v; }
  void SetSuspended(int32_t v) { suspended_ = v; }
  void SetActive(int32_t v) {
    active_ = v;
    suspended_ = v == 0;
  }
  int32_t GetActiveFlag() const { return active_; }
  int32_t IsSuspended() const { return suspended_; }
  int32_t IsActive() const { return active_ != 0 && suspended_ == 0; }

  // Copies the corners, sorts them upper-left, upper-right, lower-right, lower-left, and derives
  // edges, centre and radius.
  void SetShape(const Vec4 corners[4]);
  // x between the smallest and the largest corner x, inclusive.
  int32_t ContainsX(float x) const;
  // Circle test; with full, the quad test as well.
  int32_t Overlaps(const CollisionBox* other, int32_t full) const;
  static int32_t QuadOverlap(const CollisionBox& a, const CollisionBox& b);

  // Shape, links and flags back to zero (the round reset of a character's arrays).
  void Clear();
  // Copies the geometry and flags of another box, not its links or user data.
  void CopyShapeFrom(const CollisionBox& other);

 private:
  friend class CollisionBoxPool;

  Vec4 corners_[4] = {};
  Vec4 centre_ = {};
  Vec4 edges_[4] = {};
  CollisionBox* previous_ = nullptr;
  CollisionBox* next_ = nullptr;
  void* userData_ = nullptr;
  float radius_ = 0.0f;
  int32_t active_ = 0;
  int32_t suspended_ = 0;
  uint32_t ownerMask_ = 0;
};
