// The skeleton's IK records, run in order after the nodes are evaluated: aim chains, two-bone
// chains and blend constraints. Each solver places its nodes in the world, records them in
// their state and channel flags, and re-places the descendants.
#include <initializer_list>

#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/NodePose.h"

namespace {

// Flags of a node an aim or two-bone solver placed: translation and rotation are absolute,
// solved and evaluated.
constexpr uint32_t kSolvedFlags = 0xC0030000u;
constexpr uint32_t kBlendedFlags = 0x80070000u;
constexpr float kAimTolerance = 1.1920929e-7f;

Vec4 Difference(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; }

Vec4 Normalized(const Vec4& v) {
  Vec4 out;
  Vec4Normalize(out, Vec4{v.x, v.y, v.z, 0});
  return out;
}

Vec4 Cross(const Vec4& a, const Vec4& b) {
  Vec4 out;
  Vec3Cross(out, a, b);
  out.w = 0;
  return out;
}

Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
              a.w + (b.w - a.w) * t};
}

void SetRows(Mat44& out, const Vec4& x, const Vec4& y, const Vec4& z, const Vec4& position) {
  out = Mat44{{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0},
               {position.x, position.y, position.z, 1}}};
}

// The rotation about a frame's -Z axis with the given cosine and sine (row vectors): it turns
// the frame's X axis towards its -Y axis for a positive angle.
Mat44 BendAboutMinusZ(float c, float s) {
  return Mat44{{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Law of cosines for the angle opposite `opposite`, between sides a and b; 1 when a side has no
// length, clamped to [-1, 1].
float CosineBetween(float a, float b, float opposite) {
  const float denominator = 2.0f * a * b;
  if (denominator == 0.0f) return 1.0f;
  const float c = (a * a + b * b - opposite * opposite) / denominator;
  return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
}

float SineOf(float c) { return SqrtF(1.0f - c * c); }

}  // namespace

void ModelInstance::SolveIk() {
  const Skeleton& skeleton = model_->skeleton;
  const IkRecordHead* record = skeleton.FirstIk();
  for (int32_t r = 0; r < skeleton.IkCount(); ++r, record = Skeleton::NextIk(record)) {
    if (record->type == kIkTypeChain) {
      const IkChainRecord& chain = *reinterpret_cast<const IkChainRecord*>(record);
      channels_[chain.nodeD].flags |= kChannelIkGoal;
      if (record->subType == kIkChainAim) SolveAim(chain);
      if (record->subType == kIkChainTwoBone) SolveTwoBone(chain);
    } else if (record->type == kIkTypeBlend) {
      SolveBlend(*reinterpret_cast<const IkBlendRecord*>(record));
    }
  }
}

void ModelInstance::StoreSolvedNode(int32_t index) {
  states_[index].translation = MatrixPosition(world_[index]);
  QuatFromMat44(states_[index].rotation, world_[index]);
  channels_[index].flags = (channels_[index].flags & ~3u) | kSolvedFlags;
}

// Turns B so that its X axis points from A's position to the target D. The current direction
// is where B's bone would end along A's X axis.
void ModelInstance::SolveAim(const IkChainRecord& record) {
  const int32_t a = record.head.nodeA;
  const int32_t b = record.head.nodeB;
  EnsureEvaluated(a);
  EnsureEvaluated(b);
  EnsureEvaluated(record.nodeD);
  const Vec4 origin = MatrixPosition(world_[a]);
  const Vec4 target = Normalized(Difference(MatrixPosition(world_[record.nodeD]), origin));
  const float reach = model_->skeleton.Node(b).boneLength * states_[b].scale.x;
  Vec4 tip;
  TransformPoint4(world_[a], Vec4{reach, 0, 0, 1}, tip);
  const Vec4 current = Normalized(Difference(tip, origin));
  const Vec4 change = Difference(target, current);
  if (Vec3Dot(change, change) > kAimTolerance) {
    // The new frame keeps the plane of the turn: Z is its normal. Both are made unit length,
    // so the aimed node keeps its size whatever the angle of the turn.
    const Vec4 z = Normalized(Cross(target, Normalized(change)));
    if (Vec3Dot(z, z) != 0.0f) SetRows(world_[b], target, Cross(z, target), z, origin);
  }
  StoreSolvedNode(b);
  ReevaluateChildren(b);
}

// Bends the chain B (upper) - K (lower) in the plane of the goal D and the pole E so that the
// tip of K reaches D, or points at it from as far as the bones reach.
void ModelInstance::SolveTwoBone(const IkChainRecord& record) {
  const int32_t a = record.head.nodeA;
  const int32_t b = record.head.nodeB;
  const int32_t k = record.head.nodeK;
  const int32_t d = record.nodeD;
  channels_[record.nodeE].flags |= kChannelIkPole;
  for (int32_t node : {a, b, k, d, static_cast<int32_t>(record.nodeE)}) EnsureEvaluated(node);

  const Vec4 origin = MatrixPosition(world_[a]);
  const Vec4 toGoal = Difference(MatrixPosition(world_[d]), origin);
  const Vec4 toPole = Difference(MatrixPosition(world_[record.nodeE]), origin);
  Vec4 normal = Cross(toPole, toGoal);
  Vec4 inPlane = Cross(normal, toGoal);
  if (record.head.flags & 1) {
    Vec4Scale(normal, -1.0f);
    Vec4Scale(inPlane, -1.0f);
  }
  const float distance = Vec3Length(toGoal);
  // A goal on the root, or a pole on the line to the goal, leaves no plane to bend in.
  if (distance == 0.0f || Vec3Dot(normal, normal) == 0.0f) return;
  Mat44 frame;
  SetRows(frame, Normalized(toGoal), Normalized(inPlane), Normalized(normal), origin);

  const float upper = model_->skeleton.Node(b).boneLength * states_[b].scale.x;
  const float lower = model_->skeleton.Node(k).boneLength * states_[k].scale.x;
  const float cosRoot = CosineBetween(distance, upper, lower);
  const float cosJoint = CosineBetween(upper, lower, distance);

  Mat44 upperFrame;
  Mat44Multiply(upperFrame, BendAboutMinusZ(cosRoot, SineOf(cosRoot)), frame);
  world_[b] = upperFrame;
  ScaleRows(world_[b], states_[b].scale);

  Mat44 upperRotation = upperFrame;
  upperRotation.m[3][0] = upperRotation.m[3][1] = upperRotation.m[3][2] = 0.0f;
  Mat44 lowerFrame;
  Mat44Multiply(lowerFrame, BendAboutMinusZ(-cosJoint, -SineOf(cosJoint)), upperRotation);
  Vec4 joint;
  TransformPoint4(upperFrame, Vec4{upper, 0, 0, 1}, joint);
  lowerFrame.m[3][0] = joint.x;
  lowerFrame.m[3][1] = joint.y;
  lowerFrame.m[3][2] = joint.z;
  world_[k] = lowerFrame;
  ScaleRows(world_[k], states_[k].scale);
  StoreSolvedNode(b);
  StoreSolvedNode(k);

  // The goal moves to the tip the chain reaches.
  Vec4 tip;
  TransformPoint4(lowerFrame, Vec4{lower, 0, 0, 1}, tip);
  tip.w = 1.0f;
  channels_[d].translation = tip;
  channels_[d].flags = (channels_[d].flags & ~kChannelTranslation) | kChannelAbsoluteTranslation;
  states_[d].translation = tip;
  world_[d].m[3][0] = tip.x;
  world_[d].m[3][1] = tip.y;
  world_[d].m[3][2] = tip.z;
  ReevaluateChildren(b);
  ReevaluateChildren(k);
}

// Places A between B and K by the record's weights, or in its bind pose under its parent for
// the components whose flag is clear, and writes the result back into A's channel.
void ModelInstance::SolveBlend(const IkBlendRecord& record) {
  const int32_t a = record.head.nodeA;
  const int32_t b = record.head.nodeB;
  const int32_t k = record.head.nodeK;
  const int32_t parent = model_->skeleton.Node(a).parent;
  EnsureEvaluated(b);
  EnsureEvaluated(k);
  if (parent >= 0) EnsureEvaluated(parent);
  const uint8_t flags = record.head.flags;

  Mat44 bindUnderParent;
  model_->skeleton.LocalBind(a, bindUnderParent);
  if (parent >= 0) Mat44Multiply(bindUnderParent, bindUnderParent, world_[parent]);
  NodePose pose;
  if (flags & 1) {
    pose.translation = Lerp(states_[b].translation, states_[k].translation,
                            record.translationWeight);
  } else {
    pose.translation = MatrixPosition(bindUnderParent);
  }
  pose.translation.w = 1.0f;
  if (flags & 2) {
    QuatSlerp(pose.rotation, states_[b].rotation, states_[k].rotation, record.rotationWeight);
  } else {
    QuatFromMat44(pose.rotation, bindUnderParent);
  }
  if (flags & 4) {
    pose.scale = Lerp(states_[b].scale, states_[k].scale, record.scaleWeight);
  } else {
    pose.scale = parent >= 0 ? states_[parent].scale : Vec4{1, 1, 1, 1};
  }
  NodePoseMatrix(pose, world_[a]);
  states_[a] = NodeState{pose.translation, pose.rotation, pose.scale};

  NodeChannel& channel = channels_[a];
  channel.translation = pose.translation;
  channel.rotation = DegreesFromQuat(pose.rotation);
  channel.scale = pose.scale;
  channel.flags = (channel.flags & ~7u) | kBlendedFlags;
  ReevaluateChildren(a);
}
