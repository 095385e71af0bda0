#pragma once
// The program's battle modules, as the game registers them with the battle system at start-up:
// the network input, commands, stage, characters, effects, camera, lights, sound, computer
// opponent and effect objects (the HUD is the battle system's own default).
class BattleSystem;

void InstallBattleModuleFactories(BattleSystem& battle);
