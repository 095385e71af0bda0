#pragma once
// The menus' sample content under "Game\Menu\" and "Game\Sound\": the character select screen
// (background, title, the grid of faces, cursors, side marks, countdown, challenger banner), the
// card dialog and caption strip, the user plate, each character's portrait with its name and
// the portrait animations, the mode select and event panels, and the menu sounds and music.
// Every layout is designed on a 1280 x 720 screen; per-side widget parts have one child element
// per side (1P left, 2P right).
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {

// name: "cselect", "card", "user", "chara", "chara_rev", "mselect" (English atlas), "mselect_jpn"
// (Japanese atlas, same layout), "event".
LayoutPackage BuildMenuPackage(const std::string& name);
// Character k's portrait (320 x 400) and a name plate (320 x 56), as the menus show them.
Image MenuPortrait(int k);
Image MenuNamePlate(const std::string& name);
// The mode select's line of description of mode `kind` (0-3) as its atlas holds it: the text in
// its 900 x 44 box.
Image MenuModeDescription(bool japanese, int kind);
// The portrait texture pack of character k (0..26), or of the extra portrait (k = -1).
Bytes BuildPortraitPack(int k);

Bytes MakeMenuEffectSheet();
Bytes MakeModeMusicSheet();
Bytes MakeSelectMusicSheet();

// Content area: every menu file of both language folders and the menu cue sheets.
void BuildMenuContent(DataTree& tree);

}  // namespace datagen
