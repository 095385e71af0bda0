// The motion players a character's scripts play on: a ring of three players of its own motion
// set (a new script takes the next one, so the one before still holds the last pose for the
// cross-fade), the opponents' motion set while held, and the two extra players whose layers are
// laid over the pose (A) or drive the battle camera (B). The script's motion track fills the
// layers every script frame; the pose job builds the pose from them.
#include "battle/BattleSystem.h"
#include "battle/CameraManager.h"
#include "battle/chara/BattleCharacter.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"

namespace {

// The pose a character holds while another player's slow motion freezes it.
constexpr int32_t kFreezeAnimation = 26;
constexpr uint32_t kStateFlagNoPose = 0x100000;

}  // namespace

Motion* BattleCharacter::MotionPlayer(int32_t slot) const {
  if (slot >= 0 && slot < 3) return ownMotions_[slot];
  if (slot == 3 || slot == 4) return opponentMotions_[slot - 3];
  if (slot == kExtraPlayerA) return motionSet1_;
  if (slot == kExtraPlayerB) return motionSet2_;
  return nullptr;
}

void BattleCharacter::RotateMotionSlot() {
  if (heldByOpponent_ && (opponentIndex_ == 0 || opponentIndex_ == 1)) {
    const int32_t held = 3 + opponentIndex_;
    if (motionSlot_ != held) previousMotionSlot_ = motionSlot_;
    motionSlot_ = held;
    currentMotion_ = nullptr;
  } else if (currentMotion_ != nullptr) {
    previousMotionSlot_ = motionSlot_;
    motionSlot_ = (motionSlot_ + 1) % 3;
    currentMotion_ = nullptr;
  }
}

void BattleCharacter::ResetFrameLayers() {
  motionLayerCount_ = 0;
  motionLayers_[0] = motionLayers_[1] = MotionLayerRecord{nullptr, nullptr, 0};
  for (ExtraLayer& layer : extraLayers_) layer = ExtraLayer{nullptr, -1, 1.0f, 0.0f};
  cameraMotionScale_ = 1.0f;
}

void BattleCharacter::OnMotionTrack(int32_t layer, int32_t motion, int32_t flags, float frame) {
  if (layer == 0) {
    if (motionLayerCount_ >= 2) return;
    const int32_t held = 3 + opponentIndex_;
    const bool isHeld = (opponentIndex_ == 0 || opponentIndex_ == 1) && motionSlot_ == held;
    const int32_t slot = isHeld ? held : (motionSlot_ + motionLayerCount_) % 3;
    Motion* player = MotionPlayer(slot);
    if (player == nullptr) return;
    if (player->AnimationIndex() != motion && !player->SetAnimation(motion)) return;
    player->SetFrameF(frame);
    motionLayers_[motionLayerCount_] = MotionLayerRecord{player, &motionRoots_[slot], flags};
    if (motionLayerCount_ == 0) currentMotion_ = player;
    ++motionLayerCount_;
    return;
  }
  if (layer == 3 || layer == 4) {
    Motion* extra = MotionPlayer(layer == 3 ? kExtraPlayerA : kExtraPlayerB);
    if (extra == nullptr) return;
    if (extra->AnimationIndex() != motion && !extra->SetAnimation(motion)) return;
    extra->SetFrameF(frame);
    extraLayers_[layer - 3].motion = extra;
    if (layer == 3) freezePoseSet_ = 0;  // the freeze pose must be chosen again
  }
}

void BattleCharacter::BuildPose() {
  // The layers of this frame's script records (the last ones hold while the script is stopped).
  if (motionLayerCount_ > 0) {
    layerCount_ = motionLayerCount_;
    for (int32_t i = 0; i < motionLayerCount_; ++i) {
      layers_[i] = motionLayers_[i].motion;
      layerRotations_[i] = motionLayers_[i].root;
      layerFlags_[i] = static_cast<uint32_t>(motionLayers_[i].value);
    }
  }
  // The ring is the history of layer-0 motions: the current slot and the one before.
  for (int32_t k = 0; k < kMotionHistory; ++k) {
    history_[k] = ownMotions_[k];
    historyRotations_[k] = motionRoots_[k];
  }
  if (motionSlot_ < kMotionHistory) historyIndex_ = motionSlot_;
  if (previousMotionSlot_ < kMotionHistory) selectedHistory_ = previousMotionSlot_;
  SetTransition(blendKind_, blendWeights_);

  Motion* layerA = extraLayers_[0].motion;
  float weightA = extraLayers_[0].weight;
  if (IsFrozenBySlowMotion() && motionSet1_ != nullptr) {
    if (!freezePoseSet_ && motionSet1_->AnimationCount() > kFreezeAnimation) {
      motionSet1_->SetAnimation(kFreezeAnimation);
      freezePoseSet_ = 1;
    }
    motionSet1_->SetFrame(0);
    layerA = motionSet1_;
    weightA = 1.0f;
  } else {
    freezePoseSet_ = 0;
  }

  UpdateMotionLayers();
  if (layerA != nullptr && layerA->HasAnimation()) {
    layerA->Update();
    if (mirrored_) layerA->Mirror();
  }
  CrossFadeTurn();
  SelectLayerWeight();

  // The layer passes sampled the output; a blend leaves its result in the output rows, so the
  // output is applied as it stands (sampling it again would drop the blend).
  Motion* output = overrideMotion_ != nullptr ? overrideMotion_ : outputMotion_;
  bool applied = false;
  if (output != nullptr && mainModel_ != nullptr && output->HasAnimation()) {
    if (layerA != nullptr && layerA != output && layerA->HasAnimation()) output->BlendSimple(*layerA, weightA);
    mainModel_->ApplyMotion(*output);
    applied = true;
  }
  poseMissing_ = (!applied || (stateFlags_ & kStateFlagNoPose) != 0) ? 1 : 0;
  blendReset_ = 0;
}

void BattleCharacter::DriveCameraMotion() {
  Motion* cameraMotion = extraLayers_[1].motion;
  if (cameraMotion == nullptr) return;
  const BattleCharacter* other = opponent_;
  if (other != nullptr && other->extraLayers_[1].motion != nullptr && other->timeScale_ > 0 &&
      other->GetTimeStep() >= GetTimeStep()) {
    return;
  }
  auto* camera = static_cast<CameraManager*>(BattleSystem::Instance().GetModule(kModuleCamera));
  if (camera == nullptr || !cameraMotion->HasAnimation()) return;
  cameraMotion->Update();
  camera->SetScriptedCamera(cameraMotion, &CameraPlacement(), facing_, cameraMotionScale_);
}

// The camera places the motion by the matrix, then, for the mirrored side, negates x in the
// world: with the world matrix itself the shot would land on the far side of the stage's centre.
// The mirrored side therefore hands over the world matrix mirrored in x on both sides
// (element (i, j) negated when exactly one of i, j is 0), so that after the camera's own negation
// the shot is the mirror image of the other side's, placed at the character.
const Mat44& BattleCharacter::CameraPlacement() {
  cameraPlacement_ = worldMatrix_;
  if (facing_ != 1) return cameraPlacement_;
  for (int32_t i = 1; i < 4; ++i) {
    cameraPlacement_.m[0][i] = -cameraPlacement_.m[0][i];
    cameraPlacement_.m[i][0] = -cameraPlacement_.m[i][0];
  }
  return cameraPlacement_;
}
