#pragma once
// The game names files as Windows does: "\" separators, any letter case, relative to the
// executable's folder, and a few drive paths. MapGamePath turns such a name into a host path:
// "\" becomes "/", each name is found without regard to case, relative paths resolve under the
// data root, "d:\" resolves under the backup folder and the system font path names the font file
// that stands in for it. Host paths that begin with "/" pass unchanged.
#include <string>

namespace platform {

struct PathSettings {
  std::string dataRoot;    // empty: the executable's folder
  std::string backupRoot;  // empty: the backup_dir setting, else "backup" in the data root
  std::string contentRoot;  // empty: "content" in the data root (the service's downloads)
  std::string systemFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
};

PathSettings& Paths();

// The host path for a game path, or an empty string when the drive has no mapping. A name found
// in no letter case is kept as given, so a new file is created under the name the game uses.
std::string MapGamePath(const char* gamePath);

// The host folder of "d:\", the cabinet's backup folder.
std::string BackupRoot();
// The folder where the network service leaves downloaded content files.
std::string ContentRoot();
// True when the host path names an existing file inside the folder once every link and ".."
// is resolved.
bool ResolvesInside(const char* hostPath, const std::string& folder);

}  // namespace platform
