#pragma once
// The sample data tree that the build writes beside the game program (the sample-data target),
// for tests that play on the sample content rather than test how it is made: a tree of their
// own would take minutes to build under the sanitizers.
#include <string>

#include "platform/system/ExecutableDirectory.h"

inline std::string BuiltSampleTree() { return platform::ExecutableDirectory() + "/game"; }
