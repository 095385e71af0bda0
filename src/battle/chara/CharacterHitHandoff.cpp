// Until the hit reception exists no hit is ever recorded and nothing reacts.
#include "battle/chara/CharacterHitHandoff.h"

#include "battle/chara/BattleCharacter.h"

bool CharacterHasHitRecorded(BattleCharacter*) { return false; }
void CharacterApplyHitReaction(BattleCharacter*) {}
void CharacterApplyHitResult(BattleCharacter*) {}
void CharacterSpawnSystemEffect(BattleCharacter*, int32_t) {}
BattleObject* CharacterGetHitter(BattleCharacter*) { return nullptr; }
int32_t CharacterGetJuggleCounter(BattleCharacter*) { return -1; }
