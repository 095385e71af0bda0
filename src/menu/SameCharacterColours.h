#pragma once
// When both sides end the character select with the same character, costume and colour, one
// side gets another colour so the two fighters can be told apart: a human side plays in its
// alternative colour (its record's colour and alternative colour change places), a computer
// side in colour 0, or in colour 1 when it already had 0.
#include <cstdint>

class GameContext;

// flowWords: the session's flow words from flowStep on; the fourth names the side that changes
// when the other side is a human on the peer cabinet.
void ResolveSameCharacterColours(GameContext& context, const int32_t* flowWords);
