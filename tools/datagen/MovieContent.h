#pragma once
// The movies of the attract loop and the endings: the opening title sequence in its two cuts
// ("Game\Movie\vx4op.wmv" and "vx4op_F02.wmv") and one short ending movie per roster character
// ("Game\Ending\Movie\F00.wmv".."F18.wmv"), drawn by the generator with their own music. Small
// frames and a few seconds each, so every build makes them quickly.
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

void BuildMovieContent(DataTree& tree);

// The pieces, for tests: the opening in cut 0 or 1, and the ending movie of a roster index.
Bytes MakeOpeningMovie(int32_t cut);
Bytes MakeEndingMovie(int32_t character);

}  // namespace datagen
