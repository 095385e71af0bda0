#pragma once
// The cabinet's own pictures and sounds: the 16 x 16-cell glyph grid of the system text, the
// network icon cells, the coin and credit sounds (with the notice and error sounds), shipped
// beside the executable under "resources\"; and the coin status plate of the overlay.
#include <cstdint>

#include "tools/datagen/ByteWriter.h"
#include "tools/datagen/DataTree.h"

namespace datagen {

void BuildArcadeContent(DataTree& tree);

// The printable ASCII characters of the glyph grid: the system face at this pixel size, in one-bit
// pixels (each either opaque white or clear), every character whole inside its cell.
constexpr int kGlyphPixelSize = 16;
constexpr int kFirstPrintable = 0x20;
constexpr int kLastPrintable = 0x7E;

// The pieces, for tests: a 256 x 256 DDS of white glyphs (alpha = ink), a 256 x 128 DDS of
// icon cells, and a mono 16-bit PCM wave of tones (frequency, milliseconds) one after another.
Bytes MakeGlyphGrid();
Bytes MakeNetworkIcons();
struct Tone {
  float frequency;
  int milliseconds;
};
Bytes MakeToneWave(const Tone* tones, int count);

}  // namespace datagen
