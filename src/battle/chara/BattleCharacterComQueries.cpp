// What the computer opponent reads of a character: plain reads of its state.
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/AttackBoxRecord.h"
#include "battle/chara/CommandData.h"
#include "battle/chara/CommandInterpreter.h"

// The hit-stop timer stands for the freeze counter: while it runs the character is frozen.
int32_t BattleCharacter::GetFreezeCounter() { return IsStopped() ? 1 : 0; }

// Whole frames spent in the current state, kept to 16 bits.
int32_t BattleCharacter::GetStateCounter() { return static_cast<int16_t>(GetStateTime() >> 16); }

// The move's flag word is its category word.
uint32_t BattleCharacter::GetCurrentMoveFlags() {
  const MoveRecord* move = GetCurrentMove().playing;
  return move != nullptr ? move->categories : 0;
}

// The move's input mask, exclusions (none) and mode word, as the opponent's input test reads them.
const uint16_t* BattleCharacter::GetCurrentMoveCondition() {
  const MoveRecord* move = GetCurrentMove().playing;
  if (move == nullptr) return nullptr;
  comCondition_[0] = move->inputMask;
  comCondition_[1] = 0;
  comCondition_[2] = move->modeWord;
  return comCondition_;
}

// The move's command in the interpreter's command block; a record outside the block reads as none.
const CommandRecord* BattleCharacter::GetCurrentMoveCommand() {
  const MoveRecord* move = GetCurrentMove().playing;
  if (move == nullptr || move->commandIndex < 0 || commandInterpreter_ == nullptr) return nullptr;
  return commandInterpreter_->GetCommandData().GetCommand(move->commandIndex);
}

float BattleCharacter::GetVerticalVelocity() { return GetMovementBody()->GetVelocity().y; }

// In play: the character has control of itself and has not been knocked out. Before the fight
// and after a knockout the opponent's inputs count as all held.
int32_t BattleCharacter::IsActive() { return controlEnabled_ > 0 && !knockedOut_ ? 1 : 0; }

// Lying on the floor with down time still to run: the opponent only closes in.
int32_t BattleCharacter::IsEngaged() { return stateKind_ == kStateDown && downTime_ > 0 ? 1 : 0; }

// The guard the attack on its way asks for, while an attack box (a guard proximity box or a
// strike) reaches the body this frame, by the box's height: 1 overhead, stand; 2 low, crouch;
// 0 either. A throw cannot be guarded and no attack asks for nothing: -1.
int32_t BattleCharacter::GetRequiredPosture() {
  if (!attackContact_ || contactHeight_ < 0) return -1;
  if (contactHeight_ == 1) return 1;
  if (contactHeight_ == 2) return 2;
  return 0;
}

// The contact words the scripts test: bit 0 an attack hit, bit 1 one was guarded; word 0 since
// the script started, word 1 since the latest attack box was set.
uint32_t BattleCharacter::GetStatusWord(int32_t i) { return i == 0 || i == 1 ? GetConditionFlags(i) : 0; }

// 0x100 while no strike reaches the body (an invulnerable stretch of a move), 0x200 while an
// armour window would absorb one.
uint32_t BattleCharacter::GetModelStatus() {
  uint32_t bits = effectiveMasks_[kPoolStrike] == 0 ? 0x100u : 0u;
  for (const ArmourWindow& window : armourWindows_) {
    if (window.active && window.count > 0) bits |= 0x200u;
  }
  return bits;
}
