/*
 * Finds the executable through /proc/self/exe, cuts that path at its last slash, and changes into
 * a folder.
 */
#include "platform/system/ExecutableDirectory.h"

#include <limits.h>
#include <unistd.h>

namespace platform {

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so it
  // counts as unreadable.
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof(path))) return {};
  return std::string(path, static_cast<size_t>(length));
}

std::string ExecutableDirectory() {
  const std::string path = ExecutablePath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // An executable in the root gives "/", not an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SetCurrentDirectory(const std::string& directory) {
  return !directory.empty() && chdir(directory.c_str()) == 0;
}

}  // namespace platform
