#pragma once
// The ranking pages' sample content: the sprite package "Game\Ranking\CMN\ranking.emz" (package
// "ranking") with every caption, row and player-tag element of the local and network ranking
// boards in the 1280 x 720 layout and their "640" variants for 640 x 480, and the ranking cue
// sheet "Game\Sound\BGM_RNK.csb" (music, nine announcer calls, the page jingle).
//
// Artwork conventions the boards rely on: digit sprites show digit d as frame d and nothing as
// frame 10; rank sprites show ranks 1 to 9 as one picture (frames 0 to 8 on both rank nodes),
// ranks 10 to 99 as digits (units frames 9 to 18, tens frames 9 to 17) and "--" as frame 20;
// character pictures and names are frames by the boards' character tables; rows are laid out
// for the row at the top of the list, which the boards move by whole row pitches (100, or 60 in
// the 640 x 480 layout). Each header strip holds one text per column, standing over its column;
// the band at the top of the page ("terop") carries a band along the bottom, over the strip where
// the arcade system writes the credit lines, under which the lowest row leaves the screen.
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

// The "#EMB" container of the package: "ranking.tex.emb" and "ranking.ems".
Bytes MakeRankingPackage();
// The column headers of a header strip (its 1280 x 720 name, as "tag_MTRrnk"), left to right, as
// the 1280 x 720 layout or the 640 x 480 one writes them; none for another name.
std::vector<std::string> RankingColumnLabels(const std::string& strip, bool narrow);
// The fighter a character picture frame or a character name frame of the package shows (-1 for
// a frame outside the strip).
int RankingPictureCharacter(int frame);
int RankingNameCharacter(int frame);
// Cue 0 the ranking music, cues 1 to 9 the announcer calls, cue 10 a spare sting, cue 11 the
// page jingle.
Bytes MakeRankingMusicSheet();

// Content area: the package and the cue sheet.
void BuildRankingContent(DataTree& tree);

}  // namespace datagen
