#pragma once
// The pages and jingles that close a game: the thanks pages "Game\Thanks\thanks_1280x720.emb" and
// "thanks_640x480.emb" (the count caption in Japanese and in English, a strip of the ten digits,
// the page) and the jingle sheet "Game\Sound\BGM_END.csb" (cues 0-4 ending themes by music
// group, 5 and 6 the thanks jingles, 7 the game-over jingle). The game-over picture comes with
// the result screens' content.
#include <string>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

constexpr int kEndSheetCues = 8;
// wide: 1280 x 720, else 640 x 480.
Bytes MakeThanksPack(bool wide);
Bytes MakeEndSheet();

void BuildGameEndContent(DataTree& tree);

}  // namespace datagen
