#pragma once
// Compresses data into the LAYLA form that CPK archives may hold: a 16-byte header (magic,
// coded size, bit-stream size), a back-to-front LZ bit stream for every byte after the first
// 256, and those first 256 bytes stored raw at the end.
#include "tools/datagen/ByteWriter.h"

namespace datagen {

// The compressed entry, or nothing when the data is 256 bytes or less, would not get smaller,
// or could not be decoded in place over itself (then it is better stored as it is).
Bytes LaylaCompress(const Bytes& data);

}  // namespace datagen
