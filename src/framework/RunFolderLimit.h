#pragma once
// The run folder holds the sockets through which the game's processes find each other: the
// game's window socket (a second instance asks the first to come to the front through it) and
// the network service's pipe. A socket's path has a fixed room, so a run folder whose path
// leaves too little of it would start a game without its window socket or a service without
// its pipe; the game and vxnesys both refuse such a folder at start-up, by this one limit.
#include <cstddef>
#include <string>

// The game window's class name, which also names its window socket and its instance lock.
constexpr char16_t kGameWindowClass[] = u"Vorlax 4";

// The longest run folder path, in bytes, in which every socket put there fits.
size_t LongestRunFolder();
// True when the folder's path is no longer than that; else false, with a reason that names
// its length, the limit and the socket that sets it in *why.
bool RunFolderFits(const std::string& folder, std::string* why);
