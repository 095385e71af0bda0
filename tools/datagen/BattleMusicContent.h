#pragma once
// The battle music banks "Battle\System\BGM_*.csb": four short looping tunes of two bars built by
// the generator's own synthesiser (a bass line, kick, snare and hats, and a lead), shared among
// the music files. Each sheet holds three cues, the layers of layered music: 0 bass and drums,
// 1 with the lead, 2 with a busier beat and the lead an octave up.
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr uint32_t kBattleMusicTunes = 4;
constexpr uint32_t kBattleMusicLayers = 3;

Bytes MakeBattleMusicSheet(uint32_t tune);
void BuildBattleMusicContent(DataTree& tree);

}  // namespace datagen
