// The character's dynamics chains: built from the costume's dynamics block, warmed up after each
// round reset and driven every frame by the attachment job.
#include <new>

#include "battle/chara/BattleCharacter.h"
#include "battle/chara/ScdChains.h"

namespace {

constexpr int32_t kPrewarmSteps = 30;

// Drive states: 0 after a round reset (warm up), 1 and 2 just after a script start and 4 after
// a separation (step even while stopped), 3 running.
constexpr int32_t kDriveWarmUp = 0;
constexpr int32_t kDriveScriptStart = 1;
constexpr int32_t kDriveScriptSecond = 2;
constexpr int32_t kDriveRunning = 3;
constexpr int32_t kDriveSeparated = 4;

}  // namespace

void BattleCharacter::CreateDynamics() {
  ReleaseDynamics();
  const void* block = dataBlocks_.Get(kBlockDynamics);
  if (block == nullptr) return;
  dynamics_ = new (std::nothrow) ScdChains(block, dataBlocks_.Size(kBlockDynamics), mainModel_);
  if (dynamics_ != nullptr) dynamics_->SetForceCallback(&ScdStageForceCallback);
}

void BattleCharacter::ReleaseDynamics() {
  delete dynamics_;
  dynamics_ = nullptr;
}

void BattleCharacter::PrewarmDynamics() {
  if (dynamics_ == nullptr) return;
  dynamics_->Reset();
  for (int32_t i = 0; i < kPrewarmSteps; ++i) dynamics_->Step(kFixedOne);
}

void BattleCharacter::UpdateDynamics(Fixed step) {
  if (dynamics_ == nullptr) return;
  switch (dynamicsDriveState_) {
    case kDriveWarmUp:
      PrewarmDynamics();
      dynamicsDriveState_ = kDriveRunning;
      break;
    case kDriveScriptStart:
      dynamicsDriveState_ = kDriveScriptSecond;
      dynamics_->Step(step);
      break;
    case kDriveScriptSecond:
    case kDriveSeparated:
      dynamicsDriveState_ = kDriveRunning;
      dynamics_->Step(step);
      break;
    case kDriveRunning:
      if (IsFrozenBySlowMotion()) step = GetLookAtStep();
      if (!IsStopped() && step > 0) {
        dynamics_->Step(step);
      } else {
        dynamics_->FollowBones();
        dynamics_->ApplyToBones(1);
      }
      break;
    default:
      dynamics_->Step(step);
      break;
  }
}
