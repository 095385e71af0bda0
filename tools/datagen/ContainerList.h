#pragma once
// Text listing of a data file for people checking the sample data: compressed forms are undone,
// "#EMB" containers are listed entry by entry with name, size and magic word, nested ones
// indented under their entry.
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

std::string ListContainer(const Bytes& data);

// The first four bytes as text when printable, else as hex; "-" for shorter data.
std::string MagicWord(const uint8_t* data, size_t size);

}  // namespace datagen
