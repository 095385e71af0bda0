#pragma once
// A fresh data root folder for one test: game paths resolve under it while the test runs, and
// it is removed afterwards.
#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/system/HostPath.h"
#include "tools/datagen/DataTree.h"

class TempDataRoot {
 public:
  TempDataRoot() {
    static std::atomic<int> serial{0};
    root_ = std::filesystem::temp_directory_path() /
            ("vorlax-io-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "backup");
    saved_ = platform::Paths();
    platform::Paths().dataRoot = root_.string();
    platform::Paths().backupRoot = (root_ / "backup").string();
  }
  ~TempDataRoot() {
    platform::Paths() = saved_;
    std::filesystem::remove_all(root_);
  }

  datagen::DataTree Tree() const { return datagen::DataTree(root_.string()); }
  void Write(const std::string& gamePath, const datagen::Bytes& data) const {
    datagen::DataTree tree = Tree();
    tree.Write(gamePath, data);
  }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  platform::PathSettings saved_;
};
