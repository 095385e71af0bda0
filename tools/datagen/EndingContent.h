#pragma once
// The ending's own files besides its movies: per character and language a subtitle file
// ("Game\Ending\Subtitle\JPN|ENG\Fnn.emz": caption pictures and the timing script), and the two
// closing pictures for each screen size ("Game\Ending\Hud\ending_1280x720.emb" and
// "ending_640x480.emb", textures 1 and 2).
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

void BuildEndingContent(DataTree& tree);

// The pieces, for tests: the uncompressed subtitle container of a character (language 0
// Japanese, 1 English), and a closing-picture pack (standard: the 640 x 480 set).
Bytes MakeEndingSubtitles(int32_t character, int32_t language);
Bytes MakeEndingPictures(bool standard);
// The script of a subtitle container: UTF-16LE with a byte order mark, one line per caption.
Bytes SubtitleScript(const char* lines);

}  // namespace datagen
