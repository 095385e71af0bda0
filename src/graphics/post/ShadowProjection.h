#pragma once
// The shadow light's view and projection: a perspective from the light, warped by a light-space
// perspective shadow map fitted to the camera's view direction, so that near shadows get more of
// the map.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"

struct ShadowLight {
  Vec4 direction;  // the viewing direction the warp is fitted to (normalised by the caller)
  Vec4 position;
  Vec4 target;
  float fov;  // vertical, radians
  float nearZ;
  float farZ;
  float warpWeight;
  float mapScale;
  float aspect;
};

void ComputeShadowProjection(const Mat44& cameraView, const Mat44& cameraProjection,
                             Mat44& lightView, Mat44& lightProjection, const ShadowLight& light);
// The eight corners of the frustum of a view-projection matrix: corner i lies on the near plane
// when bit 0 is clear (far when set), on the left plane with bit 2 (else the right), on the
// bottom plane with bit 1 (else the top).
void ComputeFrustumCorners(const Mat44& viewProjection, Vec4 corners[8]);
// 1 and the point where three planes (normal xyz, distance w) meet; 0, the point untouched,
// when they do not meet in one point.
int32_t IntersectThreePlanes(const Vec4& p1, const Vec4& p2, Vec4& out, const Vec4& p3);
