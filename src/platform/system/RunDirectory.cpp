/*
 * The run directory path comes from the settings, else XDG_RUNTIME_DIR, else a per-uid folder
 * under /tmp. It is created with its parents at mode 0700 and accepted only when lstat shows a
 * real directory owned by the caller. Object names are escaped into file names, and socket path
 * limits come from sockaddr_un.
 */
#include "platform/system/RunDirectory.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/system/HostFolder.h"
#include "platform/system/LaunchSettings.h"

namespace platform {
namespace {

// The directory must be ours and not a link planted by someone else in a shared /tmp.
bool IsPrivateDirectory(const std::string& path) {
  struct stat info{};
  if (lstat(path.c_str(), &info) != 0) return false;
  // lstat does not follow links, so a link that points at a directory fails S_ISDIR.
  return S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// Made with its parents, as the launcher's folders are.
bool MakePrivateDirectory(const std::string& path, std::string* why) {
  if (!MakeFolderWithParents(path, 0700, why)) return false;
  if (IsPrivateDirectory(path)) return true;
  if (why != nullptr) *why = "it is a link or a folder of another user";
  return false;
}

std::string DefaultRunDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty XDG_RUNTIME_DIR is ignored.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/vorlax4";
  return "/tmp/vorlax4-" + std::to_string(getuid());
}

}  // namespace

std::string RunDirectoryPath() {
  const std::string& configured = Settings().runDir;
  return configured.empty() ? DefaultRunDirectory() : configured;
}

std::string RunDirectory(std::string* why) {
  const std::string path = RunDirectoryPath();
  if (!MakePrivateDirectory(path, why)) return {};
  return path;
}

std::string RunFileName(const char16_t* name, const char* suffix) {
  if (name == nullptr || name[0] == 0) return {};
  std::string file;
  for (const char16_t* c = name; *c != 0; ++c) {
    const bool plain = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') ||
                       (*c >= u'0' && *c <= u'9') || *c == u'-';
    if (plain) {
      file += static_cast<char>(*c);
    } else {
      char escaped[8];
      // Each other UTF-16 unit is escaped separately, so "a b" becomes "a_0020b". An underscore is
      // escaped as well ("_005F"), so an escape can never be mistaken for plain text.
      std::snprintf(escaped, sizeof(escaped), "_%04X", static_cast<unsigned>(*c));
      file += escaped;
    }
  }
  return file + suffix;
}

std::string RunFilePath(const char16_t* name, const char* suffix) {
  const std::string file = RunFileName(name, suffix);
  if (file.empty()) return {};
  // RunDirectory runs on every call, so a directory removed in the meantime is made again.
  const std::string directory = RunDirectory();
  if (directory.empty()) return {};
  return directory + "/" + file;
}

size_t MaxSocketPathBytes() { return sizeof(sockaddr_un::sun_path) - 1; }

size_t LongestRunDirectoryFor(const std::string& socketFileName) {
  // The directory, a slash, then the name.
  const size_t name = socketFileName.size() + 1;
  // With Linux's 108-byte sun_path, the maximum is 107 bytes. A name "x.sock" takes 7 bytes with
  // its slash, leaving 100 bytes for the directory.
  return name < MaxSocketPathBytes() ? MaxSocketPathBytes() - name : 0;
}

}  // namespace platform
