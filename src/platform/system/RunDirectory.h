#pragma once
// The per-user directory that holds the files through which processes of the game find each
// other (the single-instance lock and the window sockets).
#include <string>

namespace platform {

// The directory (created with its parents when missing, private to the user); empty when none
// can be made, with the reason in *why when it is not null. LaunchSettings::runDir overrides the
// default, so that cabinets on one machine and tests run apart from each other.
std::string RunDirectory(std::string* why = nullptr);
// Where the run directory is, whether it exists or not.
std::string RunDirectoryPath();
// A path in the run directory for an object name: the name's characters outside [A-Za-z0-9-]
// are written as "_" and four hex digits, so two names never share a file. Empty on failure.
std::string RunFilePath(const char16_t* name, const char* suffix);

}  // namespace platform
