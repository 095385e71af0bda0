// Pose evaluation: per-node channel values become world matrices, parents first.
#include <cstring>

#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/NodePose.h"

void ModelInstance::EvaluateNodes() {
  const Skeleton& skeleton = model_->skeleton;
  for (int32_t i = 0; i < nodeCount_; ++i) {
    if (skeleton.Node(i).flags & kSkeletonNodeSkipMask) continue;
    EnsureEvaluated(i);
  }
}

int32_t ModelInstance::EvaluateNode(int32_t index) {
  if (!ValidNode(index)) return 0;
  if (channels_[index].flags & kChannelEvaluated) return 1;
  const int32_t parent = model_->skeleton.Node(index).parent;
  if (parent >= 0 && !(channels_[parent].flags & kChannelEvaluated)) return 0;
  ComputeNode(index);
  return 1;
}

// Evaluates the node after every ancestor that is not evaluated yet, top down. Parents have
// lower indices than their children, so the walk up ends.
void ModelInstance::EnsureEvaluated(int32_t index) {
  int32_t depth = 0;
  for (int32_t node = index; node >= 0 && !(channels_[node].flags & kChannelEvaluated);
       node = model_->skeleton.Node(node).parent) {
    scratch_[depth++] = static_cast<int16_t>(node);
  }
  while (depth > 0) ComputeNode(scratch_[--depth]);
}

void ModelInstance::ComputeNode(int32_t index) {
  const Skeleton& skeleton = model_->skeleton;
  NodeChannel& channel = channels_[index];
  NodePose pose = LocalNodePose(channel, skeleton, index);
  const int32_t parent = skeleton.Node(index).parent;
  if (parent >= 0) PlaceUnderParent(pose, channel.flags, world_[parent], states_[parent]);
  states_[index] = NodeState{pose.translation, pose.rotation, pose.scale};
  NodePoseMatrix(pose, world_[index]);
  channel.flags |= kChannelEvaluated;
}

// Places the descendants of a node under its new world matrix, depth first in sibling order.
// Nodes that IK placed keep their matrices; their children follow them.
void ModelInstance::ReevaluateChildren(int32_t index) {
  const Skeleton& skeleton = model_->skeleton;
  int32_t top = 0;
  if (skeleton.Node(index).firstChild >= 0) scratch_[top++] = skeleton.Node(index).firstChild;
  while (top > 0) {
    const int32_t node = scratch_[--top];
    if (!(channels_[node].flags & kChannelIkBits)) ComputeNode(node);
    const SkeletonNode& record = skeleton.Node(node);
    if (record.nextSibling >= 0) scratch_[top++] = record.nextSibling;
    if (record.firstChild >= 0) scratch_[top++] = record.firstChild;
  }
}

bool ModelInstance::ComputeSkinMatrices() {
  const Skeleton& skeleton = model_->skeleton;
  if (!skeleton.HasInverseBinds()) return false;
  for (int32_t i = 0; i < nodeCount_; ++i) {
    Mat44 inverseBind;
    skeleton.InverseBind(i, inverseBind);
    Mat44 skin;
    Mat44Multiply(skin, inverseBind, world_[i]);
    // Transposed, so that the first three rows are the three registers a vertex shader reads.
    Mat44Transpose(skin_[i], skin);
  }
  return true;
}

// Takes the motion's rows as node channels, by name when the skeletons are numbered apart, then
// evaluates the nodes and runs the IK records.
void ModelInstance::ApplySkeletalMotion(const Motion& motion) {
  if (nodeCount_ == 0) return;
  driven_ = true;
  const Skeleton& source = motion.GetSkeleton();
  const SkeletonRemap& remap =
      source.IsBound() ? remapCache_.Get(source) : SkeletonRemap::Identity();
  // A motion without three component rows leaves the missing ones zero (not driven).
  const int32_t rows = motion.Rows() < 3 ? motion.Rows() : 3;
  for (int32_t i = 0; i < nodeCount_; ++i) {
    NodeChannel& channel = channels_[i];
    const int32_t from = remap.IsIdentity() ? i : remap.Map(i);
    if (from < 0 || from >= motion.NodeCount()) {
      channel.flags = 0;
      channel.hasMotion = 0;
      continue;
    }
    const Vec4* output = motion.NodeRows(from);
    std::memset(static_cast<void*>(&channel), 0, sizeof(channel));
    channel.flags = MotionRowWord(output[0], 0);
    channel.hasMotion = MotionRowWord(output[0], 1);
    Vec4* components[3] = {&channel.translation, &channel.rotation, &channel.scale};
    for (int32_t r = 0; r < rows; ++r) *components[r] = output[r + 1];
  }
  EvaluateNodes();
  SolveIk();
}

int32_t ModelInstance::ApplyMotion(const Motion& motion) {
  if (!motion.HasAnimation()) return 0;
  switch (motion.Kind()) {
    case kMotionSkeletal:
      AdvancePose(kAdvanceSkeletal);
      ApplySkeletalMotion(motion);
      return 0;
    case kMotionMaterial:
      AdvancePose(kAdvanceMaterial);
      CopyMaterialBlocks(motion);
      return 0;
    default:
      return motion.Kind();
  }
}

// A material motion's node i is material block i: row 0 holds the flag word, rows 1-8 the
// parameters. Blocks the motion does not reach are cleared rather than left from an old pose.
void ModelInstance::CopyMaterialBlocks(const Motion& motion) {
  const int32_t rows = motion.Rows() + 1 < 9 ? motion.Rows() + 1 : 9;
  for (int32_t m = 0; m < materialCount_; ++m) {
    MaterialOverrideBlock& block = materialBlocks_[m];
    std::memset(static_cast<void*>(&block), 0, sizeof(block));
    if (m >= motion.NodeCount()) continue;
    const Vec4* output = motion.NodeRows(m);
    block.flags = MotionRowWord(output[0], 0);
    block.hasMotion = MotionRowWord(output[0], 1);
    for (int32_t r = 1; r < rows; ++r) block.rows[r - 1] = output[r];
  }
}
