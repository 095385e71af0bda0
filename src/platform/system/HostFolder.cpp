#include "platform/system/HostFolder.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr unsigned kParentMode = 0755;

bool IsFolder(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One step of the walk: the part is made, or already a folder. The caller names the folder it
// asked for, so the reason names the part only when it is a parent of that folder.
bool MakeOne(const std::string& part, bool whole, unsigned mode, std::string* why) {
  if (::mkdir(part.c_str(), mode) == 0) return true;
  const int error = errno;
  if (error == EEXIST && IsFolder(part)) return true;
  if (why == nullptr) return false;
  if (error == EEXIST) {
    *why = whole ? "it is there and is not a folder" : part + " is not a folder";
  } else {
    *why = whole ? std::string(std::strerror(error)) : part + ": " + std::strerror(error);
  }
  return false;
}

}  // namespace

bool MakeFolderWithParents(const std::string& path, unsigned mode, std::string* why) {
  if (path.empty()) {
    if (why != nullptr) *why = "no folder was given";
    return false;
  }
  size_t from = path[0] == '/' ? 1 : 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    // "a//b" and a trailing "/" add no part of their own.
    if (slash > from) {
      const bool last = path.find_first_not_of('/', slash) == std::string::npos;
      if (!MakeOne(path.substr(0, slash), last, last ? mode : kParentMode, why)) return false;
    }
    from = slash + 1;
  }
  return true;
}

std::string PathFrom(const std::string& base, const std::string& path) {
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return base + "/" + path;
}

std::string CurrentFolder() {
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof(folder)) == nullptr) return {};
  return folder;
}

}  // namespace platform
