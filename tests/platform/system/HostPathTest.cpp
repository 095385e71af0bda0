/*
 * Checks how game paths in Windows form map onto host files. SetUp builds a per-process tree under
 * the temporary folder and points Paths() at it, saving the earlier settings for TearDown to
 * restore. Names under the data root match existing entries whatever their case, drive d: goes to
 * the backup root or the backup_dir setting, and the HostFile calls open, read and write through
 * the same mapping.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/system/HostFile.h"
#include "platform/system/HostPath.h"
#include "platform/system/LaunchSettings.h"

using platform::MapGamePath;
using platform::Paths;

namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps parallel runs apart; removing first clears anything left by
    // an earlier run with the same id.
    root_ = std::filesystem::temp_directory_path() / ("vorlax-path-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    // Existing names are mixed case so that lookups must find them whatever the case asked for and
    // return their stored spelling.
    std::filesystem::create_directories(root_ / "Battle" / "Hud" / "CMN");
    std::filesystem::create_directories(root_ / "saves");
    std::ofstream(root_ / "Battle" / "Hud" / "CMN" / "cockpit.ems.emz") << "layout";
    // The whole settings struct is copied, so TearDown puts back every field changed here.
    saved_ = Paths();
    Paths().dataRoot = root_.string();
    Paths().backupRoot = (root_ / "saves").string();
    Paths().systemFont = "/fonts/gothic.ttf";
  }
  void TearDown() override {
    Paths() = saved_;
    std::filesystem::remove_all(root_);
  }
  std::string Host(const std::string& relative) const { return (root_ / relative).string(); }

  std::filesystem::path root_;
  platform::PathSettings saved_;
};

}  // namespace

TEST_F(HostPathTest, MapsWindowsNamesUnderTheDataRoot) {
  struct Case {
    const char* game;
    std::string host;
  };
  // A request is matched part by part against existing names whatever its case, with ".\\",
  // doubled separators and either slash accepted; a part with no match keeps the case given. The
  // c: font name maps to systemFont, other c: names and other drives map to empty, and an absolute
  // host path passes through.
  const Case cases[] = {
      {"Battle\\Hud\\CMN\\cockpit.ems.emz", Host("Battle/Hud/CMN/cockpit.ems.emz")},
      {"BATTLE\\hud\\cmn\\COCKPIT.EMS.EMZ", Host("Battle/Hud/CMN/cockpit.ems.emz")},
      {".\\battle\\\\Hud/cmn\\Cockpit.ems.emz", Host("Battle/Hud/CMN/cockpit.ems.emz")},
      {"battle\\New.bin", Host("Battle/New.bin")},  // a new name keeps its case
      {"d:\\Ranking.dat", Host("saves/Ranking.dat")},
      {"D:/sub\\x.bin", Host("saves/sub/x.bin")},
      {"c:\\Windows\\Fonts\\MSGOTHIC.TTC", "/fonts/gothic.ttf"},
      {"c:\\windows\\system32\\other.dll", ""},
      {"e:\\anything", ""},
      {"/absolute/host/path", "/absolute/host/path"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapGamePath(c.game), c.host) << c.game;
}

// Two cabinets on one machine keep their own backups: the backup_dir setting moves "d:\".
TEST_F(HostPathTest, BackupDirSettingMovesTheBackupDrive) {
  // With backupRoot empty, d: follows Settings().backupDir, and with that empty too it falls back
  // to a "backup" folder under the data root.
  Paths().backupRoot.clear();
  const std::string savedDir = platform::Settings().backupDir;
  platform::Settings().backupDir = Host("cabinet-2");
  EXPECT_EQ(MapGamePath("d:\\Ranking.dat"), Host("cabinet-2/Ranking.dat"));
  platform::Settings().backupDir.clear();
  EXPECT_EQ(MapGamePath("d:\\Ranking.dat"), Host("backup/Ranking.dat"));
  // Settings() is shared by all tests, so the earlier value is put back.
  platform::Settings().backupDir = savedDir;
}

TEST_F(HostPathTest, ReadsAndWritesAtPositions) {
  const int file = platform::OpenHostFile("d:\\data.bin", platform::FileAccess::kWrite);
  ASSERT_NE(file, platform::kInvalidFile);
  // Writing at offset 6 before offset 0 leaves "hello world", 11 bytes; the reader below opens it
  // through an upper-case name.
  EXPECT_EQ(platform::WriteHostFileAt(file, "world", 5, 6), 5);
  EXPECT_EQ(platform::WriteHostFileAt(file, "hello ", 6, 0), 6);
  platform::CloseHostFile(file);

  const int reader = platform::OpenHostFile("D:\\DATA.BIN", platform::FileAccess::kRead);
  ASSERT_NE(reader, platform::kInvalidFile);
  EXPECT_EQ(platform::HostFileSize(reader), 11);
  char text[16] = {};
  EXPECT_EQ(platform::ReadHostFileAt(reader, text, 5, 6), 5);
  EXPECT_STREQ(text, "world");
  // A 16-byte read from offset 8 gets only "rld", 3 bytes, since the file ends at 11.
  EXPECT_EQ(platform::ReadHostFileAt(reader, text, 16, 8), 3);  // short at the end
  platform::CloseHostFile(reader);

  EXPECT_EQ(platform::OpenHostFile("missing.bin", platform::FileAccess::kRead),
            platform::kInvalidFile);
  // "battle" names a folder, which OpenHostFile refuses as it does a missing file.
  EXPECT_EQ(platform::OpenHostFile("battle", platform::FileAccess::kRead), platform::kInvalidFile);
}
