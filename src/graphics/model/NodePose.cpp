/*
 * Converts a node's channel into a pose and a pose into a matrix. LocalNodePose takes each of
 * translation, rotation and scale from the channel where the flags drive it, and from the local
 * bind matrix otherwise. PlaceUnderParent applies the parent's world matrix, rotation and scale to
 * each component whose absolute bit is clear. NodePoseMatrix builds a matrix whose last row holds
 * the translation. The degree conversions keep Euler angles in the X, then Y, then Z order used by
 * channels and motion rows.
 */
#include "graphics/model/NodePose.h"

#include "graphics/model/Skeleton.h"

NodePose LocalNodePose(const NodeChannel& channel, const Skeleton& skeleton, int32_t node) {
  NodePose pose;
  Mat44 bind;
  // The bind matrix is fetched even when all three components are driven, and then goes unused.
  skeleton.LocalBind(node, bind);
  if (channel.flags & (kChannelTranslation | kChannelAbsoluteTranslation)) {
    pose.translation = channel.translation;
  } else {
    pose.translation = MatrixPosition(bind);
  }
  // w is forced to 1 so that TransformPoint4 in PlaceUnderParent treats the translation as a point
  // and applies the parent's translation.
  pose.translation.w = 1.0f;
  if (channel.flags & (kChannelRotation | kChannelAbsoluteRotation)) {
    pose.rotation = QuatFromDegrees(channel.rotation);
  } else {
    QuatFromMat44(pose.rotation, bind);
  }
  if (channel.flags & (kChannelScale | kChannelAbsoluteScale)) {
    pose.scale = channel.scale;
  } else {
    pose.scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  }
  return pose;
}

void PlaceUnderParent(NodePose& pose, uint32_t flags, const Mat44& parentWorld,
                      const NodeState& parentState) {
  if (!(flags & kChannelAbsoluteTranslation)) {
    // The translation goes through the full parent matrix, so the parent's rotation and scale also
    // move the child's position; scale is multiplied only per axis, and w is left as it is.
    TransformPoint4(parentWorld, pose.translation, pose.translation);
  }
  if (!(flags & kChannelAbsoluteRotation)) {
    QuatMultiply(pose.rotation, pose.rotation, parentState.rotation);
  }
  if (!(flags & kChannelAbsoluteScale)) {
    pose.scale.x *= parentState.scale.x;
    pose.scale.y *= parentState.scale.y;
    pose.scale.z *= parentState.scale.z;
  }
}

// Row r is scaled by factors[r]; for example, scale (2, 1, 1) doubles row 0 only. Row 3 is not
// touched, so a translation stored there stays unscaled.
void ScaleRows(Mat44& m, const Vec4& s) {
  const float factors[3] = {s.x, s.y, s.z};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) m.m[row][column] *= factors[row];
  }
}

void NodePoseMatrix(const NodePose& pose, Mat44& out) {
  // The rotation matrix is built first and its rows are scaled; the last row is written
  // afterwards, so the translation is never scaled.
  Mat44FromQuat(out, pose.rotation);
  ScaleRows(out, pose.scale);
  out.m[3][0] = pose.translation.x;
  out.m[3][1] = pose.translation.y;
  out.m[3][2] = pose.translation.z;
  out.m[3][3] = 1.0f;
}

Vec4 MatrixPosition(const Mat44& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

Quat QuatFromDegrees(const Vec4& degrees) {
  Quat q;
  QuatRotationXYZ(q, degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians,
                  degrees.z * kDegreesToRadians);
  return q;
}

Vec4 DegreesFromQuat(const Quat& q) {
  float x, y, z;
  QuatToEulerXYZ(q, x, y, z);
  // w is 0 because the result holds angles, not a point.
  return Vec4{x * kRadiansToDegrees, y * kRadiansToDegrees, z * kRadiansToDegrees, 0.0f};
}
