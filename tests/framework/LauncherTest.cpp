// Runs the built vorlax4 as the operator would: headless with snapshots, and twice at once.
#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/LaunchSettings.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/SourceTree.h"
#include "support/StoredBookkeeping.h"
#include "tools/sim/SimJvsBoard.h"

namespace {

std::vector<std::string> Snapshots(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every pixel of an RGB snapshot; false when the file is no PNG.
bool ReadPixels(const std::string& path, std::vector<uint8_t>* pixels, uint32_t* width,
                uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  pixels->resize(PNG_IMAGE_SIZE(image));
  *width = image.width;
  *height = image.height;
  return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

}  // namespace

size_t BrightPixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t left,
                    uint32_t top, uint32_t right, uint32_t bottom);

TEST(Launcher, HeadlessRunWritesSnapshotsOfTheBootScreen) {
  ScratchDirectory scratch;
  const std::string shots = scratch.File("shots");
  std::filesystem::create_directory(shots);
  const pid_t game = SpawnGame({"--headless", "--frames", "8", "--snapshot-dir", shots,
                                "--snapshot-every", "4", "--run-dir", scratch.File("run"),
                                "--backup-dir", scratch.File("backup"), "--lan-port", OwnLanPort()},
                               scratch.File("log"));
  ASSERT_EQ(WaitForExit(game, 120.0), 0) << ReadTextFile(scratch.File("log"));
  const std::vector<std::string> files = Snapshots(shots);
  ASSERT_FALSE(files.empty()) << ReadTextFile(scratch.File("log"));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_NE(std::filesystem::path(file).filename().string().find("frame-"), std::string::npos);
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(ReadPixels(file, &pixels, &width, &height));
    // The simulated cabinet reports the wide display.
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 720u);
    // The boot screen: its lines of text from the top down to the search line (row 208 at
    // most in the first frames); the network icon and credit lines lie below row 540; between
    // them the picture is the boot's clear colour, black.
    size_t wrong = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
      const size_t row = i / 3 / width;
      if (row < 220 || row >= 540) continue;
      if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    // The version line at (32, 32).
    EXPECT_GT(BrightPixels(pixels, width, 32, 32, 300, 48), 50u);
  }
}

// --frames N plays N frames, and a snapshot of every frame names them 1 to N: the black screen
// shown before the first frame is no frame of the run.
TEST(Launcher, FramesNPlaysNFramesWrittenAsFrames1ToN) {
  ScratchDirectory scratch;
  const std::string shots = scratch.File("shots");
  const pid_t game = SpawnGame({"--headless", "--frames", "5", "--snapshot-dir", shots,
                                "--snapshot-every", "1", "--run-dir", scratch.File("run"),
                                "--backup-dir", scratch.File("backup"), "--lan-port", OwnLanPort()},
                               scratch.File("log"));
  ASSERT_EQ(WaitForExit(game, 120.0), 0) << ReadTextFile(scratch.File("log"));
  std::vector<std::string> names;
  for (const std::string& file : Snapshots(shots)) {
    names.push_back(std::filesystem::path(file).filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png",
                                             "frame-000004.png", "frame-000005.png"}));
}

TEST(Launcher, SecondInstanceEndsAtOnceAndRaisesTheFirst) {
  // Wall-clock limits here are only a safety net for a process that hangs; what is checked is
  // counted in the processes' own frames.
  constexpr double kSafetyNet = 300.0;
  ScratchDirectory scratch;
  const std::string run = scratch.File("run");
  const std::string firstShots = scratch.File("first-shots");
  const std::string secondShots = scratch.File("second-shots");
  std::filesystem::create_directory(firstShots);
  std::filesystem::create_directory(secondShots);
  const std::string firstLog = scratch.File("first.log");
  const std::string secondLog = scratch.File("second.log");
  // The first plays on until it is asked to end; a snapshot every 30 of its frames counts them.
  // Both on one cabinet's folders: the run folder and the backup folder.
  const std::string backup = scratch.File("backup");
  const pid_t first = SpawnGame({"--headless", "--run-dir", run, "--backup-dir", backup,
                                 "--snapshot-dir", firstShots, "--snapshot-every", "30",
                                 "--lan-port", OwnLanPort()},
                                firstLog);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(run + "/Vorlax_00204.window"); },
                        kSafetyNet))
      << "the first instance's window did not answer for its class within " << kSafetyNet
      << " s\n" << ReadTextFile(firstLog);

  // The second ends before it shows a frame: its snapshot of every frame is never written.
  const pid_t second = SpawnGame({"--headless", "--run-dir", run, "--backup-dir", backup,
                                  "--snapshot-dir", secondShots, "--snapshot-every", "1"},
                                 secondLog);
  // Its start-up failed, and it says so with its status and why.
  EXPECT_EQ(WaitForExit(second, kSafetyNet), 1)
      << "the second instance did not end within " << kSafetyNet << " s\n" << ReadTextFile(secondLog);
  EXPECT_TRUE(Snapshots(secondShots).empty()) << ReadTextFile(secondLog);
  // The run folder is named (cabinets of one machine are told apart by it), and no bare code
  // follows.
  EXPECT_NE(ReadTextFile(secondLog).find("another instance runs on the run folder " + run +
                                         "; it is asked to show its window\n"),
            std::string::npos)
      << ReadTextFile(secondLog);
  EXPECT_EQ(ReadTextFile(secondLog).find("0x8"), std::string::npos) << ReadTextFile(secondLog);
  EXPECT_EQ(ReadTextFile(secondLog).find("start-up failed"), std::string::npos)
      << ReadTextFile(secondLog);

  // The request was made before the second ended; the first takes it at its next frame, well
  // within 120 of them.
  const size_t shotsWhenAsked = Snapshots(firstShots).size();
  const auto raised = [&] {
    return ReadTextFile(firstLog).find("asked to raise the window") != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil(
      [&] { return raised() || Snapshots(firstShots).size() >= shotsWhenAsked + 4; }, kSafetyNet))
      << "the first instance neither took the request to raise its window nor played 120 frames "
         "within " << kSafetyNet << " s\n" << ReadTextFile(firstLog);
  EXPECT_TRUE(raised()) << "120 frames of the first instance passed without the raise\n"
                        << ReadTextFile(firstLog);

  // A termination request closes the window, and the first ends normally too.
  kill(first, SIGTERM);
  EXPECT_EQ(WaitForExit(first, kSafetyNet), 0)
      << "the first instance did not end within " << kSafetyNet << " s of its termination request\n"
      << ReadTextFile(firstLog);
}

// A request to stop (the termination signal, or the hang-up of the terminal the game was
// started from) closes the window and ends the run normally: status 0, and the window's socket,
// through which other instances find it, goes with it.
TEST(Launcher, AStopOrAHangUpEndsTheRunAndTakesItsWindowSocket) {
  ScratchDirectory scratch;
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string run = scratch.File("run-" + std::to_string(signal));
    const std::string log = scratch.File("log-" + std::to_string(signal));
    const pid_t game = SpawnGame({"--headless", "--run-dir", run, "--backup-dir",
                                  scratch.File("backup-" + std::to_string(signal)), "--lan-port",
                                  OwnLanPort()},
                                 log);
    const std::string socket = run + "/Vorlax_00204.window";
    const bool shown = WaitUntil([&] { return std::filesystem::exists(socket); }, 300.0);
    kill(game, signal);
    EXPECT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(log);
    ASSERT_TRUE(shown) << ReadTextFile(log);
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the window socket was left behind";
  }
}

// The README's recipes give folders below folders that do not exist yet: each is made with its
// parents, as `mkdir -p` makes them, and the run plays.
TEST(Launcher, RunBackupAndSnapshotFoldersAreMadeWithTheirParents) {
  ScratchDirectory scratch;
  const std::string run = scratch.File("cab-b/run");
  const std::string backup = scratch.File("cab-b/saved/backup");
  const std::string shots = scratch.File("out/shots");
  const pid_t game = SpawnGame({"--headless", "--frames", "2", "--snapshot-dir", shots,
                                "--snapshot-every", "1", "--run-dir", run, "--backup-dir", backup,
                                "--lan-port", OwnLanPort()},
                               scratch.File("log"));
  ASSERT_EQ(WaitForExit(game, 120.0), 0) << ReadTextFile(scratch.File("log"));
  EXPECT_TRUE(std::filesystem::is_directory(run));
  EXPECT_TRUE(std::filesystem::is_directory(backup));
  EXPECT_FALSE(Snapshots(shots).empty()) << ReadTextFile(scratch.File("log"));
}

// A start-up that cannot go on ends with a status that says so (1: start-up failed, 2: an
// option whose value cannot be read) and a line that names what failed and why; a refused
// option makes no folder. --help shows the usage and ends well, making nothing either.
TEST(Launcher, StartUpFailuresEndWithANonZeroStatusAndSayWhy) {
  ScratchDirectory scratch;
  const std::string file = scratch.File("a-file");
  std::ofstream(file) << "in the way\n";
  // One byte longer than a run folder may be (87 bytes: a socket path holds 107, and the window
  // socket's name "Vorlax_00204.window" takes 19 of them after a slash).
  const std::string longRun = scratch.File(std::string(88 - scratch.Path().size() - 1, 'r'));
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--run-dir", longRun}, 1,
       "vorlax4: cannot use the run folder " + longRun +
           ": its path is 88 bytes long; a run folder may be 87 at most"},
      {{"--run-dir", file + "/run"}, 1,
       "cannot make the run folder " + file + "/run: " + file + " is not a folder"},
      // The folder that is in the way is named once, whether it is the one asked for or a
      // parent of it.
      {{"--run-dir", file}, 1,
       "vorlax4: cannot make the run folder " + file + ": it is there and is not a folder\n"},
      {{"--backup-dir", file + "/backup"}, 1,
       "cannot make the backup folder " + file + "/backup: " + file + " is not a folder"},
      {{"--backup-dir", file}, 1,
       "vorlax4: cannot make the backup folder " + file + ": it is there and is not a folder\n"},
      {{"--snapshot-dir", file + "/shots"}, 1,
       "cannot make the snapshot folder " + file + "/shots: " + file + " is not a folder"},
      {{"--snapshot-dir", file}, 1,
       "vorlax4: cannot make the snapshot folder " + file + ": it is there and is not a folder\n"},
      {{"--windowed"}, 2, "vorlax4: unknown option --windowed\nusage: vorlax4"},
      {{"--lan-address", "999.1.1.1"}, 2,
       "vorlax4: bad value for --lan-address: 999.1.1.1 (this cabinet's IPv4 address"},
      {{"--frames", "-5"}, 2, "vorlax4: bad value for --frames: -5 (a number of frames, 0 or more)"},
      {{"--snapshot-every", "0"}, 2, "vorlax4: bad value for --snapshot-every: 0 ("},
      {{"--lan-port", "65536"}, 2, "vorlax4: bad value for --lan-port: 65536 (a port from 1 to 65535)"},
      {{"--lan-broadcast", "127.255.255"}, 2, "vorlax4: bad value for --lan-broadcast: 127.255.255 ("},
      {{"--help"}, 0, "usage: vorlax4 [--help] [--headless]"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string run = scratch.File("run-" + std::to_string(++number));
    std::vector<std::string> arguments = {"--headless", "--frames", "2", "--lan-port", OwnLanPort()};
    if (c.options[0] != "--run-dir") {
      arguments.push_back("--run-dir");
      arguments.push_back(run);
    }
    if (c.options[0] != "--backup-dir") {
      arguments.push_back("--backup-dir");
      arguments.push_back(scratch.File("backup-" + std::to_string(number)));
    }
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const pid_t game = SpawnGame(arguments, scratch.File("log"));
    EXPECT_EQ(WaitForExit(game, 120.0), c.status) << ReadTextFile(scratch.File("log"));
    EXPECT_NE(ReadTextFile(scratch.File("log")).find(c.message), std::string::npos)
        << ReadTextFile(scratch.File("log"));
    if (c.status != 1) {
      EXPECT_FALSE(std::filesystem::exists(run)) << "nothing is made";
    }
    EXPECT_FALSE(std::filesystem::exists(longRun)) << "a run folder too long is not made";
  }
}

// Every path option is taken from the folder the command was given in, as a command-line user
// means it (the program itself works in the executable's folder).
TEST(Launcher, RelativePathOptionsAreTakenFromTheCurrentFolder) {
  ScratchDirectory scratch;
  std::ofstream(scratch.File("panel.txt")) << "1 TEST press\n";
  const pid_t game = SpawnGame({"--headless", "--frames", "2", "--snapshot-dir", "shots",
                                "--snapshot-every", "1", "--run-dir", "cab/run", "--backup-dir",
                                "cab/backup", "--panel-script", "panel.txt", "--lan-port",
                                OwnLanPort()},
                               scratch.File("log"), scratch.Path());
  ASSERT_EQ(WaitForExit(game, 120.0), 0) << ReadTextFile(scratch.File("log"));
  EXPECT_FALSE(Snapshots(scratch.File("shots")).empty()) << ReadTextFile(scratch.File("log"));
  EXPECT_TRUE(std::filesystem::exists(scratch.File("cab/run/Vorlax_00204.lock")));
  EXPECT_TRUE(std::filesystem::is_directory(scratch.File("cab/backup")));
  EXPECT_EQ(ReadTextFile(scratch.File("log")).find("panel.txt"), std::string::npos)
      << "the script was read\n" << ReadTextFile(scratch.File("log"));
}

namespace {

// The operator's settings a cabinet saved in its backup folder; false when none were saved.
bool LoadCabinetSettings(const std::string& backup, ConfigRecord* config) {
  platform::LaunchSettings& settings = platform::Settings();
  const std::string kept = settings.backupDir;
  settings.backupDir = backup;
  const bool loaded = config->Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1;
  settings.backupDir = kept;
  return loaded;
}

}  // namespace

// The README's panel scripts that set a cabinet up through its test menu: one run stores the
// peer type and the English texts in the cabinet's backup folder.
TEST(Launcher, ShippedPanelScriptsStoreThePeerTypeAndEnglish) {
  struct Case {
    const char* script;
    int32_t peerType;
  };
  const Case cases[] = {
      {"tools/lan/make-slave.txt", kPeerSlave},
      {"tools/lan/make-master.txt", kPeerMaster},
      {"tools/lan/make-no-lan.txt", kPeerNoLan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScratchDirectory scratch;
    const std::string backup = scratch.File("backup");
    // The system options page is left, and its settings saved, 430 frames after the boot starts.
    const pid_t game = SpawnGame({"--headless", "--frames", "600", "--run-dir", scratch.File("run"),
                                  "--backup-dir", backup, "--panel-script",
                                  SourceTreeFile(c.script).string(), "--lan-port", OwnLanPort()},
                                 scratch.File("log"));
    ASSERT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(scratch.File("log"));
    ConfigRecord config;
    ASSERT_TRUE(LoadCabinetSettings(backup, &config)) << ReadTextFile(scratch.File("log"));
    EXPECT_EQ(config.peerType, c.peerType);
    EXPECT_EQ(config.language, 1) << "English";
  }
}

// The count of pixels inside the rectangle that are bright (text drawn in white).
size_t BrightPixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t left,
                    uint32_t top, uint32_t right, uint32_t bottom) {
  size_t bright = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      if (pixels[i] > 160 && pixels[i + 1] > 160 && pixels[i + 2] > 160) ++bright;
    }
  }
  return bright;
}

TEST(Launcher, PanelScriptOpensTheTestMenuAndItsInputTest) {
  ScratchDirectory scratch;
  const std::string shots = scratch.File("shots");
  std::filesystem::create_directory(shots);
  // Switches are held for several frames: an unpaced headless frame is shorter than a bus
  // exchange.
  std::ofstream(scratch.File("panel.txt")) << "20 TEST press\n35 TEST release\n"
                                              "60 1P_DOWN press\n75 1P_DOWN release\n"
                                              "90 1P_SERVICE press\n105 1P_SERVICE release\n"
                                              "110 1P_CARD insert 2021000000000042\n";
  const pid_t game = SpawnGame({"--headless", "--frames", "200", "--snapshot-dir", shots,
                                "--snapshot-every", "50", "--run-dir", scratch.File("run"),
                                "--backup-dir", scratch.File("backup"), "--panel-script",
                                scratch.File("panel.txt")},
                               scratch.File("log"));
  ASSERT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(scratch.File("log"));
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  // Frame 50: TEST MODE over black, its title at the top centre and the rows on the left half.
  ASSERT_TRUE(ReadPixels(shots + "/frame-000050.png", &pixels, &width, &height));
  EXPECT_GT(BrightPixels(pixels, width, width / 2 - 60, 12, width / 2 + 60, 28), 50u);
  EXPECT_GT(BrightPixels(pixels, width, width / 2 - 216, 80, width / 2, 256), 500u);
  EXPECT_EQ(pixels[(400 * width + 100) * 3], 0) << "the menu's background is black";
  // Frame 200: INPUT TEST with the card's id under "CARD ID".
  ASSERT_TRUE(ReadPixels(shots + "/frame-000200.png", &pixels, &width, &height));
  EXPECT_GT(BrightPixels(pixels, width, width / 2 - 120, 352, width / 2 + 120, 368), 100u);
  EXPECT_GT(BrightPixels(pixels, width, width / 2 - 60, 64, width / 2 + 60, 288), 300u);
}

namespace {

// Pixels of the plate's yellow start text (red and green high, blue low) in a rectangle.
size_t YellowPixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t left,
                    uint32_t top, uint32_t right, uint32_t bottom) {
  size_t count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      if (p[0] > 180 && p[1] > 150 && p[2] < 110) ++count;
    }
  }
  return count;
}

// A 1280 x 720 frame with credit: 1P's credit line at the bottom, a quarter of the width left
// of centre (shown always), and, while the blink shows them, the coin status plate's start cell
// (yellow text centred on (640, 584)) with 1P's prompt at the top.
bool ShowsTheStartPrompt(const std::vector<uint8_t>& pixels, uint32_t width) {
  EXPECT_GT(BrightPixels(pixels, width, 240, 692, 400, 708), 50u);
  return YellowPixels(pixels, width, 436, 556, 844, 612) > 200u &&
         BrightPixels(pixels, width, 240, 12, 400, 28) > 50u;
}

}  // namespace

TEST(Launcher, AScriptedCoinShowsTheCreditAndTheStartPrompt) {
  ScratchDirectory scratch;
  const std::string shots = scratch.File("shots");
  std::filesystem::create_directory(shots);
  // The boot of the master takes its 630-frame search window and 300 frames more, the two
  // notices 480; the coin drops on the maker's logo and sends the loop to the title.
  std::ofstream(scratch.File("panel.txt")) << "1556 1P_COIN press\n1571 1P_COIN release\n";
  const pid_t game = SpawnGame({"--headless", "--frames", "1920", "--snapshot-dir", shots,
                                "--snapshot-every", "16", "--run-dir", scratch.File("run"),
                                "--backup-dir", scratch.File("backup"), "--panel-script",
                                scratch.File("panel.txt"), "--lan-port", OwnLanPort()},
                               scratch.File("log"));
  ASSERT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(scratch.File("log"));
  // The prompt and the plate blink together: some frame of the blink's 256 after the coin shows
  // them.
  int shown = 0;
  for (int frame = 1648; frame <= 1920; frame += 16) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(ReadPixels(shots + name, &pixels, &width, &height)) << name;
    SCOPED_TRACE(name);
    if (ShowsTheStartPrompt(pixels, width)) ++shown;
  }
  EXPECT_GT(shown, 0);
}

namespace {

// The frame number of a snapshot file ("frame-NNNNNN.png").
int SnapshotFrame(const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().string();
  return std::atoi(name.c_str() + std::strlen("frame-"));
}

// The frame number of the latest snapshot; 0 before the first.
int LatestSnapshotFrame(const std::string& shots) {
  const std::vector<std::string> files = Snapshots(shots);
  return files.empty() ? 0 : SnapshotFrame(files.back());
}

// Waits while the game plays until `condition` holds; false when the game ended or was
// suspended by a fault first, or, as a safety net only, when the time ran out (what is waited
// for is counted in the game's frames).
template <typename Condition>
bool WaitWhilePlaying(pid_t game, const std::string& log, Condition condition) {
  const auto stopped = [&] {
    return HasEnded(game) || ReadTextFile(log).find("game suspended") != std::string::npos;
  };
  return WaitUntil([&] { return condition() || stopped(); }, 900.0) && condition();
}

}  // namespace

// Started under nohup (the hang-up ignored), the game outlives the terminal it was started
// from: a hang-up does not end the run, whose frames go on, and a termination request still
// ends it normally and takes its window socket.
TEST(Launcher, StartedToIgnoreAHangUpTheRunOutlivesItsTerminal) {
  ScratchDirectory scratch;
  const std::string run = scratch.File("run");
  const std::string shots = scratch.File("shots");
  const std::string log = scratch.File("log");
  std::filesystem::create_directory(shots);
  const pid_t game = SpawnProgram("/usr/bin/nohup",
                                  {GameProgram(), "--headless", "--snapshot-dir", shots,
                                   "--snapshot-every", "30", "--run-dir", run, "--backup-dir",
                                   scratch.File("backup"), "--lan-port", OwnLanPort()},
                                  log);
  ASSERT_GT(game, 0);
  const bool playing =
      WaitWhilePlaying(game, log, [&shots] { return LatestSnapshotFrame(shots) > 0; });
  kill(game, SIGHUP);
  // The hang-up reached the process before the next snapshot's frame at the latest; 60 frames
  // more play after that one.
  const int hangUpFrame = LatestSnapshotFrame(shots);
  const bool wentOn = WaitWhilePlaying(
      game, log, [&shots, hangUpFrame] { return LatestSnapshotFrame(shots) >= hangUpFrame + 90; });
  kill(game, SIGTERM);
  EXPECT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(log);
  ASSERT_TRUE(playing) << ReadTextFile(log);
  EXPECT_TRUE(wentOn) << "the hang-up ended the run\n" << ReadTextFile(log);
  EXPECT_FALSE(std::filesystem::exists(run + "/Vorlax_00204.window"))
      << "the window socket was left behind";
}

// A cabinet whose I/O board is on a serial line: the game opens the tty that --jvs-device names
// (a pty here, whose sense line comes through the FIFO that --jvs-sense names), takes the board
// at its far end through the bus start-up, plays the attract loop to the title, and a coin the
// board reports becomes a credit: the board's coin count is taken back to 0 and the title shows
// the start prompt.
TEST(Launcher, ABoardOnATtyBringsTheTitleAndACredit) {
  ScratchDirectory scratch;
  // Kept in $VORLAX_RUN_SHOTS/tty-board when that names a folder, as the scripted runs keep theirs.
  const char* keep = std::getenv("VORLAX_RUN_SHOTS");
  const std::string shots = keep != nullptr && *keep != '\0' ? std::string(keep) + "/tty-board"
                                                             : scratch.File("shots");
  std::error_code ignored;
  std::filesystem::remove_all(shots, ignored);
  std::filesystem::create_directories(shots);
  // A cabinet that plays alone: no LAN search at the boot, one board for each player.
  ConfigRecord config;
  config.peerType = kPeerNoLan;
  StoreCabinetSettings(scratch.File("backup"), config);
  std::unique_ptr<SimJvsBoard> board = SimJvsBoard::CreateCabinet();
  board->SetHostFrameLog(false);
  std::string tty;
  ASSERT_TRUE(board->Start(platform::OpenPtyBoardEnd(scratch.File("sense"), &tty)));
  const std::string log = scratch.File("log");
  const pid_t game = SpawnGame({"--headless", "--frames", "20000", "--snapshot-dir", shots,
                                "--snapshot-every", "16", "--run-dir", scratch.File("run"),
                                "--backup-dir", scratch.File("backup"), "--jvs-device", tty,
                                "--jvs-sense", scratch.File("sense"), "--lan-port", OwnLanPort()},
                               log);
  ASSERT_GT(game, 0);
  const bool title = WaitWhilePlaying(game, log, [&log] {
    return ReadTextFile(log).find("scene 6 Title starts") != std::string::npos;
  });
  const int coinFrame = LatestSnapshotFrame(shots);
  board->InsertCoins(0, 0, 1);
  // The prompt blinks with a period of 256 frames: 320 frames after the coin show it.
  WaitWhilePlaying(game, log, [&shots, coinFrame] { return LatestSnapshotFrame(shots) >= coinFrame + 320; });
  kill(game, SIGTERM);
  ASSERT_EQ(WaitForExit(game, 300.0), 0) << ReadTextFile(log);
  const std::string output = ReadTextFile(log);
  ASSERT_TRUE(title) << output;
  EXPECT_EQ(output.find("game suspended"), std::string::npos) << output;
  EXPECT_EQ(board->GetCoinCount(0, 0), 0) << "the game took the coin";
  int shown = 0;
  for (const std::string& file : Snapshots(shots)) {
    if (SnapshotFrame(file) <= coinFrame) continue;
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(ReadPixels(file, &pixels, &width, &height)) << file;
    SCOPED_TRACE(file);
    if (ShowsTheStartPrompt(pixels, width)) ++shown;
  }
  EXPECT_GT(shown, 0);
}

// A JVS device that cannot serve stops the game at the error screen ("JVS ERROR 0000: LIBRARY
// ERROR"); stderr names the device and the reason.
TEST(Launcher, AJvsDeviceThatCannotBeOpenedIsNamedWithTheReason) {
  ScratchDirectory scratch;
  const struct {
    const char* device;
    const char* message;
  } cases[] = {
      {"/dev/ttyNOPE", "serial port: cannot open /dev/ttyNOPE: No such file or directory\n"},
      {"/dev/null", "serial port: cannot open /dev/null: not a tty\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const pid_t game = SpawnGame({"--headless", "--frames", "30", "--run-dir", scratch.File("run"),
                                  "--backup-dir", scratch.File("backup"), "--jvs-device", c.device,
                                  "--lan-port", OwnLanPort()},
                                 scratch.File("log"));
    const int status = WaitForExit(game, 120.0);
    const std::string output = ReadTextFile(scratch.File("log"));
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_NE(output.find("game suspended: status 0x80020001"), std::string::npos) << output;
  }
}

// A bad line of the settings file beside the executable is named with the file, the line and the
// value, and the usage is left out: its options would only bury the line.
TEST(Launcher, ABadSettingsLineIsSaidAloneWithAPointerToTheUsage) {
  ScratchDirectory scratch;
  // The game takes its settings file from its own folder: a link of the program in the scratch
  // folder (a copy where the link cannot be made) reads the one written there.
  const std::string program = scratch.File("vorlax4");
  std::error_code linkError;
  std::filesystem::create_hard_link(GameProgram(), program, linkError);
  if (linkError) std::filesystem::copy_file(GameProgram(), program);
  const std::string settings = scratch.File("vorlax4.cfg");
  std::ofstream(settings) << "headless = 1\nframes = -5\n";
  const pid_t game = SpawnProgram(program, {"--run-dir", scratch.File("run"), "--backup-dir",
                                            scratch.File("backup")},
                                  scratch.File("log"));
  EXPECT_EQ(WaitForExit(game, 120.0), 2);
  EXPECT_EQ(ReadTextFile(scratch.File("log")),
            "vorlax4: " + settings +
                ": line 2: bad value for frames: -5 (a number of frames, 0 or more); --help shows "
                "the usage\n");
}

namespace {

// The coins of 1P the game has saved so far in `backup`, read from a copy of its bookkeeping
// files in `peek` (a read of the folder itself could write into it while the game runs).
uint32_t CoinsSavedSoFar(const std::string& backup, const std::string& peek) {
  std::error_code ignored;
  std::filesystem::remove_all(peek, ignored);
  std::filesystem::create_directories(peek);
  for (const auto& entry : std::filesystem::directory_iterator(backup, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bookkeeping_", 0) != 0 || name.find(".new") != std::string::npos) continue;
    std::filesystem::copy_file(entry.path(), peek + "/" + name, ignored);
  }
  return StoredCoins1P(peek);
}

}  // namespace

// A supervisor's logger may end while the game runs, and a game may be started with its output
// closed: the game plays on, its writes failing quietly, and saves the coin it takes. Its output
// goes into a pipe whose reader closed before the game wrote a byte (the first debug line would
// end it by SIGPIPE), or both its output streams are closed (the next file it opened would take
// stderr's number, and the debug lines would be written into a backup file).
TEST(Launcher, AClosedLogPipeOrClosedOutputChangesNothing) {
  constexpr double kSafetyNet = 300.0;
  for (const bool pipeOutput : {true, false}) {
    SCOPED_TRACE(pipeOutput ? "a pipe with no reader" : "output closed");
    ScratchDirectory scratch;
    const std::string backup = scratch.File("backup");
    // A cabinet that plays alone reaches the title without the boot's search for LAN peers.
    ConfigRecord config;
    config.peerType = kPeerNoLan;
    StoreCabinetSettings(backup, config);
    const std::string script = scratch.File("coin.txt");
    std::ofstream(script) << "scene 6\n30 1P_COIN press\n40 1P_COIN release\n";
    ProgramOutput output;
    int ends[2] = {-1, -1};
    if (pipeOutput) {
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      close(ends[0]);
      output.descriptor = ends[1];
    }
    const pid_t game =
        SpawnProgram(GameProgram(),
                     {"--headless", "--run-dir", scratch.File("run"), "--backup-dir", backup,
                      "--panel-script", script, "--lan-port", OwnLanPort()},
                     output);
    if (pipeOutput) close(ends[1]);
    ASSERT_GT(game, 0);
    const std::string peek = scratch.File("peek");
    const bool settled = WaitUntil(
        [&] { return HasEnded(game) || CoinsSavedSoFar(backup, peek) == 1; }, kSafetyNet);
    kill(game, SIGTERM);
    EXPECT_EQ(WaitForExit(game, kSafetyNet), 0);
    EXPECT_TRUE(settled) << "neither a coin saved nor an end";
    EXPECT_EQ(StoredCoins1P(backup), 1u);
  }
}
