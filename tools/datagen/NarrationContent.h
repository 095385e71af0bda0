#pragma once
// The common narration banks "Battle\Narration\BTL_NAR_J.csb" and "BTL_NAR_E.csb" (one per
// region) with their stream archives ".cpk": the commentator's lines the battle's narration asks
// for by line and variant, spoken by the speech synthesiser (Speech.h) at 24 kHz mono. Cue IDs
// follow the narration's line table (line n's variants from its first cue); every cue name
// starts with the line's delay in frames. The winner lines ("<name> wins!") are streamed from the
// archive, the rest held in the sheet. Without a synthesiser no bank is written: a battle then
// runs without narration, as it does when the operator turns narration off.
#include <cstdint>
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr uint32_t kNarrationCues = 127;  // IDs 0..126
constexpr uint32_t kNarrationWinnerCue = 100;  // line 20: + the winner's character id (0..26)

// The name of roster character `character` as the narrators say it.
std::string SpokenCharacterName(int32_t character);

// The words of narration cue `id`; empty for an ID beyond the table.
std::string NarrationText(uint32_t id);
// The delay in frames its line waits before it is offered.
int32_t NarrationDelay(uint32_t id);

// Bank 0 is the first region's ("J"), 1 the other regions' ("E"); each its own commentator.
// Empty when no synthesiser is there.
Bytes MakeNarrationSheet(int32_t bank);
Bytes MakeNarrationArchive(int32_t bank);

void BuildNarrationContent(DataTree& tree);

}  // namespace datagen
