// Body, push and throw boxes of a character, rebuilt every frame from the body points and the
// size table of its own script block, with the script's adjustments.
#include <initializer_list>

#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"

namespace {

// Threshold below which a squared segment length counts as zero and an adjustment's half width or
// half height counts as unset, so the size table's value is kept.
constexpr float kEpsilon = 1.1920929e-7f;
// Bit i set means body part i adds both of its end points to the body bounds, and so does any part
// whose partner's bit is set.
constexpr uint32_t kBoundsParts = 0x7777F;

// Corners go round from (-w,+h) to (+w,+h), (+w,-h) and (-w,-h), keeping the centre's z and w; for
// example c=(0,1), w=0.5, h=0.25 gives (-0.5,1.25), (0.5,1.25), (0.5,0.75) and (-0.5,0.75).
void AxisRectangle(CollisionBox& box, const Vec4& c, float w, float h) {
  const Vec4 corners[4] = {{c.x - w, c.y + h, c.z, c.w},
                           {c.x + w, c.y + h, c.z, c.w},
                           {c.x + w, c.y - h, c.z, c.w},
                           {c.x - w, c.y - h, c.z, c.w}};
  box.SetShape(corners);
}

// Only x, y and z are widened. The bounds must start inverted so that the first point sets both
// low and high.
void Widen(Vec4& low, Vec4& high, const Vec4& p) {
  if (p.x < low.x) low.x = p.x;
  if (p.y < low.y) low.y = p.y;
  if (p.z < low.z) low.z = p.z;
  if (p.x > high.x) high.x = p.x;
  if (p.y > high.y) high.y = p.y;
  if (p.z > high.z) high.z = p.z;
}

// With b a unit direction, s moves the point that far along it, for example by plus or minus a
// half size.
Vec4 Add(const Vec4& a, const Vec4& b, float s) {
  return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w};
}

}  // namespace

// Push boxes are 0 feet, 1 waist, 2 chest and 3 head. Last frame's shapes are saved before any
// rebuild so the previous boxes hold last frame's shape.
void BattleCharacter::UpdatePushBoxes() {
  for (int32_t i = 0; i < kPushBoxCount; ++i) previousPushBoxes_[i].CopyShapeFrom(pushBoxes_[i]);
  // The argument is a point mask, as at the stun announcement: 15 is bits 0 to 3, the points read
  // below.
  UpdatePoints(15);
  const Vec4& waist = points_[0];
  BodySizeRecord sizes[kPushBoxCount];
  // The push box sizes follow the body part records in the size table.
  for (int32_t i = 0; i < kPushBoxCount; ++i) sizes[i] = GetSizeRecord(kBodyPartCount + i);

  Vec4 head = points_[3];
  const int32_t endKind = GetScriptEntryValueB();
  // In state kind 21 the head box is set over the waist unless the script's end kind is 3 to 5.
  if (stateKind_ == 21 && (endKind < 3 || endKind > 5)) head.x = waist.x;
  AxisRectangle(pushBoxes_[3], head, sizes[3].halfWidth, sizes[3].halfHeight);

  // The chest centre is the midpoint of points 1 and 2, then set over the waist so the upper boxes
  // stack. Points with y 2 and 3 give y 2.5.
  Vec4 chest = {(points_[1].x + points_[2].x) * 0.5f, (points_[1].y + points_[2].y) * 0.5f,
                (points_[1].z + points_[2].z) * 0.5f, (points_[1].w + points_[2].w) * 0.5f};
  chest.x = waist.x;
  AxisRectangle(pushBoxes_[2], chest, sizes[2].halfWidth, sizes[2].halfHeight);
  AxisRectangle(pushBoxes_[1], waist, sizes[1].halfWidth, sizes[1].halfHeight);

  Vec4 feet = waist;
  // On the ground the feet box touches the bottom of the waist box. With waist y 1.0, feet half
  // height 0.2 and waist half height 0.3, the centre is 0.5 and both edges meet at 0.7. In the air
  // the feet box is centred on the waist.
  if (!IsInAir(0)) feet.y -= sizes[0].halfHeight + sizes[1].halfHeight;
  AxisRectangle(pushBoxes_[0], feet, sizes[0].halfWidth, sizes[0].halfHeight);
}

// Push boxes come first because the throw boxes at the end are copied from this frame's push
// boxes.
void BattleCharacter::UpdateBodyBoxes() {
  UpdatePushBoxes();
  for (int32_t i = 0; i < kBodyPartCount; ++i) previousBodyBoxes_[i].CopyShapeFrom(bodyBoxes_[i]);
  for (int32_t i = 0; i < kPushBoxCount; ++i) previousThrowBoxes_[i].CopyShapeFrom(throwBoxes_[i]);

  const int32_t mirrored = IsMirrored();
  if (!IsStopped() && mirrored) {
    for (uint32_t* masks : {vulnerabilityMasks_, effectiveMasks_}) {
      for (int32_t k = 0; k < 4; ++k) {
        uint32_t renumbered = 0;
        for (int32_t i = 0; i < 32; ++i) {
          // Each set bit moves to the bit of its sided part index, taken mod 32 so the shift stays
          // in range. Bits that map to the same index merge.
          if (masks[k] & (1u << i)) renumbered |= 1u << (GetSidedPartIndex(i) & 31);
        }
        masks[k] = renumbered;
      }
    }
  }

  BodySizeRecord records[kBodyPartCount];
  // Flags are cleared every frame, so only adjustments active this frame set them.
  for (int32_t i = 0; i < kBodyPartCount; ++i) {
    records[i] = GetSizeRecord(i);
    partFlags_[i] = 0;
  }
  // Adjustments run in order, so a later one for the same part overwrites an earlier one. The part
  // index is sided and offsetX is negated when the character is mirrored.
  for (const BodyBoxAdjustment& adjustment : boxAdjustments_) {
    if (!adjustment.active) continue;
    const int32_t part = GetSidedPartIndex(adjustment.part);
    if (part < 0 || part >= kBodyPartCount) continue;
    records[part].x = mirrored ? -adjustment.offsetX : adjustment.offsetX;
    records[part].y = adjustment.offsetY;
    if (adjustment.halfWidth >= kEpsilon) records[part].halfWidth = adjustment.halfWidth;
    if (adjustment.halfHeight >= kEpsilon) records[part].halfHeight = adjustment.halfHeight;
    partFlags_[part] = adjustment.flags;
  }

  // If no part's bits are in kBoundsParts, the bounds stay inverted and the centre works out to
  // (1000 + -1000) / 2 = 0.
  bodyBoundsMin_ = Vec4{1000.0f, 1000.0f, 1000.0f, 0.0f};
  bodyBoundsMax_ = Vec4{-1000.0f, -1000.0f, -1000.0f, 0.0f};
  for (int32_t i = 0; i < kBodyPartCount; ++i) {
    const int32_t partner = BodyPartPartner(i);
    const Vec4& p = points_[i];
    const Vec4& q = points_[partner];
    if ((kBoundsParts & (1u << i)) || (kBoundsParts & (1u << partner))) {
      Widen(bodyBoundsMin_, bodyBoundsMax_, p);
      Widen(bodyBoundsMin_, bodyBoundsMax_, q);
    }
    Vec4 u = {q.x - p.x, q.y - p.y, q.z - p.z, 0.0f};
    // When the part's point and its partner's point coincide, straight up is used so a zero vector
    // is never normalized.
    if (Vec3Dot(u, u) <= kEpsilon) u = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    else Vec4Normalize(u, u);
    Vec4 n;
    // n is u crossed with +z, the side direction in the xy plane. For u=(0,1,0), n=(1,0,0).
    Vec3Cross(n, u, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const BodySizeRecord& r = records[i];
    Vec4 o;
    // With flag bit 0 set the offset is in world axes. Otherwise r.x runs along n and r.y along
    // the segment, so the offset turns with the limb.
    if (partFlags_[i] & 1) o = Vec4{r.x, r.y, r.z, 0.0f};
    else o = Vec4{r.x * n.x + r.y * u.x, r.x * n.y + r.y * u.y, r.x * n.z + r.y * u.z, 0.0f};
    // The box reaches a half height beyond each end and a half width to either side. With p=(0,0),
    // q=(0,1), half height 0.1, half width 0.2 and no offset, the corners are (0.2,-0.1),
    // (-0.2,-0.1), (-0.2,1.1) and (0.2,1.1).
    const Vec4 bottom = Add(Add(p, o, 1.0f), u, -r.halfHeight);
    const Vec4 top = Add(Add(q, o, 1.0f), u, r.halfHeight);
    const Vec4 corners[4] = {Add(bottom, n, r.halfWidth), Add(bottom, n, -r.halfWidth),
                             Add(top, n, -r.halfWidth), Add(top, n, r.halfWidth)};
    bodyBoxes_[i].SetShape(corners);
  }
  bodyCentre_ = Vec4{(bodyBoundsMin_.x + bodyBoundsMax_.x) * 0.5f, (bodyBoundsMin_.y + bodyBoundsMax_.y) * 0.5f,
                     (bodyBoundsMin_.z + bodyBoundsMax_.z) * 0.5f, 1.0f};

  // Throw boxes: the push boxes moved so that box 0 is centred on the front of the body.
  float front = 0.0f;
  const float a = points_[0].x;
  const float b = points_[kPointReference].x;
  // Facing 0 takes the larger x of the two points and facing 1 the smaller. Any other facing
  // leaves front at 0.
  if (facing_ == 0) front = a > b ? a : b;
  else if (facing_ == 1) front = a < b ? a : b;
  // All four boxes get the same x shift, so their layout is kept. A feet centre at 2.0 with front
  // at 2.5 gives a shift of 0.5.
  const float shift = front - pushBoxes_[0].GetCentre().x;
  for (int32_t i = 0; i < kPushBoxCount; ++i) {
    Vec4 corners[4];
    for (int32_t c = 0; c < 4; ++c) {
      corners[c] = pushBoxes_[i].GetCorner(c);
      corners[c].x += shift;
    }
    throwBoxes_[i].SetShape(corners);
  }
}
