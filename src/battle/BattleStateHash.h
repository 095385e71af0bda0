#pragma once
// A digest of what a battle's outcome depends on: the round flow (phase, step and their timers,
// outcome, fade), the clocks and time factors, the battle's random state, base position and camera
// centre, the round judge (round, winners, finish, times and both match records), per character
// its position, focus, gauges, action state and counters, the live effect objects, and the
// stage's clocks, script generator and objects. Two cabinets of one LAN battle hold the same
// digest at the same lockstep frame; a difference shows where they parted.
#include <cstdint>

class BattleSystem;

uint32_t HashBattleState(BattleSystem& battle);
