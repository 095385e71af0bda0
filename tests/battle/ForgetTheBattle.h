#pragma once
// Puts the battle system back as a battle leaves it: idle and fully reset. A full reset rebuilds
// the lists of humans and computers from a reset setup, whose two players of kind -1 count as
// humans; a test that needs nobody in those lists asks for a battle without players.
#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"

inline void ForgetTheBattle() {
  BattleSetup none;
  none.Reset();
  BattleSystem::Instance().UseSetupDirectly(none);
  BattleSystem::Instance().SetPhase(kPhaseIdle);
  BattleSystem::Instance().ResetState(true);
}

// A battle whose setup has no players, so that its lists of humans and computers are empty.
inline void UseABattleWithoutPlayers() {
  BattleSetup none;
  none.Reset();
  none.playerCount = 0;
  BattleSystem::Instance().UseSetupDirectly(none);
}
