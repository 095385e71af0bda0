#pragma once
// The character narration banks "Battle\Narration\NAR_Fnn.csb" with their stream archives, one
// per roster code 00..26: a caster who backs the one person playing, used instead of the common
// commentators when that player's character has a special entrance. Every line exists twice:
// IDs 1..17 speak of the player's own character by name ("Akane! First strike!"), IDs 31..47 of
// the opponent ("They strike first!"); line n plays ID n + 1 (+ 30 for the opponent).
// Every cue name starts with its line's delay in frames. The named lines stream from the
// character's archive, the opponent's lines and the name call sit in the sheet. The game looks
// for the archive of roster code 21 under the name "NAR_Q21.cpk".
//
// The synthesiser speaks each name and each phrase once per run; a named line is the name and its
// phrase put together, so the 27 banks cost little more than one. English only, as the common
// banks. Without a synthesiser no bank is written (the battle then narrates nothing).
#include <cstdint>
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr int32_t kCharacterNarrationBanks = 27;      // roster codes 0..26
constexpr uint32_t kCharacterNarrationCues = 48;      // IDs 0..47
constexpr uint32_t kCharacterNarrationLines = 17;     // lines 0..16
constexpr uint32_t kCharacterNarrationOpponent = 30;  // added to a line's ID for the opponent

// "Battle\Narration\NAR_F05.csb" and its archive ("NAR_Q21.cpk" for code 21).
std::string CharacterNarrationSheetPath(int32_t character);
std::string CharacterNarrationArchivePath(int32_t character);

// The words of cue `id` in the bank of `character`: the name call for the IDs no line asks for,
// empty beyond the sheet.
std::string CharacterNarrationText(int32_t character, uint32_t id);
// The delay in frames the line of cue `id` waits before it is offered.
int32_t CharacterNarrationDelay(uint32_t id);
// True for the cues whose waveform is streamed from the archive.
bool CharacterNarrationStreamed(uint32_t id);

// Empty when no synthesiser is there or the character is outside the roster codes.
Bytes MakeCharacterNarrationSheet(int32_t character);
Bytes MakeCharacterNarrationArchive(int32_t character);

void BuildCharacterNarrationContent(DataTree& tree);

}  // namespace datagen
