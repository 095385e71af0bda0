#pragma once
// The hit reception's entry points as the character module and the collision passes call them:
// whether a character has a hit recorded this frame, the reaction and result steps of the frame,
// and the character's system effects.
#include <cstdint>

class BattleCharacter;
class BattleObject;

bool CharacterHasHitRecorded(BattleCharacter* character);
void CharacterApplyHitReaction(BattleCharacter* character);
void CharacterApplyHitResult(BattleCharacter* character);
void CharacterSpawnSystemEffect(BattleCharacter* character, int32_t flag);
// The owner of the attack box of the last hit (null when none).
BattleObject* CharacterGetHitter(BattleCharacter* character);
// The juggle counter (-1: not juggled).
int32_t CharacterGetJuggleCounter(BattleCharacter* character);
