#pragma once
// The battle camera: a follow camera that frames the characters by itself, a scripted camera that
// character scripts set for one frame, and a blended camera that mixes the two. "CAM MAIN"
// computes the follow camera, blends the scripted one in when set, adds the running shakes'
// offset and keeps the active camera's view x projection; each shake runs as its own "CAM SHAKE"
// task, so overlapping shakes add up.
#include <cstdint>

#include "battle/CameraManager.h"
#include "core/Fixed.h"
#include "core/Mat44.h"
#include "core/Vec4.h"

#include "core/Task.h"

constexpr uint32_t kKeyCameraMain = 0x3100000;
constexpr uint32_t kCameraTaskGroup = 4;
constexpr uint32_t kCameraTaskAttributes = 0x801;

// The data block of one "CAM SHAKE" task.
struct CameraShakeData {
  class BattleCamera* owner;
  Fixed elapsed;
  Fixed duration;
  int32_t toggle;
  float amplitude[3];
};
static_assert(sizeof(CameraShakeData) == 32);

class BattleCamera : public CameraManager {
 public:
  static BattleModule* Create();

  BattleCamera();
  ~BattleCamera() override;

  void Load(const BattleSetup*) override {}
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override {}
  void Notify(int32_t event, intptr_t a, void* b) override;

  Camera* GetCamera() override { return active_; }
  const Mat44* GetViewProjection() override { return &viewProjection_; }
  void SetScriptedCamera(const Motion* motion, const Mat44* placement, int32_t mirror,
                         float weight) override;
  void UpdateCameraMatrices(Mat44* view, Mat44* projection) override;
  void GetEyeAndInterest(Vec4* eye, Vec4* interest) override;

  // Adds one "CAM SHAKE" task; its data block, or null when the list is full.
  CameraShakeData* StartShake(const CameraShakeRequest* request);
  // Runs "CAM MAIN" once.
  void Update();

  Camera* GetFollowCamera() const { return follow_; }
  Camera* GetScriptedCamera() const { return scripted_; }
  Camera* GetBlendedCamera() const { return blended_; }
  const Vec4& GetShakeOffset() const { return shakeOffset_; }
  void AddShakeOffset(const Vec4& offset) { Vec4AddInPlace(shakeOffset_, offset); }
  int32_t IsSnapping() const { return snap_; }

 private:
  void Reset(int32_t withSetup);
  void UpdateFollowCamera();
  void BlendScriptedCamera(float* level);
  float NearestCharacterDistance(const Vec4& eye) const;
  static void MainTask(TaskHandle* handle);
  static void ShakeTask(TaskHandle* handle);

  Mat44 viewProjection_;
  Vec4 shakeOffset_ = {0, 0, 0, 0};
  Camera* active_ = nullptr;
  Camera* follow_ = nullptr;
  Camera* scripted_ = nullptr;
  Camera* blended_ = nullptr;
  int32_t snap_ = 1;
  bool detached_ = false;  // started without a setup: no active camera
  int32_t scriptedSet_ = 0;
  float scriptedWeight_ = 1.0f;
  TaskHandle mainTask_ = nullptr;
};

// The vertical field of view that keeps the horizontal view of a 40-degree vertical field at
// 16:9 on a screen of the given aspect.
float BattleCameraFieldOfView(float aspect);
