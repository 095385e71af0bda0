#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/LaunchSettings.h"
#include "support/ScratchDirectory.h"

using platform::LaunchSettings;

namespace {

Result Apply(const std::string& text, LaunchSettings* settings, int32_t* badLine = nullptr) {
  return platform::ApplySettingsText(text.data(), text.size(), settings, badLine);
}

}  // namespace

TEST(LaunchOptions, SettingsFileLinesSetEveryKey) {
  LaunchSettings settings;
  const std::string text =
      "# launcher settings\n"
      "\n"
      "headless = yes\r\n"
      "fullscreen = on\n"
      "frames=120\n"
      "  snapshot_dir =  /tmp/shots dir  \n"
      "snapshot_every = 30\n"
      "jvs_device = /dev/ttyS1\n"
      "run_dir = /tmp/run";  // no newline at the end
  EXPECT_EQ(Apply(text, &settings), kOk);
  EXPECT_TRUE(settings.headless);
  EXPECT_FALSE(settings.pacing);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_EQ(settings.frames, 120);
  EXPECT_EQ(settings.snapshotDir, "/tmp/shots dir");
  EXPECT_EQ(settings.snapshotEvery, 30);
  EXPECT_EQ(settings.jvsDevice, "/dev/ttyS1");
  EXPECT_EQ(settings.runDir, "/tmp/run");
}

// Cabinets sharing one machine for LAN play: address, broadcast target and port.
TEST(LaunchOptions, LanSettingsPinTheCabinet) {
  LaunchSettings settings;
  const std::string text =
      "lan_address = 127.0.0.3\n"
      "lan_broadcast = 127.255.255.255\n"
      "lan_port = 30100\n";
  EXPECT_EQ(Apply(text, &settings), kOk);
  EXPECT_EQ(settings.lanAddress, "127.0.0.3");
  EXPECT_EQ(settings.lanBroadcast, "127.255.255.255");
  EXPECT_EQ(settings.lanPort, 30100);
  int32_t badLine = 0;
  EXPECT_EQ(Apply("lan_port = 70000\n", &settings, &badLine), kErrBadData);
  EXPECT_EQ(badLine, 1);
  const char* argv[] = {"vorlax4", "--lan-address", "127.0.0.4", "--lan-broadcast",
                        "127.255.255.255"};
  std::string error;
  ASSERT_EQ(platform::ApplyLaunchOptions(5, argv, &settings, &error), kOk) << error;
  EXPECT_EQ(settings.lanAddress, "127.0.0.4");
  EXPECT_EQ(Apply("backup_dir = /srv/cab3/backup\n", &settings), kOk);
  EXPECT_EQ(settings.backupDir, "/srv/cab3/backup");
  const char* backupArgv[] = {"vorlax4", "--backup-dir", "/srv/cab4/backup"};
  ASSERT_EQ(platform::ApplyLaunchOptions(3, backupArgv, &settings, &error), kOk) << error;
  EXPECT_EQ(settings.backupDir, "/srv/cab4/backup");
  const char* portArgv[] = {"vorlax4", "--lan-port", "41234"};
  ASSERT_EQ(platform::ApplyLaunchOptions(3, portArgv, &settings, &error), kOk) << error;
  EXPECT_EQ(settings.lanPort, 41234);
  const char* badPort[] = {"vorlax4", "--lan-port", "70000"};
  EXPECT_NE(platform::ApplyLaunchOptions(3, badPort, &settings, &error), kOk);
}

TEST(LaunchOptions, BadLinesAreSkippedAndTheFirstIsReported) {
  struct Case {
    const char* line;
  };
  const Case cases[] = {
      {"colour = red"},          {"frames = ten"},   {"frames = 12x"},
      {"snapshot_every = 0"},    {"headless = maybe"}, {"no equals sign"},
      {"frames = 99999999999999999999999"},          {"= 5"}, {"fullscreen = maybe"},
  };
  for (const Case& c : cases) {
    LaunchSettings settings;
    int32_t badLine = 0;
    const std::string text = std::string("frames = 7\n") + c.line + "\nsnapshot_every = 5\n";
    EXPECT_EQ(Apply(text, &settings, &badLine), kErrBadData) << c.line;
    EXPECT_EQ(badLine, 2) << c.line;
    EXPECT_EQ(settings.snapshotEvery, 5) << c.line;  // later good lines still apply
  }
}

TEST(LaunchOptions, EmbeddedNulIsRejected) {
  LaunchSettings settings;
  const std::string text("frames = 1\0 2\n", 14);
  int32_t badLine = 0;
  EXPECT_EQ(Apply(text, &settings, &badLine), kErrBadData);
  EXPECT_EQ(badLine, 1);
  EXPECT_EQ(settings.frames, -1);
}

TEST(LaunchOptions, MissingFileIsAnOpenFailure) {
  LaunchSettings settings;
  EXPECT_EQ(platform::ReadSettingsFile("/nonexistent/vorlax4.cfg", &settings, nullptr),
            kErrOpenFailure);
}

TEST(LaunchOptions, SettingsFileIsReadFromDisk) {
  ScratchDirectory directory;
  const std::string path = directory.File(platform::kSettingsFileName);
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("frames = 3\nsnapshot_every = 2\n", file);
  std::fclose(file);
  LaunchSettings settings;
  EXPECT_EQ(platform::ReadSettingsFile(path, &settings, nullptr), kOk);
  EXPECT_EQ(settings.frames, 3);
  EXPECT_EQ(settings.snapshotEvery, 2);
}

TEST(LaunchOptions, CommandLineOptionsSetTheSettings) {
  const char* argv[] = {"vorlax4",          "--headless",     "--frames",  "10",
                        "--snapshot-dir",   "/tmp/out",       "--snapshot-every", "5",
                        "--jvs-device",     "/dev/ttyUSB0",   "--run-dir", "/tmp/r",
                        "--fullscreen"};
  LaunchSettings settings;
  std::string error;
  ASSERT_EQ(platform::ApplyLaunchOptions(13, argv, &settings, &error), kOk) << error;
  EXPECT_TRUE(settings.headless);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_FALSE(settings.pacing);
  EXPECT_EQ(settings.frames, 10);
  EXPECT_EQ(settings.snapshotDir, "/tmp/out");
  EXPECT_EQ(settings.snapshotEvery, 5);
  EXPECT_EQ(settings.jvsDevice, "/dev/ttyUSB0");
  EXPECT_EQ(settings.runDir, "/tmp/r");
}

// A command-line user means a relative path from where the command was given; absolute paths
// and the other options stay as given.
TEST(LaunchOptions, RelativePathOptionsAreTakenFromTheCurrentFolder) {
  const std::string here = std::filesystem::current_path().string();
  const char* argv[] = {"vorlax4",         "--snapshot-dir", "out/shots", "--run-dir",
                        "/tmp/cab-a/run",  "--backup-dir",   "cab/../backup", "--panel-script",
                        "tools/lan/x.txt", "--jvs-device",   "ttyS9",     "--lan-address",
                        "127.0.0.2"};
  LaunchSettings settings;
  std::string error;
  ASSERT_EQ(platform::ApplyLaunchOptions(13, argv, &settings, &error), kOk) << error;
  EXPECT_EQ(settings.snapshotDir, here + "/out/shots");
  EXPECT_EQ(settings.runDir, "/tmp/cab-a/run");
  EXPECT_EQ(settings.backupDir, here + "/cab/../backup");
  EXPECT_EQ(settings.panelScript, here + "/tools/lan/x.txt");
  EXPECT_EQ(settings.jvsDevice, here + "/ttyS9");
  EXPECT_EQ(settings.lanAddress, "127.0.0.2");
}

// The settings file lies beside the executable, and its relative paths are taken from there.
TEST(LaunchOptions, SettingsFilePathsAreTakenFromTheFilesFolder) {
  ScratchDirectory directory;
  const std::string path = directory.File(platform::kSettingsFileName);
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("run_dir = run\nbackup_dir = /var/tmp/backup\ncontent_dir = downloads/news\n"
             "lan_address = 127.0.0.4\n",
             file);
  std::fclose(file);
  LaunchSettings settings;
  EXPECT_EQ(platform::ReadSettingsFile(path, &settings, nullptr), kOk);
  EXPECT_EQ(settings.runDir, directory.File("run"));
  EXPECT_EQ(settings.backupDir, "/var/tmp/backup");
  EXPECT_EQ(settings.contentDir, directory.File("downloads/news"));
  EXPECT_EQ(settings.lanAddress, "127.0.0.4");
}

TEST(LaunchOptions, BadOptionsAreRefusedWithAMessage) {
  struct Case {
    std::vector<const char*> argv;
    const char* message;
  };
  const Case cases[] = {
      {{"vorlax4", "--windowed"}, "unknown option --windowed"},
      {{"vorlax4", "--frames"}, "--frames needs a value"},
      {{"vorlax4", "--snapshot-every", "0"}, "bad value for --snapshot-every: 0"},
      {{"vorlax4", "--frames", "many"}, "bad value for --frames: many"},
  };
  for (const Case& c : cases) {
    LaunchSettings settings;
    std::string error;
    EXPECT_EQ(platform::ApplyLaunchOptions(static_cast<int>(c.argv.size()), c.argv.data(),
                                           &settings, &error),
              kErrInvalid);
    EXPECT_EQ(error, c.message);
  }
}
