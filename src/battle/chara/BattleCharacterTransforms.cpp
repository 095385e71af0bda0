// Transforms of a character: facing, world matrix, the 32 point frames copied from the posed
// skeleton and the 39 body points in world space, with their previous-frame copies; the moves
// that slide, launch and clamp it.
#include <cmath>

#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"

namespace {

constexpr uint32_t kSkeletonPointMask = 0x7F0FFFFF;
constexpr float kHalfTurn = 1.5707964f;
constexpr float kSideEpsilon = 1.1920929e-7f;

Vec4 Midpoint(const Vec4& a, const Vec4& b) {
  return Vec4{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, (a.w + b.w) * 0.5f};
}

}  // namespace

// This must run before this frame's movement and pose. ComputeSideToFace and the box motion
// direction in BattleObject read these previous copies.
void BattleCharacter::SavePreviousTransforms() {
  previousPosition_ = position_;
  previousWorldMatrix_ = worldMatrix_;
  previousModelRotation_ = modelRotation_;
  for (int32_t i = 0; i < kBodyPointCount; ++i) previousPoints_[i] = points_[i];
  for (int32_t i = 0; i < kPointMatrixCount; ++i) previousPointMatrices_[i] = pointMatrices_[i];
  previousRelativePosition_ = relativePosition_;
  previousStopRunning_ = stopTimer_.running;
}

// Fills each requested point frame with its bone's posed world matrix. Only bits that
// kSkeletonPointMask keeps are used. A point with no valid bone, or no model, gets the identity,
// so no stale frame is left behind.
void BattleCharacter::CopyPointMatrices(uint32_t mask) {
  const uint32_t wanted = mask & kSkeletonPointMask;
  for (int32_t i = 0; i < kPointMatrixCount; ++i) {
    if (!(wanted & (1u << i))) continue;
    const int32_t node = modelBones_[i];
    if (mainModel_ != nullptr && node >= 0 && node < mainModel_->NodeCount()) {
      pointMatrices_[i] = mainModel_->WorldMatrices()[node];
    } else {
      Mat44Identity(pointMatrices_[i]);
    }
  }
  if (!pinFlag_) return;
  // A pinned change of motion keeps the waist where it was.
  pinFlag_ = 0;
  // For example, if the waist was at x 1.2 and sits at 1.5 after the new motion, position moves by
  // -0.3 so the waist stays put. y is clamped so the character cannot sink below the floor.
  const Vec4 before = points_[0];
  UpdatePoints(1);
  position_.x += before.x - points_[0].x;
  position_.y += before.y - points_[0].y;
  if (position_.y < 0.0f) position_.y = 0.0f;
}

// Each requested point is the translation row of its frame, rotated by modelRotation_ and offset
// by position_, with w set to 1. The shake offset is not included, so points ignore shaking.
void BattleCharacter::UpdatePoints(uint32_t mask) {
  const uint32_t wanted = mask & kSkeletonPointMask;
  for (int32_t i = 0; i < kPointMatrixCount; ++i) {
    if (!(wanted & (1u << i))) continue;
    const float* t = pointMatrices_[i].m[3];
    Vec4 local = {t[0], t[1], t[2], 0.0f};
    Vec4 turned;
    Vec4Transform(turned, local, modelRotation_);
    points_[i] = Vec4{position_.x + turned.x, position_.y + turned.y, position_.z + turned.z, 1.0f};
  }
  // The derived points test the raw mask and read whatever points 6, 14, 10, 18 and 24 currently
  // hold. They are only fresh when their sources were asked for in the same mask.
  if (mask & 0x4040) points_[36] = Midpoint(points_[6], points_[14]);
  if (mask & 0x40400) points_[37] = Midpoint(points_[10], points_[18]);
  if (mask & 0x1000000) {
    points_[38] = Vec4{points_[24].x + point38Offset_.x, points_[24].y + point38Offset_.y,
                       points_[24].z + point38Offset_.z, 1.0f};
  }
}

void BattleCharacter::BuildWorldMatrix() {
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 4; ++c) worldMatrix_.m[r][c] = modelRotation_.m[r][c];
  }
  // The translation adds the world offset and the shake offset to position_. These affect only the
  // drawn model, not points_.
  worldMatrix_.m[3][0] = position_.x + worldOffset_.x + shakeOffset_.x;
  worldMatrix_.m[3][1] = position_.y + worldOffset_.y + shakeOffset_.y;
  worldMatrix_.m[3][2] = position_.z + worldOffset_.z + shakeOffset_.z;
  worldMatrix_.m[3][3] = 1.0f;
}

void BattleCharacter::UpdateCentreOffset() {
  UpdatePoints(1u << kPointReference);
  Vec4Sub(relativePosition_, points_[kPointReference], *BattleSystem::Instance().GetBasePosition());
}

// The order matters: the pose is advanced first, then the root is set to the world matrix and the
// second root to its inverse. Floor clamping, IK, look-at and node edits then each work on the
// result of the steps before them.
void BattleCharacter::UpdateModel() {
  if (mainModel_ == nullptr) return;
  mainModel_->AdvancePose(static_cast<int32_t>(0xFFFFFFFCu));
  Mat44Copy(mainModel_->Root(), worldMatrix_);
  Mat44Inverse(mainModel_->SecondRoot(), worldMatrix_);
  ClampNodesToFloor();
  if (mainModel_->Model().skeleton.IkCount() > 0) mainModel_->SolveIk();
  LookAt();
  ApplyNodeEdits();
}

void BattleCharacter::CommitPose() {
  if (mainModel_ != nullptr && !mainModel_->IsCommitted()) mainModel_->CommitPose();
}

int32_t BattleCharacter::SetFacing(int32_t side) {
  // Side 1 faces +π/2 and is mirrored; any other value faces -π/2.
  const float yaw = side == 1 ? kHalfTurn : -kHalfTurn;
  rotationAngles_ = Vec4{0.0f, yaw, 0.0f, 0.0f};
  Mat44RotationXYZ(modelRotation_, 0.0f, yaw, 0.0f);
  facing_ = side;
  mirrored_ = side == 1;
  return mirrored_;
}

void BattleCharacter::SetTargetYaw() {
  int32_t side = facing_;
  // Flipping uses 1 - side, so it expects side to be 0 or 1.
  if (reverseFacing_) side = 1 - side;
  targetYaw_ = Vec4{0.0f, side == 1 ? kHalfTurn : -kHalfTurn, 0.0f, 0.0f};
}

int32_t BattleCharacter::SideOfX(float x, float reference, int32_t defaultSide) {
  const float d = x - reference;
  // Differences within float epsilon keep the given default. Otherwise, for example, x 2 against a
  // reference of 3 gives side 0.
  if (std::fabs(d) <= kSideEpsilon) return defaultSide;
  return d < 0.0f ? 0 : 1;
}

void BattleCharacter::ComputeSideToFace() {
  if (opponent_ == nullptr) {
    sideToFace_ = facing_;
    return;
  }
  // Both characters' previous-frame reference points are used, so the result does not depend on
  // which one updated first.
  sideToFace_ = SideOfX(previousPoints_[kPointReference].x,
                        opponent_->previousPoints_[kPointReference].x, facing_);
}

void BattleCharacter::StartSlide(float frames, float distance) {
  // At least one frame, so the divisions below never divide by zero.
  if (frames < 1.0f) frames = 1.0f;
  // x points away from the opponent: negated unless the character faces the other way.
  const float sign = mirrored_ ? 1.0f : -1.0f;
  // Velocity 2d/T with deceleration -2d/T² reaches zero after T frames having covered d. For d = 3
  // and T = 6, v = 1 and a = -1/6, and 6 - 3 = 3.
  const Vec4 velocity = {sign * 2.0f * distance / frames, 0.0f, 0.0f, 0.0f};
  const Vec4 acceleration = {sign * -2.0f * distance / (frames * frames), 0.0f, 0.0f, 0.0f};
  movement_.ApplyRecord(velocity, acceleration, 0x1110111, 0);
  movement_.ApplyRecord(Vec4{}, Vec4{}, 0x60006, 0);
  slideTime_ = FixedFromFloat(frames);
  if (scriptPlayer_ != nullptr && slideTime_ > 0) {
    Fixed length;
    scriptPlayer_->GetLength(&length);
    // Stretches the script to the slide; a length of 30 over a 10-frame slide gives speed 3.
    scriptPlayer_->SetSpeed(FixedDiv(length, slideTime_));
  }
}

void BattleCharacter::ApplyLaunch(const Vec4& velocity, const Vec4& acceleration) {
  Vec4 v = velocity;
  Vec4 a = acceleration;
  if (!mirrored_) {
    v.x = -v.x;
    a.x = -a.x;
  }
  movement_.ApplyRecord(v, a, 0x1110111, 0);
  // An upward launch clears the landed flag, so the character counts as airborne from now on.
  if (landed_ && velocity.y > 0.0f) landed_ = 0;
}

void BattleCharacter::ClampPositionX(float limit) {
  Vec4 p = position_;
  if (p.x < -limit) p.x = -limit;
  if (p.x > limit) p.x = limit;
  // The clamped position goes through SetPosition rather than a direct write.
  SetPosition(p);
}
