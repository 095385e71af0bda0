#pragma once
// A running model effect: a posed copy of a model resource with its own pose buffer, animation
// index, frame and total time. It is also a battle entity (kind 2), so other effects can bind to
// its five named nodes and effect objects can drive it.
#include <cstdint>

#include "battle/chara/BattleEntity.h"
#include "battle/vfx/VfxEffect.h"
#include "battle/vfx/VfxModelResource.h"

struct PoseBuffer;

// Flags of model effects.
constexpr uint32_t kVfxModelOrient = 0x00000800;
constexpr uint32_t kVfxModelOrientSide = 0x00001000;
constexpr uint32_t kVfxModelOrientDirection = 0x00002000;
constexpr uint32_t kVfxModelBillboard = 0x00004000;
constexpr uint32_t kVfxModelMirrored = 0x00100000;
constexpr uint32_t kVfxModelSecondPass = 0x08000000;
constexpr uint32_t kVfxModelSecondMotionMode4 = 0x10000000;

class VfxModelEffect : public BattleEntity, public VfxEffect {
 public:
  VfxModelEffect() = default;
  ~VfxModelEffect() override;

  // BattleEntity: kind 2 with the owner's player and facing, and the five named nodes.
  int32_t GetKind() override { return 2; }
  int32_t GetPlayerIndex() override { return params_.player; }
  int32_t GetCharacterId() override { return -1; }
  int32_t GetFacing() override { return params_.facing; }
  const Vec4* GetPosition() override { return &params_.position; }
  const Vec4* GetPreviousPosition() override;
  const Mat44* GetWorldMatrix() override { return &world_; }
  const Mat44* GetPreviousWorldMatrix() override { return &previousWorld_; }
  const Vec4* GetPointPosition(int32_t i) override;
  const Vec4* GetPreviousPointPosition(int32_t i) override;
  const Mat44* GetPointMatrix(int32_t i) override;
  const Mat44* GetPreviousPointMatrix(int32_t i) override;

  // A pose buffer for the largest model of the container; false without memory.
  bool AllocatePose(int32_t nodes, int32_t meshes, int32_t materials);
  void BindResource(const VfxModelResource& resource) { resource_ = resource; }
  void ReleaseResource() { resource_ = VfxModelResource{}; }
  int32_t GetMotionIndex() const { return motionIndex_; }
  void GetFrame(Fixed* out) const { *out = frame_; }
  Fixed GetTotalTime() const { return totalTime_; }
  // The material animation value of its draw: total time over the resource's length.
  float LifeFraction() const;
  // Id 0 is a real effect (common model group 0, entry 0): membership of the live list decides.
  bool IsLive() const { return live != 0; }

  void End(int32_t mode) override;
  int32_t Update(Camera* camera) override;
  void Draw(Camera* camera) override;
  void FireTimedEvent(const VfxTimedEvent& event) override;

  void UpdateTransform(Camera* camera);
  // Driven from outside (effect objects): position, direction, animation index and frame.
  void Drive(const Vec4& position, const Vec4& direction, int32_t index, Fixed frame, Camera* camera);

 private:
  int32_t AdvanceTime();
  void Pose(Camera* camera);
  void PoseNodes();
  // Frames elapsed over the first motion's animations up to the current frame.
  float MotionTime() const;

  VfxModelResource resource_ = {};
  PoseBuffer* pose_ = nullptr;
  int32_t motionIndex_ = 0;
  Fixed frame_ = 0;
  Fixed totalTime_ = 0;
  Mat44 placement_ = {};  // the matrix the model was last posed with
  Vec4 previousPosition_ = {0, 0, 0, 1};
};
