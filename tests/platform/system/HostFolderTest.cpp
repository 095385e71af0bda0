// Folders given on a command line are made as `mkdir -p` makes them, and a part that is in the
// way or cannot be made is named.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/HostFolder.h"
#include "support/ScratchDirectory.h"

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

}  // namespace

TEST(HostFolder, MissingParentsAreMadeAndTheFolderGetsItsMode) {
  ScratchDirectory scratch;
  const mode_t mask = umask(022);
  std::string why = "untouched";
  const std::string run = scratch.File("cab-b/deep/run");
  EXPECT_TRUE(platform::MakeFolderWithParents(run, 0700, &why)) << why;
  EXPECT_EQ(ModeOf(run), 0700u);
  EXPECT_EQ(ModeOf(scratch.File("cab-b")), 0755u);
  EXPECT_EQ(ModeOf(scratch.File("cab-b/deep")), 0755u);
  // Already there, with doubled and trailing slashes: nothing to do.
  EXPECT_TRUE(platform::MakeFolderWithParents(scratch.File("cab-b//deep/run/"), 0700, &why)) << why;
  umask(mask);
}

// The caller names the folder it asked for: the reason names a parent in the way, but not the
// folder itself a second time.
TEST(HostFolder, APartInTheWayIsNamed) {
  ScratchDirectory scratch;
  const std::string file = scratch.File("file");
  std::ofstream(file) << "x";
  // One byte more than a name may have (255 on Linux file systems): refused whoever runs it.
  const std::string longName = scratch.File(std::string(256, 'n'));
  struct Case {
    std::string path;
    std::string why;
  };
  const Case cases[] = {
      {file + "/run", file + " is not a folder"},
      {file, "it is there and is not a folder"},
      {file + "/", "it is there and is not a folder"},
      {file + "/a/b", file + " is not a folder"},
      {longName, "File name too long"},
      {longName + "/run", longName + ": File name too long"},
      {"", "no folder was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    EXPECT_FALSE(platform::MakeFolderWithParents(c.path, 0755, &why));
    EXPECT_EQ(why, c.why);
  }
  EXPECT_FALSE(std::filesystem::exists(file + "/run"));
}
