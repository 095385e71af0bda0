#pragma once
// The sample sound data: the common sound-effect sheet "Game\Sound\GAME_SE.csb" (short tones),
// and the common battle sheet "Battle\System\BTL_CMN.csb" with its archive
// "Battle\System\BTL_CMN.cpk", which holds the sheet's streamed tone.
#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr uint32_t kGameSeCues = 8;  // cue IDs 0 to 7
constexpr uint32_t kBattleCommonStreamCue = 2;
constexpr const char* kBattleCommonStreamName = "BTL_CMN_STREAM";

Bytes MakeGameSeSheet();
Bytes MakeBattleCommonSheet();
Bytes MakeBattleCommonArchive();

void BuildSoundContent(DataTree& tree);

}  // namespace datagen
