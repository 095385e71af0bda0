#pragma once
// Puts the battle system back as a test found it: idle, fully reset, and with no players in its
// lists of humans and computers, which only a new setup rebuilds (a full reset keeps them).
#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"

inline void ForgetTheBattle() {
  BattleSetup none;
  none.Reset();
  BattleSystem::Instance().UseSetupDirectly(none);
  BattleSystem::Instance().SetPhase(kPhaseIdle);
  BattleSystem::Instance().ResetState(true);
}
