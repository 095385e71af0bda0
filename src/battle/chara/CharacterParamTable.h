#pragma once
// The built-in constants of every roster index: flags (bit 1 selects the alternative voice cue
// set), the default vitality, the default maximum of the stun gauge, the number of costumes and
// one flag word per costume.
#include <cstdint>

constexpr int kRosterSize = 19;
constexpr int32_t kCharacterCostumeCount = 2;
constexpr uint32_t kCharacterFlagAltVoices = 0x2;

struct CharacterParamRow {
  uint32_t flags;
  int32_t defaultVitality;
  int32_t defaultStunMax;
  int32_t costumeCount;
  const uint32_t* costumeFlags;  // costumeCount words
};

// The row of a roster index, or null outside 0..18.
const CharacterParamRow* GetCharacterParamRow(int32_t characterId);
// The flag word of a costume, or null when the costume is outside the row's costumes.
const uint32_t* GetCostumeFlags(const CharacterParamRow* row, int32_t costume);
