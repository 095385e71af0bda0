#include "graphics/view/Camera.h"

#include "graphics/model/Motion.h"
#include "graphics/model/MotionChannels.h"

namespace {

constexpr float kDefaultFov = 0.7853982f;     // pi / 4
constexpr float kDefaultAspect = 1.7777778f;  // 16 / 9
constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 1000.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kAngleUnitsPerRadian = 10430.378f;   // 65536 / 2 pi
constexpr float kRadiansPerAngleUnit = 9.58738e-5f;  // 2 pi / 65536
constexpr int32_t kHalfTurn = 0x8000;
constexpr int32_t kTurn = 0x10000;
constexpr float kTinyLength = 1.1920929e-7f;
// Beyond this many angle units a float is a whole number of turns (a multiple of 2^17 at least).
constexpr float kWholeTurnsBeyond = 4.0e18f;

Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  Vec4 out;
  Vec4Sub(out, b, a);
  Vec4Scale(out, t);
  Vec4AddInPlace(out, a);
  return out;
}

}  // namespace

// Negative halves just miss (the rounding adds just under a half), as the quantiser always did.
int32_t QuantiseAngle(float radians) {
  const float units = radians * kAngleUnitsPerRadian;
  if (!(units > -kWholeTurnsBeyond && units < kWholeTurnsBeyond)) return 0;
  const int64_t rounded = units >= 0.0f ? static_cast<int64_t>(units + 0.5f)
                                        : static_cast<int64_t>(units - 0.49999994f);
  return static_cast<int32_t>(rounded & 0xFFFF);
}

float AngleFromUnits(int32_t units) {
  return static_cast<float>(units & 0xFFFF) * kRadiansPerAngleUnit;
}

Camera::Camera() {
  eye = Vec4{0.0f, 0.0f, -3.0f, 1.0f};
  interest = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  roll = 0.0f;
  frustum = FrustumParams{};
  frustum.fov = kDefaultFov;
  frustum.aspect = kDefaultAspect;
  frustum.nearZ = kDefaultNear;
  frustum.farZ = kDefaultFar;
  UpdateView();
  UpdateProjection();
  UpdateFrustumSize();
  dirty = 0;
}

void Camera::Delete() { delete this; }

void Camera::UpdateView() {
  Mat44LookAtLH(view, eye, interest, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  MatrixRotateZ(view, view, SinF(-roll), CosF(-roll));
}

const Mat44* Camera::GetViewMatrix() {
  if (dirty & kCameraViewDirty) {
    UpdateView();
    dirty &= ~kCameraViewDirty;
  }
  return &view;
}

void Camera::UpdateProjection() {
  Mat44PerspectiveFovLH(projection, frustum.fov, frustum.aspect, frustum.nearZ, frustum.farZ);
}

void Camera::UpdateFrustumSize() {
  frustum.height = 2.0f * frustum.nearZ * TanF(frustum.fov * 0.5f);
  frustum.width = frustum.height * frustum.aspect;
  frustum.ComputePlaneTerms();
}

int32_t Camera::ApplyMotion(const Motion* motion) {
  if (motion == nullptr) return 0;
  const MotionChannels channels = motion->Channels();
  return ApplyChannels(&channels);
}

int32_t Camera::ApplyChannels(const MotionChannels* motion) {
  if (motion == nullptr || motion->kind != kMotionCamera || motion->rows == nullptr) return 0;
  if (motion->HasComponent(0)) {
    eye = motion->Component(0);
    dirty |= kCameraViewDirty;
  }
  if (motion->HasComponent(1)) {
    interest = motion->Component(1);
    dirty |= kCameraViewDirty;
  }
  if (motion->HasComponent(2)) {
    const Vec4& angles = motion->Component(2);  // x roll, y field of view, in degrees
    roll = angles.x * kDegreesToRadians;
    frustum.fov = angles.y * kDegreesToRadians;
    dirty |= kCameraAllDirty;
  }
  return 1;
}

void Camera::Interpolate(const Camera& a, const Camera& b, float t) {
  // Not-a-number counts as the start, so no angle is ever built from it.
  if (!(t > 0.0f) || t >= 1.0f) {
    const Camera& from = t >= 1.0f ? b : a;
    eye = from.eye;
    interest = from.interest;
    roll = from.roll;
    frustum.fov = from.frustum.fov;
    dirty |= kCameraAllDirty;
    return;
  }
  const Vec4 newEye = Lerp(a.eye, b.eye, t);

  // The field of view goes straight from one value to the other, never round the turn.
  const int32_t fovA = QuantiseAngle(a.frustum.fov);
  const int32_t fovB = QuantiseAngle(b.frustum.fov);
  const int32_t fovUnits =
      static_cast<int32_t>(static_cast<float>(fovA) + static_cast<float>(fovB - fovA) * t);
  const float newFov = AngleFromUnits(fovUnits);

  // The roll takes the shorter way round and lands in [0, 2 pi).
  const int32_t rollA = QuantiseAngle(a.roll);
  int32_t rollStep = (QuantiseAngle(b.roll) - rollA) & 0xFFFF;
  if (rollStep > kHalfTurn) rollStep -= kTurn;
  const float newRoll =
      AngleFromUnits(rollA + static_cast<int32_t>(static_cast<float>(rollStep) * t));

  // The line of sight's direction and length blend apart, so the distance to the interest
  // changes evenly even when the direction swings.
  Vec4 sightA;
  Vec4Sub(sightA, a.interest, a.eye);
  Vec4 sightB;
  Vec4Sub(sightB, b.interest, b.eye);
  Vec4 sight = Lerp(sightA, sightB, t);
  const float lengthA = Vec3Length(sightA);
  const float length = lengthA + (Vec3Length(sightB) - lengthA) * t;
  const float mixedLength = Vec3Length(sight);
  if (mixedLength < kTinyLength) {
    sight = Vec4{0.0f, -length, 0.0f, 0.0f};  // opposite sights cancel: look straight down
  } else {
    Vec4Scale(sight, length / mixedLength);
  }

  eye = newEye;
  Vec4Add(interest, newEye, sight);
  roll = newRoll;
  frustum.fov = newFov;
  dirty |= kCameraAllDirty;
}
