/*
 * Lookups over constant tables for battle-point changes. Each function checks its index and
 * answers 0, or the step {0, -1}, outside its table instead of reading past it. The base table is
 * stored as run-length rows: each own-class group lists its values across opponent columns 0..32
 * as runs of equal values.
 */
#include "battle/BattlePointTables.h"

namespace {

// count consecutive opponent columns share value; unused run slots have a count of 0 and are never
// selected.
struct Run {
  int32_t value;
  int32_t count;
};

// One row group of the base table: the own classes it covers, runs of values over the opponent
// classes 0..32, then the value for an opponent without a card.
struct BaseRow {
  int32_t firstClass;
  int32_t lastClass;
  Run runs[7];
  int32_t noCard;
};

// In each row the run counts add up to 33, covering opponent columns 0..32 exactly, and the rows
// cover own classes 0..32 without overlap.
constexpr BaseRow kBaseRows[] = {
    {0, 1, {{250, 33}}, 200},
    {2, 4, {{200, 5}, {250, 28}}, 150},
    {5, 6, {{150, 4}, {200, 3}, {250, 26}}, 100},
    {7, 9, {{150, 5}, {200, 5}, {250, 23}}, 100},
    {10, 12, {{150, 7}, {200, 6}, {250, 20}}, 100},
    {13, 15, {{25, 2}, {50, 2}, {100, 6}, {150, 6}, {200, 15}, {250, 2}}, 10},
    {16, 18, {{25, 3}, {50, 2}, {100, 8}, {150, 6}, {200, 12}, {250, 2}}, 10},
    {19, 21, {{25, 4}, {50, 3}, {100, 9}, {150, 6}, {200, 9}, {250, 2}}, 10},
    {22, 24, {{5, 4}, {10, 3}, {25, 6}, {50, 6}, {100, 3}, {150, 6}, {200, 5}}, 5},
    {25, 27, {{5, 5}, {10, 5}, {25, 6}, {50, 6}, {100, 3}, {150, 6}, {200, 2}}, 5},
    {28, 30, {{5, 7}, {10, 6}, {25, 6}, {50, 6}, {100, 3}, {150, 4}, {200, 1}}, 5},
    {31, 31, {{5, 19}, {10, 3}, {25, 3}, {50, 3}, {100, 3}, {150, 2}}, 5},
    {32, 32, {{5, 22}, {10, 3}, {25, 3}, {50, 3}, {100, 1}, {150, 1}}, 5},
};

constexpr int32_t kLossFactors[kBattleClassCount] = {
    50, 30, 30, 10, 10, 0, 0, 25, 25, 25, 50, 50, 50,          // 0-12
    75, 75, 75, 75, 75, 75, 75, 75, 75,                        // 13-21
    100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,     // 22-32
};

constexpr int32_t kGradePoints[5] = {20, 25, 30, 35, 40};

// Each class's threshold and the class it moves to. Some steps skip a class, as class 6 goes
// straight to 8. Class 31's threshold is the largest int32, and class 32 has no step up.
constexpr BattleClassStep kClassUp[kBattleClassCount] = {
    {500, 1},     {1000, 2},    {2000, 3},    {3000, 4},    {5000, 5},    {6000, 6},
    {7000, 8},    {7000, 8},    {8500, 9},    {10000, 11},  {10000, 11},  {11500, 12},
    {13000, 14},  {13000, 14},  {15000, 15},  {17000, 17},  {17000, 17},  {19000, 18},
    {21000, 20},  {21000, 20},  {23000, 21},  {25000, 23},  {25000, 23},  {27500, 24},
    {30000, 26},  {30000, 26},  {32500, 27},  {35000, 29},  {35000, 29},  {37500, 30},
    {40000, 31},  {2147483647, 32}, {2147483647, -1},
};

// Classes 0..5 have no step down, marked {-1, -1}. Classes in a shared group, such as 6 and 7,
// drop to the same class.
constexpr BattleClassStep kClassDown[kBattleClassCount] = {
    {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},     {-1, -1},
    {5500, 5},    {5500, 5},    {6500, 7},    {7750, 8},    {7750, 8},    {9250, 10},
    {10750, 11},  {10750, 11},  {12250, 13},  {14000, 14},  {14000, 14},  {16000, 16},
    {18000, 17},  {18000, 17},  {20000, 19},  {22000, 20},  {22000, 20},  {24000, 22},
    {26250, 23},  {26250, 23},  {28750, 25},  {31250, 26},  {31250, 26},  {33750, 28},
    {36250, 29},  {38750, 30},  {49999, 31},
};

}  // namespace

int32_t BattlePointBase(int32_t ownClass, int32_t opponentColumn) {
  for (const BaseRow& row : kBaseRows) {
    if (ownClass < row.firstClass || ownClass > row.lastClass) continue;
    if (opponentColumn == kBattlePointNoCardColumn) return row.noCard;
    int32_t column = 0;
    for (const Run& run : row.runs) {
      // Example: own class 14 with opponent column 5 lands in row 13..15. Its runs cover columns
      // 0-1, then 2-3, then 4-9, so the answer is 100.
      if (opponentColumn < column + run.count) return run.value;
      column += run.count;
    }
  }
  // An own class outside 0..32 matches no row. A column above 33 runs past every run of its row,
  // and no other row can match. Both cases end here at 0.
  return 0;
}

int32_t BattlePointLossFactor(int32_t playerClass) {
  return IsBattleClass(playerClass) ? kLossFactors[playerClass] : 0;
}

int32_t GradePoints(int32_t grade) {
  return (grade >= 0 && grade < 5) ? kGradePoints[grade] : 0;
}

BattleClassStep BattleClassUp(int32_t playerClass) {
  return IsBattleClass(playerClass) ? kClassUp[playerClass] : BattleClassStep{0, -1};
}

BattleClassStep BattleClassDown(int32_t playerClass) {
  return IsBattleClass(playerClass) ? kClassDown[playerClass] : BattleClassStep{0, -1};
}
