#include "tools/datagen/DataTree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace datagen {

std::string DataTree::HostPath(const std::string& gamePath) const {
  std::string path = root_;
  if (!path.empty() && path.back() != '/') path += '/';
  for (char c : gamePath) path += (c == '\\') ? '/' : c;
  return path;
}

bool DataTree::MakeFolder(const std::string& gamePath) {
  std::error_code error;
  std::filesystem::create_directories(HostPath(gamePath), error);
  if (error) {
    std::fprintf(stderr, "vxdata: cannot make %s: %s\n", HostPath(gamePath).c_str(),
                 error.message().c_str());
    ++failures_;
    return false;
  }
  return true;
}

// A file that already holds these bytes is left alone: its time stays, so a rebuild of the tree
// after a code change touches only what the change altered.
bool DataTree::Write(const std::string& gamePath, const Bytes& data) {
  const std::filesystem::path path(HostPath(gamePath));
  Bytes existing;
  if (ReadHostFile(path.string(), &existing) && existing == data) {
    ++written_;
    ++unchanged_;
    return true;
  }
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error || !WriteHostFile(path.string(), data)) {
    std::fprintf(stderr, "vxdata: cannot write %s\n", path.string().c_str());
    ++failures_;
    return false;
  }
  ++written_;
  return true;
}

// A folder opens as a stream and fails only at its first read; the stream's read turns that
// failure, and any other read error, into its bad state instead of an exception.
bool ReadHostFile(const std::string& path, Bytes* data) {
  data->clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    data->insert(data->end(), chunk, chunk + in.gcount());
  }
  return !in.bad();
}

bool WriteHostFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

void DataTree::ReportUnreadable(const std::string& gamePath) {
  std::fprintf(stderr, "vxdata: the game cannot read %s\n", gamePath.c_str());
  ++failures_;
}

}  // namespace datagen
