#pragma once
// The battle's view of the game around it while the program runs: the game session (LAN flag,
// game mode, local side, the match-result snapshot), the operator's skip lock and each cabinet
// side's entry state, whose continue offers count down and take the credit in the arcade
// system. The game module installs it in the battle system at start-up and removes it at
// shut-down; without it the battle runs standalone and a continue offer reads as declined.
//
// Not wired yet, as the standalone battle has them: a side's count word and the rating
// thresholds read 0, a restart is not reported, and there is no fade overlay.

void InstallGameBattleEnvironment();
void RemoveGameBattleEnvironment();
