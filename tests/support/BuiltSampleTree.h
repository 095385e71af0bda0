#pragma once
// The sample data tree that the build writes beside the game program (the sample-data target),
// for tests that play on the sample content rather than test how it is made: a tree of their
// own would take minutes to build under the sanitizers. A build that does not write one (./test's
// ThreadSanitizer build) is given another build's tree in VORLAX_SAMPLE_TREE.
#include <cstdlib>
#include <string>

#include "platform/system/ExecutableDirectory.h"

inline std::string BuiltSampleTree() {
  const char* other = std::getenv("VORLAX_SAMPLE_TREE");
  if (other != nullptr && other[0] != '\0') return other;
  return platform::ExecutableDirectory() + "/game";
}
