#pragma once
// The source tree the build folder was made from: tests find the fixtures kept in the repository
// (pictures, panel scripts) from it, wherever the build folder lies. The build writes its path
// into a source of the build folder (cmake/Tests.cmake).
#include <filesystem>

std::filesystem::path SourceTreeRoot();

// A file of the source tree, `relative` to its root ("tests/framework/runs/scripts/x.txt").
inline std::filesystem::path SourceTreeFile(const char* relative) { return SourceTreeRoot() / relative; }
