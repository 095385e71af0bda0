#pragma once
// The tables of the battle-point change after a human versus match between card holders: the
// base points by own and opponent class, the loss factor of each class, the grade points and the
// class-up and class-down thresholds. Classes are 0..32.
#include <cstdint>

constexpr int32_t kBattleClassCount = 33;
// Column of the base table for an opponent without a card.
constexpr int32_t kBattlePointNoCardColumn = 33;

struct BattleClassStep {
  int32_t threshold;
  int32_t nextClass;  // -1: no step
};

inline bool IsBattleClass(int32_t playerClass) {
  return playerClass >= 0 && playerClass < kBattleClassCount;
}

// Own class 0..32, opponent column 0..33.
int32_t BattlePointBase(int32_t ownClass, int32_t opponentColumn);
int32_t BattlePointLossFactor(int32_t playerClass);
// Grade 0..4.
int32_t GradePoints(int32_t grade);
BattleClassStep BattleClassUp(int32_t playerClass);
BattleClassStep BattleClassDown(int32_t playerClass);
