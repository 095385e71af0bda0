// What the character module asks of a character besides the state machine: its own frame step,
// the ground anchor and smoothed centre of the attachment job, following a throwing partner from
// the partner's previous frame, the voice stop of a neutral start, and drawing its three models.
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacter.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/view/LightManager.h"
#include "graphics/render/Renderer.h"

namespace {

// Fraction of the remaining distance that smoothedCentre_ closes on each UpdateGroundAnchor call
// once it has been set. For example, a centre at x 0 with a target at x 10 goes to 3, then 5.1,
// then 6.57.
constexpr float kCentreFollow = 0.3f;
// The voiceState_ value that, together with IsInThrow(), keeps the current voice playing through
// StopVoiceUnlessThrowing.
constexpr int32_t kVoiceStateThrow = 3;

}  // namespace

// The player's step scaled by this character's timeScale_ in fixed point, so a timeScale_ of zero
// gives a zero step. DriveCameraMotion compares this value between the two characters.
Fixed BattleCharacter::GetTimeStep() const { return FixedMul(PlayerStep(), timeScale_); }

void BattleCharacter::UpdateGroundAnchor() {
  // Takes x and z from body point 0 but y from the character's position, so the anchor sits at the
  // character's own height under point 0.
  groundAnchor_ = Vec4{points_[0].x, position_.y, points_[0].z, 1.0f};
  const Vec4& target = points_[kPointReference];
  // A w of zero means the centre has not been set since ResetSpecials cleared it. The first call
  // then snaps straight to the reference point (factor 1), and later calls ease by kCentreFollow.
  const float factor = smoothedCentre_.w == 0.0f ? 1.0f : kCentreFollow;
  smoothedCentre_.x += (target.x - smoothedCentre_.x) * factor;
  smoothedCentre_.y += (target.y - smoothedCentre_.y) * factor;
  smoothedCentre_.z += (target.z - smoothedCentre_.z) * factor;
  // Marks the centre as set, so the next calls smooth instead of snapping.
  smoothedCentre_.w = 1.0f;
}

void BattleCharacter::StopVoiceUnlessThrowing() {
  // The voice is kept only while both conditions hold. Any other voice, or a throw voice after the
  // throw has ended, is stopped.
  if (voiceState_ == kVoiceStateThrow && IsInThrow()) return;
  auto* sound = static_cast<BattleSoundManager*>(BattleSystem::Instance().GetModule(kModuleSound));
  if (sound != nullptr && voiceHandle_ != kEmptySoundHandle) sound->StopSound(&voiceHandle_);
  // The handle and state are cleared even when the sound module is missing, so a later call never
  // stops a stale handle.
  voiceHandle_ = kEmptySoundHandle;
  voiceState_ = 0;
}

void BattleCharacter::FollowThrowPartnerPrevious() {
  BattleCharacter* partner = opponent_;
  if (partner == nullptr) return;
  const bool ownAttach = holdParams_[0] > 0;
  const bool partnerAttach = partner->holdParams_[0] > 0;
  // Copies the partner's previous-frame position only in sequence states, and only when this
  // character is held by a partner that has no attachment, or is holding and has its own
  // attachment.
  if (((heldByOpponent_ && !partnerAttach) || (holdingOpponent_ && ownAttach)) && stateKind_ == kStateSequence) {
    position_ = partner->previousPosition_;
  }
  if (!ownAttach) return;
  // A partner held by this character takes this character's facing in its own pose job; its
  // sided index is the one it will have, read without touching what that job writes.
  const bool partnerMirrored = partner->heldByOpponent_ ? facing_ == 1 : partner->mirrored_ != 0;
  // a is the partner's body point, chosen for the side the partner will have; b is this
  // character's own point index on its current side.
  const int32_t a = partnerMirrored ? MirroredPartIndex(holdParams_[2]) : holdParams_[2];
  const int32_t b = GetSidedPartIndex(holdParams_[1]);
  // b indexes the point matrices and a the body points; either one out of range leaves the
  // position unchanged.
  if (b < 0 || b >= kPointMatrixCount || a < 0 || a >= kBodyPointCount) return;
  // Refreshes only point b (a one-bit mask), so points_[b] is current before it is used as the
  // offset.
  UpdatePoints(1u << b);
  const Vec4& target = *partner->GetPreviousPointPosition(a);
  // Moves the position in x and y so that own point b lands on the partner's previous point a; z
  // is left as it is.
  position_.x += target.x - points_[b].x;
  position_.y += target.y - points_[b].y;
}

void BattleCharacter::MovePositionX(float dx) {
  position_.x += dx;
  // Push boxes are shifted by the same dx, so they stay aligned with the moved position.
  for (CollisionBox& box : pushBoxes_) {
    Vec4 corners[4];
    for (int32_t i = 0; i < 4; ++i) {
      corners[i] = box.GetCorner(i);
      corners[i].x += dx;
    }
    // The active flag and the suspended state are read before SetShape and written back
    // afterwards, so reshaping a box leaves both as they were.
    const int32_t active = box.GetActiveFlag();
    const int32_t suspended = box.IsSuspended();
    box.SetShape(corners);
    box.SetActiveFlag(active);
    box.SetSuspended(suspended);
  }
}

// ---- drawing ----

void BattleCharacter::DrawModelPass(uint32_t passFlags) { DrawMainModel(passFlags); }

// Bit 1 of flags selects this character's material library, bit 2 binds its textures, and bit 4
// picks the lights. The draw flags, the texture list and the material library are saved first and
// restored after the draw, so later draws see the parameters they had before.
void BattleCharacter::DrawMainModel(uint32_t flags) {
  if (drawSuppressed_ || IsHidden() || !IsDrawEnabled() || mainModel_ == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  const uint32_t keptFlags = core.drawParams.flags;
  TextureList* keptTextures = core.drawParams.textureList;
  MaterialLibrary* keptMaterials = core.drawParams.materialLibrary;
  if (flags & 1) {
    core.drawParams.flags |= kDrawUseMaterials;
    core.drawParams.materialLibrary = mainMaterials_;
  }
  if (flags & 2) {
    core.drawParams.flags |= kDrawBindTextures;
    core.drawParams.textureList = textureList_;
  }
  if (flags & 4) {
    // Lights near the waist, for this player only.
    if (LightManager* lights = BattleSystem::Instance().GetLightManager()) {
      const Vec4 sphere = {points_[0].x, points_[0].y, points_[0].z, 1.0f};
      // One light-mask bit per player; the & 31 keeps the shift inside 32 bits.
      lights->SelectLights(sphere, 1u << (playerIndex_ & 31), core.shaderParams);
    }
    core.shaderParams.UploadLights();
  }
  mainModel_->Draw(core);
  core.drawParams.flags = keptFlags;
  core.drawParams.textureList = keptTextures;
  core.drawParams.materialLibrary = keptMaterials;
}

void BattleCharacter::DrawSecondModel() {
  if (drawSuppressed_ || IsHidden() || !IsDrawEnabled()) return;
  // Falls back to the main model when there is no second model, and draws with the render state as
  // it stands.
  ModelInstance* model = secondModel_ != nullptr ? secondModel_ : mainModel_;
  if (model == nullptr) return;
  model->Draw(Renderer::Instance().Core());
}

void BattleCharacter::DrawThirdModel() {
  // The third model is drawn only while thirdModelShown_ is set.
  if (drawSuppressed_ || IsHidden() || !IsDrawEnabled() || !thirdModelShown_ || thirdModel_ == nullptr) return;
  RenderCore& core = Renderer::Instance().Core();
  const uint32_t keptFlags = core.drawParams.flags;
  MaterialLibrary* keptMaterials = core.drawParams.materialLibrary;
  // Forces materials on and texture binding off for this draw only. For example, kept flags that
  // have the texture bit set lose it here and get it back two lines after the draw.
  core.drawParams.flags = (keptFlags | kDrawUseMaterials) & ~kDrawBindTextures;
  core.drawParams.materialLibrary = thirdMaterials_;
  thirdModel_->Draw(core);
  core.drawParams.flags = keptFlags;
  core.drawParams.materialLibrary = keptMaterials;
}
