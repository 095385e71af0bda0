#pragma once
// The sample data tree under one root folder. Paths are given as the game names them, with
// backslashes ("Battle\Hud\CMN\cockpit.ems.emz"); folders are made as needed.
#include <string>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

class DataTree {
 public:
  explicit DataTree(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }
  // The host path of a game path under the root.
  std::string HostPath(const std::string& gamePath) const;

  bool MakeFolder(const std::string& gamePath);
  bool Write(const std::string& gamePath, const Bytes& data);
  // Files written so far (unchanged ones included), those that already held their bytes, and
  // writes that failed.
  int Written() const { return written_; }
  int Unchanged() const { return unchanged_; }
  int Failures() const { return failures_; }
  // A written file that its reader refused: counted with the failed writes and reported.
  void ReportUnreadable(const std::string& gamePath);

 private:
  std::string root_;
  int written_ = 0;
  int unchanged_ = 0;
  int failures_ = 0;
};

bool ReadHostFile(const std::string& path, Bytes* data);
bool WriteHostFile(const std::string& path, const Bytes& data);

}  // namespace datagen
