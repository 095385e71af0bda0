#pragma once
// Writers of the compressed forms: the "#EMZ" container and gzip with optional header fields,
// made with zlib directly so that tests of the game's codec do not check it against itself.
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

Bytes DeflateRaw(const Bytes& data, int level = 9);

// "#EMZ": magic, CRC-32, uncompressed size, data offset 16, raw deflate stream.
Bytes WriteEmz(const Bytes& data, int level = 9);

struct GzipFields {
  std::string name;     // FNAME when not empty
  std::string comment;  // FCOMMENT when not empty
  Bytes extra;          // FEXTRA when not empty
  bool headerCrc = false;
};
Bytes WriteGzip(const Bytes& data, const GzipFields& fields = GzipFields());

}  // namespace datagen
