/*
 * Tests convex quads in the x-y plane for overlap. SetShape sorts the corners and derives the
 * edges, centre and bounding radius that every test reads, so it must run whenever the corners
 * change. Overlaps first rejects on the bounding circles and only then runs the exact test of
 * corner containment and edge crossings. The links and flags serve the pool's list walks, where a
 * box counts as active only while it is active and not suspended.
 */
#include "battle/chara/CollisionBox.h"

#include <cstring>
#include <utility>

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

// Which side of edge k of box b the point lies on; the sign bit is the side.
float EdgeSide(const Vec4& p, const CollisionBox& b, int k) {
  const Vec4& corner = b.GetCorner(k);
  const Vec4& edge = b.GetEdge(k);
  // This is the two-dimensional cross product of (p - corner) and the edge. For the unit square
  // with sorted corners and the point (0.5, 0.5), edge 0 gives 0.5, and so does every other edge.
  return (p.x - corner.x) * edge.y - (p.y - corner.y) * edge.x;
}

bool SignBit(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 31) != 0;
}

// A point on the same side of all four edges (zero counts as inside) lies in the quad.
bool PointInside(const Vec4& p, const CollisionBox& b) {
  uint32_t code = 0;
  for (int k = 0; k < 4; ++k) {
    if (SignBit(EdgeSide(p, b, k))) code |= 1u << k;
  }
  // All four sign bits being equal means the point is inside, whichever way the corners wind.
  return code == 0 || code == 15;
}

bool AnyPointInside(const CollisionBox& a, const CollisionBox& b) {
  for (int i = 0; i < 4; ++i) {
    if (PointInside(a.GetCorner(i), b)) return true;
  }
  // The centre test catches a box that crosses b's middle while all four of its corners stay
  // outside b.
  return PointInside(a.GetCentre(), b);
}

}  // namespace

CollisionBox* CollisionBox::PreviousActive() const {
  // The walk starts at the neighbour, so it never returns this box itself.
  for (CollisionBox* box = previous_; box != nullptr; box = box->previous_) {
    if (box->IsActive()) return box;
  }
  return nullptr;
}

CollisionBox* CollisionBox::NextActive() const {
  for (CollisionBox* box = next_; box != nullptr; box = box->next_) {
    if (box->IsActive()) return box;
  }
  return nullptr;
}

void CollisionBox::SetShape(const Vec4 corners[4]) {
  for (int i = 0; i < 4; ++i) corners_[i] = corners[i];
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      // A descending sort by y leaves corners 0 and 1 as the upper pair.
      if (corners_[j].y > corners_[i].y) std::swap(corners_[i], corners_[j]);
    }
  }
  if (corners_[0].x > corners_[1].x) std::swap(corners_[0], corners_[1]);
  // The bottom pair is ordered right then left, so the corners run round the quad.
  if (corners_[3].x > corners_[2].x) std::swap(corners_[3], corners_[2]);

  for (int i = 0; i < 4; ++i) {
    const Vec4& a = corners_[i];
    const Vec4& b = corners_[(i + 1) % 4];
    edges_[i] = Vec4{b.x - a.x, b.y - a.y, 0.0f, b.w - a.w};
  }
  Vec4 sum = {};
  for (const Vec4& c : corners_) Vec4AddInPlace(sum, c);
  Vec4Scale(sum, 0.25f);
  centre_ = sum;

  float largest = 0.0f;
  for (const Vec4& c : corners_) {
    const float dx = c.x - centre_.x;
    const float dy = c.y - centre_.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > largest) largest = d2;
  }
  // The radius is the distance to the farthest corner from the centre: the unit square gives 0.5,
  // so a radius of about 0.707. A degenerate box gets radius 0.
  radius_ = largest > kEpsilon ? SqrtF(largest) : 0.0f;
}

int32_t CollisionBox::ContainsX(float x) const {
  float low = corners_[0].x;
  float high = corners_[0].x;
  for (int i = 1; i < 4; ++i) {
    if (corners_[i].x < low) low = corners_[i].x;
    if (corners_[i].x > high) high = corners_[i].x;
  }
  // Only the corners' x extent is used, so for a slanted quad some x values inside its span lie
  // outside its outline.
  return x >= low && x <= high;
}

int32_t CollisionBox::Overlaps(const CollisionBox* other, int32_t full) const {
  if (other == nullptr) return 0;
  const float r = radius_ + other->radius_;
  const float dx = centre_.x - other->centre_.x;
  const float dy = centre_.y - other->centre_.y;
  // Circles that just touch pass on to the next step.
  if (r * r < dx * dx + dy * dy) return 0;
  if (full == 0) return 1;
  return QuadOverlap(*this, *other);
}

int32_t CollisionBox::QuadOverlap(const CollisionBox& a, const CollisionBox& b) {
  if (AnyPointInside(a, b) || AnyPointInside(b, a)) return 1;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float b0 = EdgeSide(b.GetCorner(j), a, i);
      const float b1 = EdgeSide(b.GetCorner((j + 1) % 4), a, i);
      const float a0 = EdgeSide(a.GetCorner(i), b, j);
      const float a1 = EdgeSide(a.GetCorner((i + 1) % 4), b, j);
      // Only a strict crossing counts. An edge that merely touches or runs along another gives a
      // zero product and is not counted here.
      if (b0 * b1 < 0.0f && a0 * a1 < 0.0f) return 1;
    }
  }
  return 0;
}

void CollisionBox::Clear() {
  for (Vec4& c : corners_) c = Vec4{};
  for (Vec4& e : edges_) e = Vec4{};
  centre_ = Vec4{};
  previous_ = next_ = nullptr;
  radius_ = 0.0f;
  active_ = suspended_ = 0;
  ownerMask_ = 0;
}

void CollisionBox::CopyShapeFrom(const CollisionBox& other) {
  for (int i = 0; i < 4; ++i) {
    corners_[i] = other.corners_[i];
    edges_[i] = other.edges_[i];
  }
  centre_ = other.centre_;
  radius_ = other.radius_;
  active_ = other.active_;
  suspended_ = other.suspended_;
  ownerMask_ = other.ownerMask_;
}
