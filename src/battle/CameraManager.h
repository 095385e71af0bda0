#pragma once
// `kModuleCamera`: the battle camera. The battle system reads its active camera; character
// scripts set a scripted camera for the frame and start shakes through Notify.
#include <cstdint>

#include "battle/BattleModule.h"
#include "core/Vec4.h"

class Camera;
class Motion;
struct Mat44;

// Notify events of the camera module.
constexpr int32_t kCameraEventShake = 2;

// The argument of a shake: duration in frames, amplitude x, y and z in hundredths of a unit.
struct CameraShakeRequest {
  int32_t frames;
  int32_t amplitude[3];
};
static_assert(sizeof(CameraShakeRequest) == 16);

class CameraManager : public BattleModule {
 public:
  virtual Camera* GetCamera() = 0;
  virtual const Mat44* GetViewProjection() = 0;
  // The camera for this frame from an evaluated camera motion, placed by the matrix, mirrored
  // when mirror is 1, and blended over the follow camera by weight (1 = the motion's alone).
  virtual void SetScriptedCamera(const Motion* motion, const Mat44* placement, int32_t mirror,
                                 float weight) {
    (void)motion, (void)placement, (void)mirror, (void)weight;
  }
  // Brings the active camera's view and projection up to date (as their dirty bits ask) and
  // copies them out.
  virtual void UpdateCameraMatrices(Mat44* view, Mat44* projection) = 0;
  // Eye and interest of the active camera (the entrance focus and the freeze focus use their
  // distance).
  virtual void GetEyeAndInterest(Vec4* eye, Vec4* interest) = 0;
  // Shakes the camera: {x amplitude, 0, 0, duration in frames, 0, 0, 0}.
  virtual void StartShake(const int32_t record[7]) { (void)record; }
};
