#pragma once
// Seeds for the fuzz targets: one folder per target under the seed root, named after the
// target's source file (fuzz/<name>.cpp takes <root>/<name>/), which ./test hands to the target
// as a read-only corpus. Seeds are the files of the sample tree our writers made, matched by
// their name's ending, and inputs made here with the same writers for formats and messages the
// tree does not hold (yet). A target whose input puts control bytes before the data gets them
// in front of every seed.
//
// A new target gets seeds by a line in one of the two tables of FuzzSeeds.cpp.
#include <string>

#include "tools/datagen/DataTree.h"

namespace datagen {

// Writes the seeds of every target; false when the tree cannot be read or a seed not written.
bool WriteFuzzSeeds(const std::string& treeRoot, const std::string& seedRoot);

}  // namespace datagen
