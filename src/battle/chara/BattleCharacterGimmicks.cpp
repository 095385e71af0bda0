// The one character that carries props (a claw and a mask) holds each in a hand until a hit
// knocks it away: its special flags are the two held flags, its scripts and sounds read the
// first, and gimmick nodes of its model show the props while they are held. Every other
// character has no props and its special flags stay clear.
#include "battle/chara/BattleCharacter.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/ModelMeshInstance.h"

namespace {

constexpr int32_t kPropCharacter = 9;
constexpr int32_t kPropCount = 2;
constexpr int32_t kFirstPropSlot = 4;
// Voices of a prop knocked out of the hand (prop 0, prop 1).
constexpr int32_t kKnockedAwayVoices[kPropCount] = {60, 63};

}  // namespace

int32_t BattleCharacter::GetSpecialFlag(int32_t i) const {
  if (characterId_ != kPropCharacter || i < 0 || i >= kPropCount) return 0;
  return propHeld_[i];
}

void BattleCharacter::InitProps() {
  for (int32_t& held : propHeld_) held = characterId_ == kPropCharacter ? 1 : 0;
  for (int32_t i = 0; i < kPropCount; ++i) SetGimmickNodeVisible(propHeld_[i], kFirstPropSlot + i);
}

// The model hides a node by hiding the meshes placed on it (their mesh word -1).
void BattleCharacter::SetGimmickNodeVisible(int32_t visible, int32_t slot) {
  if (slot < 0 || slot >= kGimmickNodeCount) return;
  if (slot >= kFirstPropSlot && !GetSpecialFlag(slot - kFirstPropSlot)) visible = 0;
  const int32_t node = gimmickNodes_[slot];
  if (mainModel_ == nullptr || node < 0 || node >= mainModel_->NodeCount()) return;
  mainModel_->AdvancePose(kAdvanceNodeEdit);
  int32_t* words = mainModel_->MeshWords();
  if (words == nullptr) return;
  for (int32_t m = 0; m < mainModel_->MeshCount(); ++m) {
    const ModelMesh* mesh = mainModel_->MeshInstance(m).mesh;
    if (mesh == nullptr) continue;
    for (int32_t v = 0; v < mesh->variantCount; ++v) {
      if (mesh->variants[v].node != node) continue;
      words[m] = visible ? 0 : -1;
      break;
    }
  }
}

void BattleCharacter::ResetGimmickNodes() {
  for (int32_t n = 0; n < kGimmickNodeCount; ++n) SetGimmickNodeVisible(0, n);
  for (int32_t i = 0; i < kPropCount; ++i) SetGimmickNodeVisible(1, kFirstPropSlot + i);
}

void BattleCharacter::SetSubObjectState(int32_t prop) {
  if (prop < 0 || prop >= kPropCount) return;
  SetGimmickNodeVisible(0, kFirstPropSlot + prop);
  propHeld_[prop] = 0;
  // The prop's own release and flight belong to the option-prop set, which this character does
  // not carry yet; the voice plays where the hand let go of it.
  if (characterId_ != kPropCharacter) return;
  Vec4 release = *GetPointPosition(0);
  const int32_t node = gimmickNodes_[kFirstPropSlot + prop];
  if (mainModel_ != nullptr && node >= 0 && node < mainModel_->NodeCount()) {
    Mat44 world;
    Mat44MultiplySafe(world, mainModel_->WorldMatrices()[node], mainModel_->Root());
    release = Vec4{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
  }
  uint32_t handle;
  PlayVoiceAt(kKnockedAwayVoices[prop], &handle, &release);
}
