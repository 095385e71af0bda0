#pragma once
// The sample sound data: the common sound-effect sheet "Game\Sound\GAME_SE.csb" (short tones),
// and the common battle sheet "Battle\System\BTL_CMN.csb" (synthesised hits, guards, swings,
// thuds and the round, judge and gauge calls) with its archive "Battle\System\BTL_CMN.cpk",
// which holds the sheet's streamed tone.
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr uint32_t kGameSeCues = 8;  // cue IDs 0 to 7
// Cue IDs of the common battle sheet, as the battle code asks for them.
constexpr uint32_t kBattleHitCue = 0;
constexpr uint32_t kBattleGuardCue = 1;
constexpr uint32_t kBattleCommonStreamCue = 2;
constexpr uint32_t kBattleStrikeCue = 10;     // + strength 0 light, 1 heavy, 2 strongest
constexpr uint32_t kBattleKnockoutCue = 60;   // the strike cue + 50 when the blow knocks out
constexpr uint32_t kBattleThrowBreakCue = 115;
constexpr uint32_t kBattleClashCue = 116;
constexpr uint32_t kBattleGroundCue = 126;    // a thrown object or a body landing
constexpr uint32_t kBattleArmourCue = 127;
constexpr uint32_t kBattleSwingCue = 138;     // + strength: the swing as a move starts
constexpr const char* kBattleCommonStreamName = "BTL_CMN_STREAM";

Bytes MakeGameSeSheet();
// The common battle sheet: the fight sounds and the calls (BattleCallContent.h), the calls spoken
// when `speech` is set and a speech synthesiser is there.
Bytes MakeBattleCommonSheet(bool speech = true);
// The mono waveform (48 kHz) of the common battle sheet's in-sheet cue `id`; empty for an ID the
// sheet does not hold in itself.
std::vector<float> MakeBattleCommonSound(uint32_t id);
Bytes MakeBattleCommonArchive();

void BuildSoundContent(DataTree& tree);

}  // namespace datagen
