/*
 * MapGamePath turns a game path into a host path. Absolute paths pass unchanged, and paths without
 * a drive go under the data root. "d:" goes under the backup root, the one system font path of
 * "c:" goes to the configured font, and other drives map to nothing. ResolveUnder walks the names,
 * keeping each one that exists and otherwise taking a directory entry that matches it in any case.
 * Each root comes from Paths() first, then the launch settings, then a folder in the data root.
 */
#include "platform/system/HostPath.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "platform/system/ExecutableDirectory.h"
#include "platform/system/LaunchSettings.h"

namespace platform {

namespace {

constexpr const char* kSystemFontPath = "windows/fonts/msgothic.ttc";

// Only ASCII letters are folded.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  // Both must end together: "Tex" against "Texture" is false.
  return i == a.size() && b[i] == 0;
}

bool Exists(const std::string& path) {
  struct stat info;
  // lstat is used, so a link counts as present even when it leads nowhere.
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case, or an empty string.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  std::string found;
  // When several entries differ only in case, the first one readdir returns wins.
  while (const dirent* entry = ::readdir(dir)) {
    if (SameIgnoringCase(name, entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Splits at "/" and "\" and drops empty and "." names.
std::vector<std::string> SplitNames(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  // The added "/" closes the last name: "data\.\Tex//a.dds" gives data, Tex and a.dds.
  for (char c : path + '/') {
    if (c != '/' && c != '\\') {
      name += c;
      continue;
    }
    if (!name.empty() && name != ".") names.push_back(name);
    name.clear();
  }
  return names;
}

std::string ResolveUnder(const std::string& root, const std::string& relative) {
  const std::vector<std::string> names = SplitNames(relative);
  // No root means the current folder.
  std::string path = root.empty() ? std::string(".") : root;
  for (size_t i = 0; i < names.size(); ++i) {
    // A name that does not exist in any case stays as given (a file about to be created).
    std::string next = path + '/' + names[i];
    // An existing name is kept without a scan, and ".." is never matched.
    if (!Exists(next) && names[i] != "..") {
      const std::string match = FindIgnoringCase(path, names[i]);
      if (!match.empty()) next = path + '/' + match;
    }
    path = next;
  }
  return path;
}

std::string DataRoot() {
  const std::string& root = Paths().dataRoot;
  return root.empty() ? ExecutableDirectory() : root;
}

}  // namespace

// Cabinets sharing one machine each need their own backup folder, or one cabinet's settings
// and bookkeeping would overwrite the other's.
std::string BackupRoot() {
  const std::string& root = Paths().backupRoot;
  if (!root.empty()) return root;
  const std::string& configured = Settings().backupDir;
  return configured.empty() ? DataRoot() + "/backup" : configured;
}

std::string ContentRoot() {
  const std::string& root = Paths().contentRoot;
  if (!root.empty()) return root;
  const std::string& configured = Settings().contentDir;
  return configured.empty() ? DataRoot() + "/content" : configured;
}

bool ResolvesInside(const char* hostPath, const std::string& folder) {
  if (hostPath == nullptr || folder.empty()) return false;
  char* file = realpath(hostPath, nullptr);
  char* root = realpath(folder.c_str(), nullptr);
  bool inside = false;
  if (file != nullptr && root != nullptr) {
    const size_t length = std::strlen(root);
    // The next character must be "/": "/a/bc" is not inside "/a/b", and a folder is not inside
    // itself.
    inside = std::strncmp(file, root, length) == 0 && file[length] == '/';
  }
  std::free(file);
  std::free(root);
  return inside;
}

PathSettings& Paths() {
  static PathSettings settings;
  return settings;
}

std::string MapGamePath(const char* gamePath) {
  if (gamePath == nullptr) return std::string();
  std::string path(gamePath);
  if (!path.empty() && path[0] == '/') return path;
  // A drive path is a letter and a colon, as in "D:\save.dat".
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  if (!drive) return ResolveUnder(DataRoot(), path);

  const char letter = Lower(path[0]);
  std::string rest;
  // The names are rejoined with "/": "d:\Save\\a.dat" gives "Save/a.dat".
  for (const std::string& name : SplitNames(path.substr(2))) rest += (rest.empty() ? "" : "/") + name;
  if (letter == 'd') return ResolveUnder(BackupRoot(), rest);
  // Matches the font path in any case and with either separator.
  if (letter == 'c' && SameIgnoringCase(rest, kSystemFontPath)) return Paths().systemFont;
  return std::string();
}

}  // namespace platform
