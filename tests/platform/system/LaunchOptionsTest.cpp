#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
      "jvs_sense = /tmp/board-sense\n"
      "run_dir = /tmp/run";  // no newline at the end
  EXPECT_EQ(Apply(text, &settings), kOk);
  EXPECT_TRUE(settings.headless);
  EXPECT_FALSE(settings.pacing);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_EQ(settings.frames, 120);
  EXPECT_EQ(settings.snapshotDir, "/tmp/shots dir");
  EXPECT_EQ(settings.snapshotEvery, 30);
  EXPECT_EQ(settings.jvsDevice, "/dev/ttyS1");
  EXPECT_EQ(settings.jvsSense, "/tmp/board-sense");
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

// No settings text in UTF-8 or ASCII holds a NUL byte: the file is taken for UTF-16 and refused
// whole.
TEST(LaunchOptions, EmbeddedNulIsRejected) {
  LaunchSettings settings;
  const std::string text("frames = 1\0 2\n", 14);
  int32_t badLine = -1;
  std::string error;
  EXPECT_EQ(platform::ApplySettingsText(text.data(), text.size(), &settings, &badLine, &error),
            kErrBadData);
  EXPECT_EQ(badLine, 0);
  EXPECT_EQ(error, "is UTF-16 text; save it as UTF-8 or ASCII");
  EXPECT_EQ(settings.frames, -1);
}

// Editors of other systems end lines with CR LF, and older ones with a CR alone: each ends a
// line, and a CR LF is one end (line numbers count it once).
TEST(LaunchOptions, CrLfAndCrAloneEndALineAsLfDoes) {
  struct Case {
    const char* what;
    std::string text;
    int32_t badLine;  // the line "colour = red" is, as the operator's editor counts it
  };
  const Case cases[] = {
      {"LF", "frames = 7\ncolour = red\nsnapshot_every = 5\n", 2},
      {"CR alone", "frames = 7\rcolour = red\rsnapshot_every = 5\r", 2},
      {"CR LF", "frames = 7\r\ncolour = red\r\nsnapshot_every = 5\r\n", 2},
      {"CR alone without a last end", "frames = 7\rcolour = red\rsnapshot_every = 5", 2},
      {"an empty line of a CR after a CR LF", "frames = 7\r\n\rcolour = red\nsnapshot_every = 5", 3},
      {"LF CR: two ends", "frames = 7\n\rcolour = red\n\rsnapshot_every = 5", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchSettings settings;
    int32_t badLine = 0;
    std::string error;
    EXPECT_EQ(platform::ApplySettingsText(c.text.data(), c.text.size(), &settings, &badLine, &error),
              kErrBadData);
    EXPECT_EQ(badLine, c.badLine);
    EXPECT_EQ(error, "line " + std::to_string(c.badLine) + ": unknown setting colour");
    EXPECT_EQ(settings.frames, 7);
    EXPECT_EQ(settings.snapshotEvery, 5);
  }
}

namespace {

// "frames = 7\n" as an editor saves it in UTF-16.
std::string Utf16Settings(bool bigEndian, bool mark) {
  std::string text;
  if (mark) text += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : std::string("frames = 7\n")) {
    text += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return text;
}

}  // namespace

// A settings file saved as UTF-16 (Windows editors call it "Unicode") is refused whole with what
// it is and what it must be, from the launcher as well, and nothing in it is applied.
TEST(LaunchOptions, AUtf16SettingsFileIsRefusedAndSaysWhatItMustBe) {
  constexpr char kRefusal[] = "is UTF-16 text; save it as UTF-8 or ASCII";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"little-endian with its mark", Utf16Settings(false, true)},
      {"little-endian without a mark", Utf16Settings(false, false)},
      {"big-endian with its mark", Utf16Settings(true, true)},
      {"big-endian without a mark", Utf16Settings(true, false)},
      // Two characters outside ASCII, U+3042 U+3044, hold no NUL: the mark alone tells.
      {"a mark before text without NUL bytes", std::string("\xFF\xFE\x42\x30\x44\x30")},
  };
  ScratchDirectory directory;
  const std::string path = directory.File(platform::kSettingsFileName);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchSettings settings;
    int32_t badLine = -1;
    std::string error;
    EXPECT_EQ(platform::ApplySettingsText(c.text.data(), c.text.size(), &settings, &badLine, &error),
              kErrBadData);
    EXPECT_EQ(badLine, 0);
    EXPECT_EQ(error, kRefusal);
    EXPECT_EQ(settings.frames, -1);

    std::ofstream(path, std::ios::binary) << c.text;
    const char* argv[] = {"vorlax4"};
    error.clear();
    EXPECT_EQ(platform::ReadLaunchSettings(path, 1, argv, &settings, &error),
              platform::LaunchStart::kFileRefused);
    EXPECT_EQ(error, path + ": " + kRefusal);
    EXPECT_EQ(settings.frames, -1);
  }
}

// A message about a line shows what the line holds, but a control character in it is written as
// \xHH: a terminal would act on it raw (an escape sequence, a bell, a tab that hides the key).
// So is a byte that is no part of a UTF-8 character, which an 8-bit terminal may take for a
// control; characters beyond ASCII stay as they are.
TEST(LaunchOptions, MessagesShowTheControlCharactersOfALineEscaped) {
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"frames = 1\x1B[2J", "line 1: bad value for frames: 1\\x1B[2J (a number of frames, 0 or more)"},
      {"colo\tur = red", "line 1: unknown setting colo\\x09ur"},
      {"headless = \x7F", "line 1: bad value for headless: \\x7F (yes or no)"},
      {"backup_dir = \"/srv\x07", "line 1: unbalanced quote in the value of backup_dir: \"/srv\\x07"},
      // U+009B, the C1 control sequence introducer, in UTF-8.
      {"frames = \xC2\x9B" "1", "line 1: bad value for frames: \\xC2\\x9B1 (a number of frames, 0 or more)"},
      {"frames = 1\xFF", "line 1: bad value for frames: 1\\xFF (a number of frames, 0 or more)"},
      {"frames = \xC3\xA9t\xC3\xA9", "line 1: bad value for frames: \xC3\xA9t\xC3\xA9 (a number of frames, 0 or more)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    LaunchSettings settings;
    int32_t badLine = 0;
    std::string error;
    const std::string text = c.line + "\n";
    EXPECT_EQ(platform::ApplySettingsText(text.data(), text.size(), &settings, &badLine, &error),
              kErrBadData);
    EXPECT_EQ(error, c.error);
  }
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
                        "--jvs-device",     "/dev/pts/7",     "--run-dir", "/tmp/r",
                        "--fullscreen",     "--jvs-sense",    "/tmp/board-sense"};
  LaunchSettings settings;
  std::string error;
  ASSERT_EQ(platform::ApplyLaunchOptions(15, argv, &settings, &error), kOk) << error;
  EXPECT_TRUE(settings.headless);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_FALSE(settings.pacing);
  EXPECT_EQ(settings.frames, 10);
  EXPECT_EQ(settings.snapshotDir, "/tmp/out");
  EXPECT_EQ(settings.snapshotEvery, 5);
  EXPECT_EQ(settings.jvsDevice, "/dev/pts/7");
  EXPECT_EQ(settings.jvsSense, "/tmp/board-sense");
  EXPECT_EQ(settings.runDir, "/tmp/r");
}

// A command-line user means a relative path from where the command was given; absolute paths
// and the other options stay as given.
TEST(LaunchOptions, RelativePathOptionsAreTakenFromTheCurrentFolder) {
  const std::string here = std::filesystem::current_path().string();
  const char* argv[] = {"vorlax4",         "--snapshot-dir", "out/shots", "--run-dir",
                        "/tmp/cab-a/run",  "--backup-dir",   "cab/../backup", "--panel-script",
                        "tools/lan/x.txt", "--jvs-device",   "ttyS9",     "--lan-address",
                        "127.0.0.2",       "--jvs-sense",    "cab/sense"};
  LaunchSettings settings;
  std::string error;
  ASSERT_EQ(platform::ApplyLaunchOptions(15, argv, &settings, &error), kOk) << error;
  EXPECT_EQ(settings.snapshotDir, here + "/out/shots");
  EXPECT_EQ(settings.runDir, "/tmp/cab-a/run");
  EXPECT_EQ(settings.backupDir, here + "/cab/../backup");
  EXPECT_EQ(settings.panelScript, here + "/tools/lan/x.txt");
  EXPECT_EQ(settings.jvsDevice, here + "/ttyS9");
  EXPECT_EQ(settings.jvsSense, here + "/cab/sense");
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
      {{"vorlax4", "--snapshot-every", "0"},
       "bad value for --snapshot-every: 0 (a number of frames, 1 or more)"},
      {{"vorlax4", "--frames", "many"}, "bad value for --frames: many (a number of frames, 0 or more)"},
      // Options that only the settings file knows are not options.
      {{"vorlax4", "--content-dir", "/tmp"}, "unknown option --content-dir"},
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

namespace {

// The stored value of a setting, written as the launcher's user writes it.
std::string Stored(const LaunchSettings& settings, const std::string& key) {
  if (key == "frames") return std::to_string(settings.frames);
  if (key == "snapshot_every") return std::to_string(settings.snapshotEvery);
  if (key == "lan_port") return std::to_string(settings.lanPort);
  if (key == "lan_address") return settings.lanAddress;
  if (key == "lan_broadcast") return settings.lanBroadcast;
  if (key == "headless") return settings.headless ? "yes" : "no";
  if (key == "display") return settings.wideDisplay ? "16:9" : "4:3";
  if (key == "backup_pass_phrase") return settings.backupPassPhrase;
  return "?";
}

}  // namespace

// One rule reads each value, whether it stands in the settings file or on the command line: a
// good value is stored by both, a bad one refused by both with the key or option, the value and
// what it must be, and the setting keeps what it had.
TEST(LaunchOptions, EachValueIsTakenOrRefusedAlikeInTheFileAndAsAnOption) {
  struct Case {
    const char* key;
    const char* option;  // null: the file only
    const char* value;
    const char* expected;  // null: a good value
  };
  constexpr char kFrames[] = "a number of frames, 0 or more";
  constexpr char kStep[] = "a number of frames, 1 or more";
  constexpr char kPort[] = "a port from 1 to 65535";
  constexpr char kAddress[] = "this cabinet's IPv4 address, such as 127.0.0.3";
  constexpr char kBroadcast[] = "an IPv4 address, such as 127.255.255.255";
  const Case cases[] = {
      {"frames", "--frames", "0", nullptr},
      {"frames", "--frames", "3600", nullptr},
      {"frames", "--frames", "-5", kFrames},
      {"frames", "--frames", "-1", kFrames},
      {"frames", "--frames", "+5", kFrames},
      {"frames", "--frames", "ten", kFrames},
      {"frames", "--frames", "12x", kFrames},
      {"frames", "--frames", "1e3", kFrames},
      {"frames", "--frames", "", kFrames},
      {"frames", "--frames", "99999999999999999999999", kFrames},
      {"snapshot_every", "--snapshot-every", "1", nullptr},
      {"snapshot_every", "--snapshot-every", "120", nullptr},
      {"snapshot_every", "--snapshot-every", "0", kStep},
      {"snapshot_every", "--snapshot-every", "-120", kStep},
      {"snapshot_every", "--snapshot-every", "0x10", kStep},
      {"lan_port", "--lan-port", "1", nullptr},
      {"lan_port", "--lan-port", "31300", nullptr},
      {"lan_port", "--lan-port", "65535", nullptr},
      {"lan_port", "--lan-port", "0", kPort},
      {"lan_port", "--lan-port", "65536", kPort},
      {"lan_port", "--lan-port", "-31300", kPort},
      {"lan_port", "--lan-port", "31300x", kPort},
      {"lan_address", "--lan-address", "127.0.0.30", nullptr},
      {"lan_address", "--lan-address", "192.168.1.20", nullptr},
      {"lan_address", "--lan-address", "999.1.1.1", kAddress},
      {"lan_address", "--lan-address", "127.0.0", kAddress},
      {"lan_address", "--lan-address", "127.0.0.30.1", kAddress},
      {"lan_address", "--lan-address", "localhost", kAddress},
      {"lan_address", "--lan-address", "0.0.0.0", kAddress},
      {"lan_address", "--lan-address", "255.255.255.255", kAddress},
      {"lan_address", "--lan-address", "", kAddress},
      {"lan_broadcast", "--lan-broadcast", "127.255.255.255", nullptr},
      {"lan_broadcast", "--lan-broadcast", "255.255.255.255", nullptr},
      {"lan_broadcast", "--lan-broadcast", "127.255.255.256", kBroadcast},
      {"lan_broadcast", "--lan-broadcast", "0.0.0.0", kBroadcast},
      {"lan_broadcast", "--lan-broadcast", "all", kBroadcast},
      {"display", "--display", "4:3", nullptr},
      {"display", "--display", "16:9", nullptr},
      {"display", "--display", "640x480", "16:9 or 4:3"},
      {"display", "--display", "4/3", "16:9 or 4:3"},
      {"display", "--display", "", "16:9 or 4:3"},
      {"headless", nullptr, "no", nullptr},
      {"headless", nullptr, "maybe", "yes or no"},
      {"backup_pass_phrase", nullptr, "", "a text that is not empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const LaunchSettings before;
    LaunchSettings fromFile;
    int32_t badLine = 0;
    std::string fileError;
    const std::string line = std::string(c.key) + " = " + c.value + "\n";
    const Result fileResult =
        platform::ApplySettingsText(line.data(), line.size(), &fromFile, &badLine, &fileError);
    LaunchSettings fromOption;
    std::string optionError;
    const char* argv[] = {"vorlax4", c.option, c.value};
    const Result optionResult =
        c.option != nullptr ? platform::ApplyLaunchOptions(3, argv, &fromOption, &optionError)
                            : kOk;
    if (c.expected == nullptr) {
      EXPECT_EQ(fileResult, kOk) << fileError;
      EXPECT_EQ(Stored(fromFile, c.key), c.value);
      if (c.option == nullptr) continue;
      EXPECT_EQ(optionResult, kOk) << optionError;
      EXPECT_EQ(Stored(fromOption, c.key), c.value);
      continue;
    }
    EXPECT_EQ(fileResult, kErrBadData);
    EXPECT_EQ(badLine, 1);
    EXPECT_EQ(fileError,
              std::string("line 1: bad value for ") + c.key + ": " + c.value + " (" + c.expected + ")");
    EXPECT_EQ(Stored(fromFile, c.key), Stored(before, c.key));
    if (c.option == nullptr) continue;
    EXPECT_EQ(optionResult, kErrInvalid);
    EXPECT_EQ(optionError,
              std::string("bad value for ") + c.option + ": " + c.value + " (" + c.expected + ")");
    EXPECT_EQ(Stored(fromOption, c.key), Stored(before, c.key));
  }
}

// The launcher's whole reading: the file beside the executable, then the options, which win.
// Anything that cannot be read refuses the start, named with the file and its line; --help asks
// only for the usage, whatever else is wrong.
TEST(LaunchOptions, TheLauncherRefusesABadSettingsFileUnlessTheUsageIsAsked) {
  ScratchDirectory directory;
  const std::string path = directory.File(platform::kSettingsFileName);
  struct Case {
    const char* file;  // null: no settings file
    std::vector<const char*> argv;
    platform::LaunchStart start;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, {"vorlax4", "--frames", "5"}, platform::LaunchStart::kRun, ""},
      {"frames = 7\nlan_port = 31300\n", {"vorlax4", "--frames", "5"},
       platform::LaunchStart::kRun, ""},
      {"frames = 7\nframes = -5\n", {"vorlax4"}, platform::LaunchStart::kFileRefused,
       path + ": line 2: bad value for frames: -5 (a number of frames, 0 or more)"},
      {"lan_adress = 127.0.0.30\n", {"vorlax4", "--frames", "5"}, platform::LaunchStart::kFileRefused,
       path + ": line 1: unknown setting lan_adress"},
      {"# cabinet A\nrun_dir /tmp/a\n", {"vorlax4"}, platform::LaunchStart::kFileRefused,
       path + ": line 2: not a \"key = value\" line"},
      {"frames = 7\n", {"vorlax4", "--lan-address", "999.1.1.1"}, platform::LaunchStart::kRefused,
       "bad value for --lan-address: 999.1.1.1 (this cabinet's IPv4 address, such as 127.0.0.3)"},
      {nullptr, {"vorlax4", "--help"}, platform::LaunchStart::kUsage, ""},
      {"frames = -5\n", {"vorlax4", "--headless", "--help"}, platform::LaunchStart::kUsage, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
    std::filesystem::remove(path);
    if (c.file != nullptr) {
      FILE* file = std::fopen(path.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(c.file, file);
      std::fclose(file);
    }
    LaunchSettings settings;
    std::string error;
    EXPECT_EQ(platform::ReadLaunchSettings(path, static_cast<int>(c.argv.size()), c.argv.data(),
                                           &settings, &error),
              c.start);
    EXPECT_EQ(error, c.error);
    if (c.start == platform::LaunchStart::kRun) {
      EXPECT_EQ(settings.frames, 5) << "the option wins over the file";
      EXPECT_EQ(settings.lanPort, c.file != nullptr ? 31300 : 0);
    }
  }
}

// What operators write in the file beyond bare "key = value": a byte-order mark some editors put
// before the first line, values in double quotes (taken off as a pair, so a path holds no quote
// character), and empty values, which are refused rather than taken as the default or as the
// file's own folder.
TEST(LaunchOptions, MarkQuotesAndEmptyValuesInTheSettingsFile) {
  struct Case {
    std::string text;
    const char* error;     // null: the text is taken
    const char* key;       // the setting to look at
    const char* expected;  // its value afterwards (what it was for a refused line)
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFheadless = yes\n", nullptr, "headless", "yes"},
      {"\xEF\xBB\xBF# cabinet 3\nframes = 30\n", nullptr, "frames", "30"},
      {"backup_dir = \"/srv/backup\"\n", nullptr, "backup_dir", "/srv/backup"},
      {"backup_dir = \"/srv/my backup \"\n", nullptr, "backup_dir", "/srv/my backup "},
      {"backup_dir = /srv/a\"b\n", nullptr, "backup_dir", "/srv/a\"b"},
      {"frames = \"120\"\n", nullptr, "frames", "120"},
      {"backup_pass_phrase = \"two words\"\n", nullptr, "backup_pass_phrase", "two words"},
      {"backup_dir = \"/srv/backup\n",
       "line 1: unbalanced quote in the value of backup_dir: \"/srv/backup", "backup_dir", ""},
      {"backup_dir = /srv/backup\"\n",
       "line 1: unbalanced quote in the value of backup_dir: /srv/backup\"", "backup_dir", ""},
      {"backup_dir = \"\n", "line 1: unbalanced quote in the value of backup_dir: \"",
       "backup_dir", ""},
      // Single quotes are taken off as double quotes are, and refused alike at one end only.
      {"backup_dir = '/srv/my backup'\n", nullptr, "backup_dir", "/srv/my backup"},
      {"backup_dir = '\"/srv/x\"'\n", nullptr, "backup_dir", "\"/srv/x\""},
      {"backup_pass_phrase = \"it's\"\n", nullptr, "backup_pass_phrase", "it's"},
      {"backup_dir = /srv/it's\n", nullptr, "backup_dir", "/srv/it's"},
      {"backup_dir = '/srv/backup\n",
       "line 1: unbalanced quote in the value of backup_dir: '/srv/backup", "backup_dir", ""},
      {"backup_dir = /srv/backup'\n",
       "line 1: unbalanced quote in the value of backup_dir: /srv/backup'", "backup_dir", ""},
      {"backup_dir = '/srv/backup\"\n",
       "line 1: unbalanced quote in the value of backup_dir: '/srv/backup\"", "backup_dir", ""},
      {"backup_dir = '\n", "line 1: unbalanced quote in the value of backup_dir: '",
       "backup_dir", ""},
      {"backup_dir = ''\n", "line 1: bad value for backup_dir:  (a text that is not empty)",
       "backup_dir", ""},
      {"frames = 5\nbackup_dir =\n",
       "line 2: bad value for backup_dir:  (a text that is not empty)", "backup_dir", ""},
      {"backup_dir = \"\"\n", "line 1: bad value for backup_dir:  (a text that is not empty)",
       "backup_dir", ""},
      {"run_dir =   \n", "line 1: bad value for run_dir:  (a text that is not empty)", "run_dir",
       ""},
      {"frames =\n", "line 1: bad value for frames:  (a number of frames, 0 or more)", "frames",
       "-1"},
      // The mark is skipped only where editors write it, before the first line.
      {"frames = 5\n\xEF\xBB\xBFheadless = yes\n", "line 2: unknown setting \xEF\xBB\xBFheadless",
       "headless", "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LaunchSettings settings;
    std::string error;
    int32_t badLine = 0;
    const Result result =
        platform::ApplySettingsText(c.text.data(), c.text.size(), &settings, &badLine, &error);
    EXPECT_EQ(result, c.error == nullptr ? kOk : kErrBadData);
    EXPECT_EQ(error, c.error == nullptr ? "" : c.error);
    const std::string key = c.key;
    const std::string value = key == "backup_dir"   ? settings.backupDir
                              : key == "run_dir"    ? settings.runDir
                                                    : Stored(settings, key);
    EXPECT_EQ(value, c.expected);
  }
}

// A settings file that is there but cannot be read (a folder of that name; a path through a
// file stands in for a file the user may not open; a symbolic link whose file is gone) is
// refused, named with the reason, instead of leaving every setting it holds at its default; a
// file that is not there is no settings.
TEST(LaunchOptions, ASettingsFileThatCannotBeReadIsRefused) {
  ScratchDirectory directory;
  const std::string folder = directory.File("folder/" + std::string(platform::kSettingsFileName));
  std::filesystem::create_directories(folder);
  const std::string file = directory.File("a-file");
  std::ofstream(file) << "frames = 3\n";
  // A link left behind when the file it named was moved or removed.
  const std::string link = directory.File("linked/" + std::string(platform::kSettingsFileName));
  std::filesystem::create_directories(directory.File("linked"));
  std::filesystem::create_symlink(directory.File("moved.cfg"), link);
  struct Case {
    std::string path;
    Result result;
    std::string reason;
  };
  const Case cases[] = {
      {folder, kErrFailure, "cannot be read: Is a directory"},
      {file + "/" + platform::kSettingsFileName, kErrFailure, "cannot be read: Not a directory"},
      {link, kErrFailure,
       "cannot be read: it is a symbolic link to " + directory.File("moved.cfg") +
           ", which is not there"},
      {directory.File(platform::kSettingsFileName), kErrOpenFailure, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LaunchSettings settings;
    std::string error;
    EXPECT_EQ(platform::ReadSettingsFile(c.path, &settings, nullptr, &error), c.result);
    EXPECT_EQ(error, c.reason);
    const char* argv[] = {"vorlax4", "--frames", "5"};
    error.clear();
    const platform::LaunchStart start =
        platform::ReadLaunchSettings(c.path, 3, argv, &settings, &error);
    if (c.result == kErrOpenFailure) {
      EXPECT_EQ(start, platform::LaunchStart::kRun);
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(start, platform::LaunchStart::kFileRefused);
      EXPECT_EQ(error, c.path + ": " + c.reason);
    }
  }
}
