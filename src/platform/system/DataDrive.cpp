/*
 * Implements the data drive over the host file system. Game paths are mapped to host paths, and
 * the backup folder is made on demand. Writes append at the current file size. A replacement is a
 * rename followed by an fsync of the target folder, and a search matches names with fnmatch. Each
 * failing call stores errno for LastError. Drive returns the host drive unless SetDataDrive
 * installed another.
 */
#include "platform/system/DataDrive.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/system/HostFile.h"
#include "platform/system/HostFolder.h"
#include "platform/system/HostPath.h"

namespace platform {
namespace {

// The folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  // Examples: "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The backup folder is made on first use, with its parents.
void EnsureFolder(const std::string& folder) { MakeFolderWithParents(folder, 0755, nullptr); }

bool SyncFolder(const std::string& folder) {
  // The folder is opened only to fsync it, which makes a rename inside it durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced;
}

// The game path of the pattern's folder and its last name ("d:\x_??.y" → "d:\", "x_??.y").
void SplitPattern(const char* pattern, std::string* folder, std::string* name) {
  const std::string text(pattern);
  // Cuts after the last backslash, slash or colon: "d:x.y" gives "d:" and "x.y", and a pattern
  // with none of them gives an empty folder.
  const size_t cut = text.find_last_of("\\/:");
  *folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
  *name = cut == std::string::npos ? text : text.substr(cut + 1);
}

class HostDataDrive : public DataDrive {
 public:
  bool FreeBytes(const char* folder, uint64_t* bytes) override {
    const std::string path = MapGamePath(folder);
    if (path.empty() || bytes == nullptr) return false;
    // The folder is made first so that the query also works before the first backup exists.
    EnsureFolder(path);
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) return Failed();
    *bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
  }

  int Create(const char* path) override {
    const std::string host = MapGamePath(path);
    if (host.empty()) return kNoDriveFile;
    // Parent folders are made before the file is opened, so the first file of a new backup folder
    // can be created.
    EnsureFolder(FolderOf(host));
    return Opened(OpenHostFile(path, FileAccess::kWrite));
  }

  int64_t Write(int file, const void* data, uint32_t size) override {
    // Appends by writing at the current size: a 100-byte file gets the next bytes at offset 100.
    const int64_t at = HostFileSize(file);
    const int64_t written =
        at < 0 ? -1 : WriteHostFileAt(file, data, size, static_cast<uint64_t>(at));
    if (written < 0) {
      Failed();
      return -1;
    }
    // A short write sets no error number: the medium is full.
    if (written < static_cast<int64_t>(size)) error_ = ENOSPC;
    return written;
  }

  // Failed stores errno and returns false, so any fsync error gives false.
  bool Flush(int file) override { return ::fsync(file) == 0 || Failed(); }
  void Close(int file) override { CloseHostFile(file); }

  bool Replace(const char* from, const char* to) override {
    const std::string source = MapGamePath(from);
    const std::string target = MapGamePath(to);
    if (source.empty() || target.empty()) return false;
    if (std::rename(source.c_str(), target.c_str()) != 0) return Failed();
    // When the rename succeeds but the folder sync fails, the call still fails, with the sync's
    // errno.
    return SyncFolder(FolderOf(target)) || Failed();
  }

  bool Remove(const char* path) override {
    const std::string host = MapGamePath(path);
    // A path that cannot be mapped fails without changing error_.
    return !host.empty() && (::unlink(host.c_str()) == 0 || Failed());
  }

  int OpenRead(const char* path) override { return Opened(OpenHostFile(path, FileAccess::kRead)); }

  int64_t Size(int file) override { return HostFileSize(file); }

  int64_t Read(int file, void* buffer, uint32_t size, uint64_t offset) override {
    const int64_t read = ReadHostFileAt(file, buffer, size, offset);
    if (read < 0) Failed();
    return read;
  }

  bool Search(const char* pattern, Visitor visit, void* context) override {
    std::string folderPath, name;
    SplitPattern(pattern, &folderPath, &name);
    const std::string folder = MapGamePath(folderPath.c_str());
    if (folder.empty()) return false;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return Failed();
    while (const dirent* entry = ::readdir(dir)) {
      // FNM_PERIOD keeps a wildcard from matching a leading dot, and FNM_CASEFOLD ignores case.
      if (::fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
      struct stat info;
      const std::string full = folder + "/" + entry->d_name;
      // Entries that stat cannot read, or that are not regular files, are skipped.
      if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      // When visit returns false the search stops, and it still counts as a success.
      if (!visit(context, entry->d_name)) break;
    }
    ::closedir(dir);
    return true;
  }

  int LastError() const override { return error_; }

 private:
  // Notes the error number of the call that just failed; always false.
  bool Failed() {
    // errno is read at once, before any other call can overwrite it.
    error_ = errno;
    return false;
  }
  int Opened(int file) {
    // A failed open leaves its errno for LastError.
    if (file == kNoDriveFile) Failed();
    return file;
  }

  int error_ = 0;
};

HostDataDrive g_hostDrive;
DataDrive* g_drive = &g_hostDrive;

}  // namespace

DataDrive& Drive() { return *g_drive; }

void SetDataDrive(DataDrive* drive) { g_drive = drive != nullptr ? drive : &g_hostDrive; }

}  // namespace platform
