#pragma once
// The round, judge, gauge and announcer cues of the common battle sheet: the bell that opens a
// round, the gong of the fight call, the spoken calls ("Round one", "Fight!", "K.O.",
// "Time over", "Perfect"...), the knockout boom, the finishing blows' flourishes, the gauge
// chimes, the continue count and the result, continue and game-over jingles.
//
// Everything is made here at 24 kHz mono. The spoken calls come from the speech synthesiser
// (Speech.h) over their sound; without it each call is a short brass motif of its own, so the
// sheet still builds and every call is still told apart by ear.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

constexpr uint32_t kBattleCallRate = 24000;

struct BattleCall {
  uint32_t id;
  const char* name;    // cue name in the sheet
  const char* spoken;  // text of the call, null for a call without words
};

// The calls in ID order: call i of BattleCallCount().
size_t BattleCallCount();
const BattleCall& BattleCallAt(size_t i);
const BattleCall* FindBattleCall(uint32_t id);

// The mono waveform (kBattleCallRate) of call `id`, spoken when `speech` is set and the
// synthesiser is there; empty for an ID that is no call.
std::vector<float> MakeBattleCallSound(uint32_t id, bool speech);

}  // namespace datagen
