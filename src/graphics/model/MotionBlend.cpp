// Mirroring and blending of sampled skeletal output.
#include "graphics/model/Motion.h"
#include "graphics/model/NodeChannel.h"
#include "graphics/model/NodePose.h"

namespace {

// Each mask tests whether a component is driven at all, relative or absolute. Root handling and
// the fallback cases in BlendNode use these masks, while the absolute bit alone decides whether
// values are measured from a root.
constexpr uint32_t kTranslationDriven = kChannelTranslation | kChannelAbsoluteTranslation;
constexpr uint32_t kRotationDriven = kChannelRotation | kChannelAbsoluteRotation;
constexpr uint32_t kScaleDriven = kChannelScale | kChannelAbsoluteScale;

// Rules are 5-bit fields of SkeletonMirror::rules. For example, 30 degrees becomes 150 under
// kMirrorRuleFromPlus180 and -210 under kMirrorRuleFromMinus180. Any other rule value, 0 included,
// leaves the angle unchanged.
float MirrorAngle(float angle, uint32_t rule) {
  switch (rule) {
    case kMirrorRuleNegate: return -angle;
    case kMirrorRuleFromPlus180: return 180.0f - angle;
    case kMirrorRuleFromMinus180: return -180.0f - angle;
    default: return angle;
  }
}

// Works per component, w included: t = 0 gives a and t = 1 gives b. Values of t outside [0, 1]
// would extrapolate, which is why Blend clamps weights before calling this.
Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t};
}

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// An absolute source translation, relative to its root and turned by the blend rotation.
Vec4 SourceOffset(const Vec4& translation, const Vec4& root, const Quat& rotation) {
  // w is zeroed before the rotation, so the result is an offset. BlendNode adds the blended root
  // back and then sets w to 1.
  Vec4 offset{translation.x - root.x, translation.y - root.y, translation.z - root.z, 0};
  QuatRotateVector(offset, rotation);
  return offset;
}

// Combines q with the blend rotation in the same QuatMultiply order that BlendNode uses before a
// slerp. This way the other's absolute rotations are turned alike whether they are blended or
// adopted.
Vec4 RotatedDegrees(const Vec4& degrees, const Quat& rotation) {
  Quat q = QuatFromDegrees(degrees);
  QuatMultiply(q, q, rotation);
  return DegreesFromQuat(q);
}

// Roots of a blend: this motion's, the other's and the blended one.
enum RootIndex { kThisRoot = 0, kOtherRoot = 1, kBlendedRoot = 2 };

}  // namespace

// Returns 0 when there is no mirror table (tested through node 0) or no second output buffer.
// Returns 1 without changes when the output is already mirrored, so a second call does not flip it
// back.
int32_t Motion::Mirror() {
  if (skeleton_.Mirror(0) == nullptr || outputs_[1] == nullptr) return 0;
  if (mirrored_) return 1;
  // Writes into the other buffer of the pair, for example outputs_[1] when outputIndex_ is 0.
  // Reads from output_ therefore never see rows already mirrored in this pass.
  const int32_t target = 1 - outputIndex_;
  Vec4* to = outputs_[target];
  for (int32_t node = 0; node < nodeCount_; ++node) {
    const SkeletonMirror& mirror = *skeleton_.Mirror(node);
    // A negative source means the node has no partner: its own rows are copied, and the continue
    // below skips every negation.
    const int32_t source = mirror.source >= 0 ? mirror.source : node;
    Vec4* rows = to + RowIndex(node, 0);
    // Copies rows 0 through rows_, which is the flag row plus all rows_ component rows.
    for (int32_t r = 0; r <= rows_; ++r) rows[r] = output_[RowIndex(source, r)];
    if (mirror.source < 0) continue;
    // These flags come from the partner's row 0, which was just copied.
    const uint32_t flags = MotionRowWord(rows[0], 0);
    Vec4& translation = rows[1];
    // An absolute translation flips only x. A relative one flips each axis whose 5-bit rule field,
    // at bits 16, 21 or 26, is nonzero.
    if (flags & kChannelAbsoluteTranslation) {
      translation.x = -translation.x;
    } else if (flags & kChannelTranslation) {
      if ((mirror.rules >> 16) & 31) translation.x = -translation.x;
      if ((mirror.rules >> 21) & 31) translation.y = -translation.y;
      if ((mirror.rules >> 26) & 31) translation.z = -translation.z;
    }
    // With no rotation row, there is nothing further to mirror for this node.
    if (rows_ < 2) continue;
    Vec4& rotation = rows[2];
    // An absolute rotation negates its y and z angles. A relative one applies the rule fields at
    // bits 0, 5 and 10 to x, y and z.
    if (flags & kChannelAbsoluteRotation) {
      rotation.y = -rotation.y;
      rotation.z = -rotation.z;
    } else if (flags & kChannelRotation) {
      rotation.x = MirrorAngle(rotation.x, mirror.rules & 31);
      rotation.y = MirrorAngle(rotation.y, (mirror.rules >> 5) & 31);
      rotation.z = MirrorAngle(rotation.z, (mirror.rules >> 10) & 31);
    }
  }
  // output_ switches only after every node has been written, so all reads above used the old
  // buffer. mirrored_ stays set until Update or Blend clears it.
  outputIndex_ = target;
  output_ = to;
  mirrored_ = true;
  return 1;
}

// Only the weight is set; every other field keeps the value MotionBlendParams starts with.
int32_t Motion::BlendSimple(const Motion& other, float weight) {
  MotionBlendParams params;
  params.weight = weight;
  return Blend(other, params);
}

// A node's translation for the root of a blend: its output when driven, else its bind
// translation.
Vec4 Motion::RootTranslation(int32_t node) const {
  // An out-of-range node, such as a base node of -1, gives the origin point.
  if (node < 0 || node >= nodeCount_) return Vec4{0, 0, 0, 1};
  if (NodeFlags(node) & kTranslationDriven) return NodeRows(node)[1];
  // A driven node's sampled row 1 is used first. An undriven node beyond the skeleton's node count
  // has no bind pose and gives the origin.
  if (node >= skeleton_.NodeCount()) return Vec4{0, 0, 0, 1};
  Mat44 bind;
  skeleton_.LocalBind(node, bind);
  return MatrixPosition(bind);
}

int32_t Motion::Blend(const Motion& other, const MotionBlendParams& params) {
  // Both motions must be skeletal and sampled. Because Blend clears sampled_ on success, a second
  // Blend returns 0 until Update samples again.
  if (kind_ != kMotionSkeletal || other.kind_ != kMotionSkeletal || !sampled_ ||
      !other.sampled_) {
    return 0;
  }
  // Either both skeletons are bound and the cached remap from the other's nodes is used, or
  // neither is and node i maps to node i. One bound and one unbound returns 0.
  const bool mapped = skeleton_.IsBound() && other.skeleton_.IsBound();
  if (!mapped && (skeleton_.IsBound() || other.skeleton_.IsBound())) return 0;
  const SkeletonRemap& remap =
      mapped ? remapCache_.Get(other.skeleton_) : SkeletonRemap::Identity();
  const float weight = Clamp01(params.weight);

  // The root: per axis either this motion's own or the other's plus the offset.
  const int32_t base = skeleton_.BaseNode();
  // When the other skeleton has no base node, the node mapped from this base is used instead.
  const int32_t otherBase =
      other.skeleton_.BaseNode() >= 0 ? other.skeleton_.BaseNode() : remap.Map(base);
  Vec4 roots[3];
  roots[kThisRoot] = RootTranslation(base);
  roots[kOtherRoot] = other.RootTranslation(otherBase);
  // Example: this root (0, 1, 0), other root (4, 2, 0), offset (1, 0, 0) and weight 0.5 give
  // target (5, 2, 0) and blended root (2.5, 1.5, 0). Adding kBlendKeepRootY keeps y at 1 in the
  // target, which gives a blended y of 1.
  Vec4 target{roots[kOtherRoot].x + params.rootOffset.x, roots[kOtherRoot].y + params.rootOffset.y,
              roots[kOtherRoot].z + params.rootOffset.z, 1};
  if (params.flags & kBlendKeepRootX) target.x = roots[kThisRoot].x;
  if (params.flags & kBlendKeepRootY) target.y = roots[kThisRoot].y;
  if (params.flags & kBlendKeepRootZ) target.z = roots[kThisRoot].z;
  roots[kBlendedRoot] = Lerp(roots[kThisRoot], target, weight);
  // Lerp also blends w, so it is reset to make the root a point.
  roots[kBlendedRoot].w = 1;

  for (int32_t node = 0; node < nodeCount_; ++node) {
    float nodeWeight = weight;
    // With group blending, only nodes listed in some group are blended, and unlisted nodes keep
    // this motion's values. A node listed in several groups takes the weight of the last group
    // that lists it.
    if (params.flags & kBlendByGroups) {
      bool listed = false;
      for (int32_t g = 0; g < params.groupCount; ++g) {
        const int32_t group = params.groups[g].group;
        for (int32_t j = 0; j < skeleton_.GroupNodeCount(group); ++j) {
          if (skeleton_.GroupNode(group, j) != node) continue;
          listed = true;
          nodeWeight = Clamp01(params.groups[g].weight);
        }
      }
      if (!listed) continue;
    }
    const int32_t source = remap.Map(node);
    // Nodes with no counterpart in the other motion are left as they are.
    if (source < 0 || source >= other.nodeCount_) continue;
    BlendNode(other, node, source, nodeWeight, params, roots);
  }
  // BlendNode skips the base node's translation. Here it becomes the blended root whenever either
  // side drives translation, and when only the other side does, its translation bits are copied so
  // that the row counts as driven.
  if (base >= 0 && base < nodeCount_) {
    Vec4* rows = NodeRows(base);
    const uint32_t flags = MotionRowWord(rows[0], 0);
    const int32_t source = remap.Map(base);
    const uint32_t otherFlags =
        source >= 0 && source < other.nodeCount_ ? other.NodeFlags(source) : 0;
    if ((flags | otherFlags) & kTranslationDriven) {
      rows[1] = roots[kBlendedRoot];
      if (!(flags & kTranslationDriven)) {
        SetMotionRowWord(rows[0], 0, flags | (otherFlags & kTranslationDriven));
      }
    }
  }
  // The next Update resamples and replaces the blended output. Clearing mirrored_ lets Mirror act
  // on the blended result.
  sampled_ = false;
  mirrored_ = false;
  return 1;
}

// Blends node `node` of this output with node `source` of the other's; `weight` is the other's
// share. Absolute translations are blended relative to their roots and placed on the blended
// root; absolute rotations of the other are turned by the blend rotation first.
void Motion::BlendNode(const Motion& other, int32_t node, int32_t source, float weight,
                       const MotionBlendParams& params, const Vec4 roots[3]) {
  Vec4* rows = NodeRows(node);
  const Vec4* from = other.NodeRows(source);
  uint32_t flags = MotionRowWord(rows[0], 0);
  const uint32_t sourceFlags = MotionRowWord(from[0], 0);
  // The has-motion words are OR-ed, so a node counts as animated when either side animated it.
  SetMotionRowWord(rows[0], 1, MotionRowWord(rows[0], 1) | MotionRowWord(from[0], 1));

  // Both sides absolute: each translation is measured from its own root, the other's is turned by
  // params.rotation, and the lerp is placed on the blended root. Both relative: plain lerp. Only
  // the other driven: its value is adopted. The mixed cases keep this translation; for example,
  // own (2, 0, 0) at root (1, 0, 0) gives offset (1, 0, 0).
  const bool thisAbsolute = flags & kChannelAbsoluteTranslation;
  const bool sourceAbsolute = sourceFlags & kChannelAbsoluteTranslation;
  if (node != skeleton_.BaseNode()) {
    Vec4& translation = rows[1];
    if (thisAbsolute && sourceAbsolute) {
      const Vec4 own{translation.x - roots[kThisRoot].x, translation.y - roots[kThisRoot].y,
                     translation.z - roots[kThisRoot].z, 0};
      translation = Lerp(own, SourceOffset(from[1], roots[kOtherRoot], params.rotation), weight);
      Vec4AddInPlace(translation, roots[kBlendedRoot]);
    } else if ((flags & kChannelTranslation) && (sourceFlags & kChannelTranslation) &&
               !thisAbsolute && !sourceAbsolute) {
      translation = Lerp(translation, from[1], weight);
    } else if (!(flags & kTranslationDriven) && (sourceFlags & kTranslationDriven)) {
      translation = from[1];
      if (sourceAbsolute) {
        translation = SourceOffset(from[1], roots[kOtherRoot], params.rotation);
        Vec4AddInPlace(translation, roots[kBlendedRoot]);
      }
      flags |= sourceFlags & kTranslationDriven;
    }
    // Lerped offsets carry w = 0, so any driven translation gets w = 1 back.
    if (flags & kTranslationDriven) translation.w = 1.0f;
  }

  // Without a rotation row on either side, only the translation flags need storing.
  if (rows_ < 2 || other.rows_ < 2) {
    SetMotionRowWord(rows[0], 0, flags);
    return;
  }
  Vec4& rotation = rows[2];
  const bool bothAbsolute = (flags & kChannelAbsoluteRotation) &&
                            (sourceFlags & kChannelAbsoluteRotation);
  // When both sides drive rotation, it is blended as quaternions rather than per Euler angle. Only
  // when both are absolute is the other's rotation turned first; mixed cases slerp it unturned.
  if ((flags & kRotationDriven) && (sourceFlags & kRotationDriven)) {
    const Quat own = QuatFromDegrees(rotation);
    Quat theirs = QuatFromDegrees(from[2]);
    if (bothAbsolute) QuatMultiply(theirs, theirs, params.rotation);
    Quat blended;
    QuatSlerp(blended, own, theirs, weight);
    rotation = DegreesFromQuat(blended);
  } else if (sourceFlags & kRotationDriven) {
    // Only the other drives rotation: its value is adopted, turned when absolute, together with
    // its rotation bits. When only this side drives it, the rotation is kept.
    rotation = (sourceFlags & kChannelAbsoluteRotation) ? RotatedDegrees(from[2], params.rotation)
                                                        : from[2];
    flags |= sourceFlags & kRotationDriven;
  }

  // Scale is lerped whenever both sides have a scale row, even if neither drives it. The other's
  // scale bits are adopted only when this side has none.
  if (rows_ >= 3 && other.rows_ >= 3) {
    rows[3] = Lerp(rows[3], from[3], weight);
    if (!(flags & kScaleDriven)) flags |= sourceFlags & kScaleDriven;
  }
  // Flags are written once at the end, so bits adopted for translation, rotation and scale all
  // land together.
  SetMotionRowWord(rows[0], 0, flags);
}
