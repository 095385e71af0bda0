#pragma once
// The per-user directory that holds the files through which processes of the game find each
// other (the single-instance lock and the window sockets).
#include <cstddef>
#include <string>

namespace platform {

// The directory (created with its parents when missing, private to the user); empty when none
// can be made, with the reason in *why when it is not null. LaunchSettings::runDir overrides the
// default, so that cabinets on one machine and tests run apart from each other.
std::string RunDirectory(std::string* why = nullptr);
// Where the run directory is, whether it exists or not.
std::string RunDirectoryPath();
// The name of the file in the run directory for an object name and suffix: the name's
// characters outside [A-Za-z0-9-] are written as "_" and four hex digits, so two names never
// share a file. Empty for an empty name.
std::string RunFileName(const char16_t* name, const char* suffix);
// That file's path in the run directory (made when missing). Empty on failure.
std::string RunFilePath(const char16_t* name, const char* suffix);

// The most bytes a socket's path holds (a Unix socket address's room less its ending zero).
size_t MaxSocketPathBytes();
// The longest run directory path in which a socket file of that name fits; 0 when none does.
size_t LongestRunDirectoryFor(const std::string& socketFileName);

}  // namespace platform
