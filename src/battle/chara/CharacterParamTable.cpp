/*
 * Holds the fixed rows of the 19 roster indexes and hands them out by index. A second lookup
 * reaches a costume's flag word through a row. Both lookups return null rather than reading past
 * the tables.
 */
#include "battle/chara/CharacterParamTable.h"

namespace {

constexpr uint32_t kPlain[kCharacterCostumeCount] = {0, 0};
constexpr uint32_t kAlt[kCharacterCostumeCount] = {2, 2};

// Rows are in roster order. Rows 2 and 12 carry flags 2, the alternative voice cue bit.
constexpr CharacterParamRow kRows[kRosterSize] = {
    {0, 1000, 1000, 2, kPlain}, {0, 1000, 1000, 2, kPlain}, {2, 900, 1050, 2, kAlt},
    {0, 1100, 1100, 2, kPlain}, {0, 1050, 950, 2, kPlain},  {0, 1200, 1200, 2, kAlt},
    {0, 1000, 900, 2, kAlt},    {0, 900, 900, 2, kPlain},   {0, 1100, 1000, 2, kAlt},
    {0, 1000, 900, 2, kAlt},    {0, 1100, 1100, 2, kPlain}, {0, 1000, 950, 2, kAlt},
    {2, 900, 950, 2, kAlt},     {0, 1150, 950, 2, kAlt},    {0, 900, 1000, 2, kAlt},
    {0, 1100, 1050, 2, kPlain}, {0, 1200, 1000, 2, kPlain}, {0, 850, 850, 2, kPlain},
    {0, 1100, 1200, 2, kPlain},
};

}  // namespace

const CharacterParamRow* GetCharacterParamRow(int32_t characterId) {
  if (characterId < 0 || characterId >= kRosterSize) return nullptr;
  return &kRows[characterId];
}

const uint32_t* GetCostumeFlags(const CharacterParamRow* row, int32_t costume) {
  // Every row has a count of 2, so costume 2 returns null.
  if (row == nullptr || costume < 0 || costume >= row->costumeCount) return nullptr;
  return &row->costumeFlags[costume];
}
