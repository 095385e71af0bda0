#pragma once
// Per-character defaults by roster index: the vitality and the maximum of the stun gauge that a
// battle uses when the setup leaves them unset.
#include <cstdint>

constexpr int kRosterSize = 19;

struct CharacterParamRow {
  int32_t word0;
  int32_t defaultVitality;
  int32_t defaultStunMax;
  int32_t word3;
  const void* characterData;
};

// The row of a roster index, or null outside 0..18.
const CharacterParamRow* GetCharacterParamRow(int32_t characterId);
