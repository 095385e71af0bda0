#pragma once
// `kModuleCharacters`: owns one Character per player of the setup and plays the characters' parts
// of the round flow (entrances, poses, control) on request.
#include <cstdint>

#include "battle/BattleModule.h"

class Character;

// Events of HandleEvent; the argument points at one 32-bit word.
enum CharacterEvent : int32_t {
  kCharaEventControl = 0,         // 1 control on, 0 off
  kCharaEventEntrance = 1,        // player
  kCharaEventRoundStart = 2,      // 0
  kCharaEventRoundWin = 3,        // player
  kCharaEventRoundWinTimeOver = 4,
  kCharaEventRoundLoss = 5,
  kCharaEventRoundLossVariant = 6,
  kCharaEventMatchWin = 7,
  kCharaEventRoundLoss2 = 8,
  kCharaEventContinueCount = 9,   // local side
  kCharaEventContinueAccepted = 10,
  kCharaEventGameOver = 11,
};

class CharacterManager : public BattleModule {
 public:
  // Null outside 0..count - 1.
  virtual Character* GetCharacter(int32_t player) = 0;
  virtual void HandleEvent(int32_t event, int32_t* argument) = 0;
};
