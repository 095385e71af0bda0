#pragma once
// Where the executable lives: every relative data path of the game starts there.
#include <string>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();
// Its directory (without a trailing slash); empty when unknown.
std::string ExecutableDirectory();
// Returns false when the directory cannot be entered.
bool SetCurrentDirectory(const std::string& directory);

}  // namespace platform
