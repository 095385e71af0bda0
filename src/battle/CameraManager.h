#pragma once
// Battle module 4: the battle camera. The battle system reads its active camera.
#include <cstdint>

#include "battle/BattleModule.h"
#include "core/Vec4.h"

class Camera;
struct Mat44;

class CameraManager : public BattleModule {
 public:
  virtual Camera* GetCamera() = 0;
  virtual const Mat44* GetViewProjection() = 0;
  // Brings the active camera's view and projection up to date (as their dirty bits ask) and
  // copies them out.
  virtual void UpdateCameraMatrices(Mat44* view, Mat44* projection) = 0;
  // Eye and interest of the active camera (the entrance focus and the freeze focus use their
  // distance).
  virtual void GetEyeAndInterest(Vec4* eye, Vec4* interest) = 0;
};
