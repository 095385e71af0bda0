#pragma once
// The result screen after a decided match.
#include <cstdint>

// Filled by the round judge for the shown player.
struct HudResultData {
  int32_t player;
  int32_t commentFlag;
  int32_t won;
  int32_t perfectBonus;
  int32_t vitalBonus;
  int32_t timeBonus;
  int32_t straightBonus;
  int32_t offenceGrade;
  int32_t defenceGrade;
  int32_t techniqueGrade;
  int32_t pointsBefore;
  int32_t pointsAfter;
  int32_t classBefore;
  int32_t classAfter;
  int32_t cardFlag;
};
static_assert(sizeof(HudResultData) == 15 * 4);

class HudResult {
 public:
  virtual ~HudResult() = default;
  virtual void Show(const HudResultData* data) = 0;
  virtual void Hide() = 0;
};
