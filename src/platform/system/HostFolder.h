#pragma once
// Folders the launcher and the tools are given on their command lines: made with every missing
// parent, as `mkdir -p` makes them, and a relative path taken from a base folder.
#include <string>

namespace platform {

// Makes the folder and every missing parent; the folder itself gets `mode` and the parents 0755
// (both less the umask). True when the folder is there afterwards (made now or before). False
// when some part of the path cannot be made or is not a folder; *why (when not null) then says
// why, naming the part when it is a parent ("/tmp/cab-b is not a folder", "/root/x: Permission
// denied") and not the folder itself, which its caller names ("Permission denied", "it is there
// and is not a folder").
bool MakeFolderWithParents(const std::string& path, unsigned mode, std::string* why);

// The path as it is when absolute or empty, else `base` + "/" + path.
std::string PathFrom(const std::string& base, const std::string& path);
// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();

}  // namespace platform
