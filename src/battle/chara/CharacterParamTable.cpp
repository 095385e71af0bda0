#include "battle/chara/CharacterParamTable.h"

namespace {

constexpr CharacterParamRow kRows[kRosterSize] = {
    {0, 1000, 1000, 0, nullptr}, {0, 1000, 1000, 0, nullptr}, {0, 900, 1050, 0, nullptr},
    {0, 1100, 1100, 0, nullptr}, {0, 1050, 950, 0, nullptr},  {0, 1200, 1200, 0, nullptr},
    {0, 1000, 900, 0, nullptr},  {0, 900, 900, 0, nullptr},   {0, 1100, 1000, 0, nullptr},
    {0, 1000, 900, 0, nullptr},  {0, 1100, 1100, 0, nullptr}, {0, 1000, 950, 0, nullptr},
    {0, 900, 950, 0, nullptr},   {0, 1150, 950, 0, nullptr},  {0, 900, 1000, 0, nullptr},
    {0, 1100, 1050, 0, nullptr}, {0, 1200, 1000, 0, nullptr}, {0, 850, 850, 0, nullptr},
    {0, 1100, 1200, 0, nullptr},
};

}  // namespace

const CharacterParamRow* GetCharacterParamRow(int32_t characterId) {
  if (characterId < 0 || characterId >= kRosterSize) return nullptr;
  return &kRows[characterId];
}
