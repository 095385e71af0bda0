#pragma once
// The translation, rotation and scale of one node while it is evaluated, and the steps shared
// by evaluation and the IK solvers: values from the channel or the bind pose, placement under
// the parent, and the world matrix.
#include <cstdint>

#include "core/Angles.h"

#include "core/Mat44.h"
#include "core/Quat.h"
#include "core/Vec4.h"
#include "graphics/model/NodeChannel.h"

class Skeleton;


struct NodePose {
  Vec4 translation;
  Quat rotation;
  Vec4 scale;
};

// The channel's translation, rotation and scale where its flags drive them, else the bind
// translation, the bind rotation and (1, 1, 1).
NodePose LocalNodePose(const NodeChannel& channel, const Skeleton& skeleton, int32_t node);
// Applies the parent to each component whose absolute bit is clear: translation through the
// parent's world matrix, rotation followed by the parent's, scale times the parent's.
void PlaceUnderParent(NodePose& pose, uint32_t flags, const Mat44& parentWorld,
                      const NodeState& parentState);
// Scale x rotation, with the translation as the last row.
void NodePoseMatrix(const NodePose& pose, Mat44& out);
// Rows 0-2 of m scaled by s.x, s.y, s.z.
void ScaleRows(Mat44& m, const Vec4& s);
// The last row of m as a point (w = 1).
Vec4 MatrixPosition(const Mat44& m);
// Euler angles in degrees to a rotation, and back.
Quat QuatFromDegrees(const Vec4& degrees);
Vec4 DegreesFromQuat(const Quat& q);
