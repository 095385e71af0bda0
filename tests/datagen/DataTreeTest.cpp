#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tools/datagen/DataTree.h"

using datagen::Bytes;

namespace {

class DataTreeTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove_all(root_); }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Sets the file's time well into the past, so that a rewrite shows as a newer time.
  std::filesystem::file_time_type Age(const std::string& hostPath) {
    const auto old = std::filesystem::last_write_time(hostPath) - std::chrono::hours(1);
    std::filesystem::last_write_time(hostPath, old);
    return old;
  }

  const std::filesystem::path root_ =
      std::filesystem::temp_directory_path() / ("vxdata-datatree-" + std::to_string(::getpid()));
};

}  // namespace

// A second build of the tree leaves files whose bytes did not change untouched, so nothing that
// depends on them is remade, and rewrites those that changed.
TEST_F(DataTreeTest, RewritesOnlyFilesWhoseBytesChanged) {
  datagen::DataTree first(root_.string());
  ASSERT_TRUE(first.Write("Game\\same.bin", Bytes{1, 2, 3}));
  ASSERT_TRUE(first.Write("Game\\changed.bin", Bytes{1, 2, 3}));
  const std::string same = first.HostPath("Game\\same.bin");
  const std::string changed = first.HostPath("Game\\changed.bin");
  const auto sameTime = Age(same);
  const auto changedTime = Age(changed);

  datagen::DataTree second(root_.string());
  ASSERT_TRUE(second.Write("Game\\same.bin", Bytes{1, 2, 3}));
  ASSERT_TRUE(second.Write("Game\\changed.bin", Bytes{1, 2, 3, 4}));
  EXPECT_EQ(second.Written(), 2);
  EXPECT_EQ(second.Unchanged(), 1);
  EXPECT_EQ(std::filesystem::last_write_time(same), sameTime);
  EXPECT_GT(std::filesystem::last_write_time(changed), changedTime);
  Bytes read;
  ASSERT_TRUE(datagen::ReadHostFile(changed, &read));
  EXPECT_EQ(read, (Bytes{1, 2, 3, 4}));
}

// A file cut short (an interrupted earlier build) is not mistaken for the same content.
TEST_F(DataTreeTest, RewritesAFileThatHoldsOnlyAPrefix) {
  datagen::DataTree first(root_.string());
  ASSERT_TRUE(first.Write("a.bin", Bytes{9, 8}));
  datagen::DataTree second(root_.string());
  ASSERT_TRUE(second.Write("a.bin", Bytes{9, 8, 7}));
  EXPECT_EQ(second.Unchanged(), 0);
  Bytes read;
  ASSERT_TRUE(datagen::ReadHostFile(second.HostPath("a.bin"), &read));
  EXPECT_EQ(read, (Bytes{9, 8, 7}));
}

// A folder, or a path that is not there, is no file to read: a failed read, not an exception
// (the folder opens as a stream and fails only when read).
TEST_F(DataTreeTest, ReadingAFolderOrAMissingFileFails) {
  std::filesystem::create_directories(root_ / "folder");
  for (const std::filesystem::path& path : {root_ / "folder", root_ / "missing.bin"}) {
    Bytes read{1};
    EXPECT_FALSE(datagen::ReadHostFile(path.string(), &read)) << path;
    EXPECT_TRUE(read.empty()) << path;
  }
}
