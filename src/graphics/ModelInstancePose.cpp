// Pose evaluation: per-node channel values become world matrices, parents first.
#include <cstring>

#include "graphics/ModelData.h"
#include "graphics/ModelInstance.h"
#include "graphics/NodePose.h"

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
