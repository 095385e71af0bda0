#pragma once
// A camera: eye, point of interest, roll about the line of sight and a perspective lens, from
// which it derives a left-handed view matrix, a projection with clip z in [0, 1] and the extents
// of its view frustum. Users write the fields directly and set the dirty bits that go with them;
// whoever recomputes a derived value clears its bit. Angles are radians.
#include <cstdint>

#include "core/Mat44.h"
#include "core/Vec4.h"
#include "graphics/render/FrustumParams.h"

class Motion;
struct MotionChannels;

// Dirty bits: the derived value is stale.
constexpr uint32_t kCameraViewDirty = 0x1;
constexpr uint32_t kCameraProjectionDirty = 0x2;
constexpr uint32_t kCameraFrustumDirty = 0x4;
constexpr uint32_t kCameraAllDirty = 0x7;

// Angles as the camera blends them: 1/65536 of a turn, rounded half away from zero, keeping the
// low 16 bits (a value too large for an integer is whole turns, not-a-number 0); and back to
// radians in [0, 2 pi).
int32_t QuantiseAngle(float radians);
float AngleFromUnits(int32_t units);

class Camera {
 public:
  // Eye (0, 0, -3), interest at the origin, no roll, lens fov pi/4, aspect 16/9, near 0.1,
  // far 1000; view, projection and frustum extents computed, nothing dirty.
  Camera();
  virtual ~Camera() = default;
  // Gives the camera's memory back to the heap; there is nothing else to release.
  virtual void Delete();

  // view = LookAtLH(eye, interest, +y) x the rotation about z by -roll.
  void UpdateView();
  // Recomputes the view first when it is stale.
  const Mat44* GetViewMatrix();
  void UpdateProjection();
  // Near-plane height and width from the lens, then the side-plane terms.
  void UpdateFrustumSize();

  // Takes eye, interest, roll and field of view from an evaluated camera motion (degrees there)
  // as its channel flags say. 1 for a camera motion, whatever channels it drives; 0, with nothing
  // changed, for any other motion or none.
  int32_t ApplyMotion(const Motion* motion);
  // The same from the channels a motion hands out.
  int32_t ApplyChannels(const MotionChannels* motion);
  // This camera becomes the one between a and b at t (either may be this camera): eye and line of
  // sight lerped, the sight's length lerped separately, roll the short way round and field of
  // view the direct way, both on angles quantised to 1/65536 of a turn. The lens's aspect, near
  // and far stay this camera's.
  void Interpolate(const Camera& a, const Camera& b, float t);

  Mat44 view;
  Mat44 projection;
  Vec4 eye;
  Vec4 interest;
  float roll;
  FrustumParams frustum;  // near, far, aspect and fov are the lens
  uint32_t dirty;
};
