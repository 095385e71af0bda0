#pragma once
// The sample data tree that the build writes next to the executable. Each content area is one
// function that writes its files; to add content, write a function in its own file, declare it
// here and add it to the area table in SampleTree.cpp.
#include <string>

#include "tools/datagen/DataTree.h"

namespace datagen {

struct ContentArea {
  const char* name;
  void (*build)(DataTree& tree);
};

// Every area in build order.
const ContentArea* ContentAreas(size_t* count);

// Writes the whole tree under root; false when any file could not be written.
bool BuildSampleTree(const std::string& root);

// Content areas.
void BuildFolders(DataTree& tree);  // the top folders "Shader", "Game", "Battle"

}  // namespace datagen
