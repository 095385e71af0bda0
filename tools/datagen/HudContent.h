#pragma once
// The battle HUD's sample content under "Battle\Hud\": the layouts of every part (cockpit,
// messages, announcements, result, pause, continue, icons, characters and comments) with their
// texture atlases, drawn by code and lettered from the system font face. Layouts are designed
// on a 1280 x 720 screen with side elements anchored to their edge, so that the 960 x 720 design
// space of a 4:3 display keeps them apart.
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

// The roster code and display name of character slot c (0..26).
std::string HudRosterCode(int c);
std::string HudCharacterName(int c);

// The result screen's comment lines ("Battle\Hud\<language>\Comment\"): the line about opponent
// c (items "F00".."F18"), random line n (items "RND_01".."RND_05", n = 1..5) and special line n
// (items "SPC_00", "SPC_01"); the same line is shown after a win and after a loss.
constexpr int kHudCommentOpponents = 19;
std::string HudOpponentComment(int opponent);
std::string HudRandomComment(int number);
std::string HudSpecialComment(int number);

// One system slot's files: the layout data (uncompressed) and its texture pack.
using HudPackage = LayoutPackage;
// name: "cockpit", "message", "announce", "result", "pause", "continue", "icon", "chara" (with
// the character c), "comment".
HudPackage BuildHudPackage(const std::string& name, int character = 0);

// Content area: every file of the HUD's resource table, both language folders.
void BuildHudContent(DataTree& tree);

}  // namespace datagen
