// What the command interpreter reads of the character to choose its moves.
#include "battle/BattleSystem.h"
#include "battle/EffectObjectManager.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CommandInterpreter.h"

namespace {

// Each stance test adds its own bit, so overlapping tests can set several bits at once.
int32_t Posture(BattleCharacter& c) {
  int32_t posture = 0;
  if (c.IsStanding(0)) posture |= kPostureStanding;
  if (c.IsCrouching(0)) posture |= kPostureCrouching;
  if (c.IsInAir(0)) posture |= kPostureAir;
  if (c.TestStateFlag4()) posture |= kPostureFlag4;
  return posture;
}

}  // namespace

// The context is reset first, so fields not set here keep their defaults. It always returns true.
bool BattleCharacter::FillMoveContext(MoveContext* context) {
  *context = MoveContext();
  // The move being started (until its commitment) and the move being played.
  context->currentMove = currentMove_.starting;
  context->holdMove = currentMove_.playing;
  const float distance = GetOpponentDistanceX(opponent_);
  // The distance is made absolute, so the interpreter sees the same value from either side.
  context->distance = distance < 0.0f ? -distance : distance;
  context->height = GetPointPosition(kPointReference)->y;
  context->inAir = IsInAir(1);
  context->stateFlag4 = TestStateFlag4();
  // With no opponent the posture is 0 and the effect count without the module is 0. Gauges are
  // passed as whole units.
  context->opponentPosture = opponent_ != nullptr ? Posture(*opponent_) : 0;
  context->superCombo = FixedToInt(gauges_[kGaugeSuper].value);
  context->revenge = FixedToInt(gauges_[kGaugeRevenge].value);
  auto* objects = static_cast<EffectObjectManager*>(BattleSystem::Instance().GetModule(kModuleEffectObjects));
  context->effectCount = objects != nullptr ? objects->CountLive(playerIndex_) : 0;
  context->wallContact = static_cast<int32_t>(wallContact_);
  context->special0 = GetSpecialFlag(0);
  context->special1 = GetSpecialFlag(1);
  return true;
}
