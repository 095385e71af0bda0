// The props of the character that carries them: their durability under damage, the knock-away
// and the pick-up, the nodes of the main model that show them while held, and their frame.
#include <new>

#include "battle/BattleSystem.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/OptionPropSet.h"
#include "graphics/model/ModelInstance.h"

namespace {

// The one roster character whose props come off.
constexpr int32_t kPropCharacter = 9;
constexpr int32_t kPropSlotBase = 4;  // gimmick slot 4 + i shows prop i while held
// Body points where the props sit; GetHoldPointMatrix swaps them for the mirrored side.
constexpr int32_t kHoldPoints[2] = {22, 31};
// 16.16 fixed point: 100 for prop 0 and 150 for prop 1.
constexpr Fixed kMaximumDurability[2] = {100 << 16, 150 << 16};
// Any hit costs a held prop at least 5.
constexpr Fixed kMinimumPropDamage = 5 << 16;
constexpr Fixed kDisplayedFactor = 0x10CCC;  // 1.0499878
constexpr Fixed kDamageDisplayFrames = 60 << 16;
// Voices at the prop's place: knocked away, landed, taken back (prop 0, then prop 1).
constexpr int32_t kVoiceKnockedAway[2] = {60, 63};
constexpr int32_t kVoiceLanded[2] = {61, 64};
constexpr int32_t kVoiceTakenBack[2] = {62, 65};
// The flight of a knocked-away prop.
constexpr float kRiseHeight = 1.0f;
constexpr float kSpinTurns[2] = {7.0f, 1.0f};
constexpr float kGravity = 9.8f;
constexpr float kLandingShift = 1.5f;
constexpr float kLandingHeight[2] = {0.3f, 0.0f};
constexpr float kLandingDepth = -0.55f;
constexpr int32_t kRoundBonusPropRecovered = 5;

bool ValidProp(int32_t i) { return i == 0 || i == 1; }

Vec4 TranslationOf(const Mat44& m) { return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f}; }

}  // namespace

// Character 9 carries its props in its first two costumes: a claw on the right hand and, on the
// head, a mask (with cloth bands in the first costume).
void BattleCharacter::BuildProps() {
  // Other characters keep their prop values untouched and never get a prop set.
  if (characterId_ != kPropCharacter) return;
  for (int32_t i = 0; i < 2; ++i) {
    propHoldPoint_[i] = kHoldPoints[i];
    propMaximum_[i] = propDurability_[i] = propDisplayed_[i] = kMaximumDurability[i];
  }
  // Costumes other than 0 and 1 track durability but have no propSet_, so every prop-object step
  // below is skipped.
  if (costume_ != 0 && costume_ != 1) return;
  OptionPropDescriptor descriptor;
  descriptor.entries[0] = OptionPropEntry{costume_ == 0 ? kPropClaw : kPropClawPlain, attachmentModels_[0]};
  descriptor.entries[1] = OptionPropEntry{costume_ == 0 ? kPropMaskWithBands : kPropMask, attachmentModels_[1]};
  propSet_ = BuildOptionPropSet(&descriptor, mainModel_, mainMaterials_, textureList_);
}

// Index 0 reports prop 0; indices 1 and 2 both report prop 1.
int32_t BattleCharacter::GetSpecialFlag(int32_t i) const {
  if (characterId_ != kPropCharacter) return 0;
  if (i == 0) return propHeld_[0];
  if (i == 1 || i == 2) return propHeld_[1];
  return 0;
}

// An invalid k yields zeros in all three outputs.
void BattleCharacter::GetPropValues(Fixed out[3], int32_t k) const {
  const bool valid = ValidProp(k);
  out[0] = valid ? propDurability_[k] : 0;
  out[1] = valid ? propDisplayed_[k] : 0;
  out[2] = valid ? propMaximum_[k] : 0;
}

void BattleCharacter::GetHoldPointMatrix(int32_t i, Mat44& out) const {
  const int32_t point = ValidProp(i) ? propHoldPoint_[i] : -1;
  const int32_t sided = point >= 0 ? (mirrored_ ? MirroredPartIndex(point) : point) : -1;
  // An invalid prop or point passes node -1 on; without a main model, the character's world matrix
  // is returned instead.
  const int32_t node = sided >= 0 && sided < kBodyPointCount ? modelBones_[sided] : -1;
  if (mainModel_ == nullptr) {
    out = worldMatrix_;
    return;
  }
  mainModel_->GetNodeWorldMatrix(node, out);
}

void BattleCharacter::InitProps() {
  if (characterId_ != kPropCharacter) return;
  for (int32_t i = 0; i < 2; ++i) {
    // Must be set before SetGimmickNodeVisible, which hides prop slots whose prop is not held.
    propHeld_[i] = 1;
    propDurability_[i] = propDisplayed_[i] = propMaximum_[i];
    SetGimmickNodeVisible(1, kPropSlotBase + i);
    if (OptionProp* prop = propSet_ != nullptr ? propSet_->GetProp(i) : nullptr) {
      prop->SetRequest(kPropRequestTakeBack);
    }
  }
  propDamageTimer_ = 0;
}

void BattleCharacter::EquipProp(int32_t i, int32_t playEffect, int32_t award) {
  if (!ValidProp(i)) return;
  propHeld_[i] = 1;
  propDurability_[i] = propDisplayed_[i] = propMaximum_[i];
  SetGimmickNodeVisible(1, kPropSlotBase + i);
  if (OptionProp* prop = propSet_ != nullptr ? propSet_->GetProp(i) : nullptr) {
    prop->SetRequest(kPropRequestTakeBack);
  }
  if (playEffect) {
    Mat44 hold;
    GetHoldPointMatrix(i, hold);
    const Vec4 at = TranslationOf(hold);
    uint32_t handle;
    // The voice handle is not kept.
    if (characterId_ == kPropCharacter) PlayVoiceAt(kVoiceTakenBack[i], &handle, &at);
  }
  if (award) AwardPlayerBonus(this, kRoundBonusPropRecovered);
}

void BattleCharacter::SetSubObjectState(int32_t i) {
  if (!ValidProp(i)) return;
  // Cleared before the node is hidden; the hold matrix is read while the node still sits at the
  // hand or head, then used for the release.
  propHeld_[i] = 0;
  propDurability_[i] = propDisplayed_[i] = 0;
  SetGimmickNodeVisible(0, kPropSlotBase + i);
  Mat44 hold;
  GetHoldPointMatrix(i, hold);
  if (OptionProp* prop = propSet_ != nullptr ? propSet_->GetProp(i) : nullptr) {
    prop->Release(hold);
    // Toward the middle of the stage, a little behind the fighters.
    const Vec4& centre = points_[kPointReference];
    // Lands toward the stage centre. For example, a reference x of -2 gives a landing x of -0.5.
    const float shift = centre.x < 0.0f ? kLandingShift : -kLandingShift;
    const Vec4 landing = {centre.x + shift, kLandingHeight[i], kLandingDepth, 1.0f};
    prop->SetFlight(landing, kRiseHeight, kSpinTurns[i], kGravity);
    prop->SetRequest(kPropRequestKnockAway);
  }
  if (characterId_ == kPropCharacter) {
    const Vec4 at = TranslationOf(hold);
    uint32_t handle;
    PlayVoiceAt(kVoiceKnockedAway[i], &handle, &at);
  }
}

void BattleCharacter::DamageProps(Fixed amount) {
  // For example, a hit of 2 still deducts 5.
  const Fixed d = amount > kMinimumPropDamage ? amount : kMinimumPropDamage;
  for (int32_t i = 0; i < 2; ++i) {
    if (!propHeld_[i]) continue;
    propDurability_[i] -= d;
    // A prop at or below zero is knocked away and skips the displayed update.
    if (propDurability_[i] <= 0) {
      SetSubObjectState(i);
      continue;
    }
    const Fixed shown = FixedMul(propDurability_[i], kDisplayedFactor);
    // Displayed is about 1.05 times durability, capped at the maximum. For example, 80 shows as
    // about 84, and 148 of 150 shows as 150.
    propDisplayed_[i] = shown < propMaximum_[i] ? shown : propMaximum_[i];
  }
  // The timer restarts on every call, even when no prop is held.
  propDamageTimer_ = kDamageDisplayFrames;
}

void BattleCharacter::UpdatePropDurability(Fixed step) {
  // Durability recovers only after the timer has run out.
  propDamageTimer_ = propDamageTimer_ - step > 0 ? propDamageTimer_ - step : 0;
  if (propDamageTimer_ != 0) return;
  for (int32_t i = 0; i < 2; ++i) {
    if (propDurability_[i] >= propDisplayed_[i]) continue;
    const Fixed raised = propDurability_[i] + step;
    // Durability climbs by step toward the displayed value, never above it. For example, 80 toward
    // 84 at a step of 1 takes 4 calls.
    propDurability_[i] = raised < propDisplayed_[i] ? raised : propDisplayed_[i];
  }
}

// Runs in the character's attachment job, in parallel with the other character's: the landing
// sound waits for the main thread, so no two jobs reach the sound layer at once.
void BattleCharacter::UpdateProps(Fixed step) {
  if (propSet_ == nullptr) return;
  propSet_->Step(step);
  for (int32_t i = 0; i < 2; ++i) {
    OptionProp* prop = propSet_->GetProp(i);
    if (prop == nullptr || prop->GetState() != kPropEventLanded || characterId_ != kPropCharacter) continue;
    // The landing voice is queued here and played by PlayQueuedPropVoices.
    queuedPropVoice_[i] = kVoiceLanded[i];
    queuedPropVoicePosition_[i] = prop->GetPosition();
  }
}

void BattleCharacter::PlayQueuedPropVoices() {
  for (int32_t i = 0; i < 2; ++i) {
    if (queuedPropVoice_[i] < 0) continue;
    uint32_t handle;
    PlayVoiceAt(queuedPropVoice_[i], &handle, &queuedPropVoicePosition_[i]);
    // -1 marks the slot as empty.
    queuedPropVoice_[i] = -1;
  }
}

void BattleCharacter::SetGimmickNodeVisible(int32_t visible, int32_t slot) {
  if (slot < 0 || slot >= kGimmickNodeCount) return;
  // Prop slots are forced hidden while their prop is not held.
  if (slot >= kPropSlotBase && !GetSpecialFlag(slot - kPropSlotBase)) visible = 0;
  const int32_t node = gimmickNodes_[slot];
  if (mainModel_ == nullptr || node < 0 || node >= mainModel_->NodeCount()) return;
  mainModel_->SetNodeVisible(node, visible != 0);
}

void BattleCharacter::ResetGimmickNodes() {
  for (int32_t slot = 0; slot < kGimmickNodeCount; ++slot) {
    const int32_t node = gimmickNodes_[slot];
    if (mainModel_ != nullptr && node >= 0 && node < mainModel_->NodeCount()) mainModel_->SetNodeVisible(node, false);
  }
  // After all nodes are hidden, the slots of held props are shown again.
  for (int32_t slot = kPropSlotBase; slot < kGimmickNodeCount; ++slot) {
    if (GetSpecialFlag(slot - kPropSlotBase)) SetGimmickNodeVisible(1, slot);
  }
}
