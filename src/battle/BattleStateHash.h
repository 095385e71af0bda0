#pragma once
// A digest of what a battle's outcome depends on: phase, round timer, the battle's random
// state, and per character its position, gauges and action state. Two cabinets of one LAN
// battle hold the same digest at the same lockstep frame; a difference shows where they parted.
#include <cstdint>

class BattleSystem;

uint32_t HashBattleState(BattleSystem& battle);
