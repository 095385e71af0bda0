// What the computer opponent reads of a character: plain reads of its state.
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CommandData.h"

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

float BattleCharacter::GetVerticalVelocity() { return GetMovementBody()->GetVelocity().y; }
