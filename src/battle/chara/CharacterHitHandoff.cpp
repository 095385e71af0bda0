// The character module and the collision passes reach the hit reception through these.
#include "battle/chara/CharacterHitHandoff.h"

#include "battle/chara/BattleCharacter.h"

// A hit counts as recorded whenever the character's hit type is anything but -1. Like every
// wrapper here, it dereferences the character at once, so callers must pass a non-null one.
bool CharacterHasHitRecorded(BattleCharacter* character) { return character->GetHitType() != -1; }
void CharacterApplyHitReaction(BattleCharacter* character) { character->ApplyHitReaction(); }
void CharacterApplyHitResult(BattleCharacter* character) { character->ApplyHitResult(); }
void CharacterSpawnSystemEffect(BattleCharacter* character, int32_t flag) { character->SpawnSystemEffect(flag); }
BattleObject* CharacterGetHitter(BattleCharacter* character) { return character->GetHitter(); }
int32_t CharacterGetJuggleCounter(BattleCharacter* character) { return character->GetJuggleCounter(); }
