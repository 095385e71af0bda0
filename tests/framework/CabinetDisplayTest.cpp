// The built game on an X server of its own with no window manager, as a cabinet PC starts one
// for the game alone: full screen it covers the display and its picture is seen; when the
// display goes away, or another client destroys the game's window, the game ends (status 3) and
// can be started again on the same run folder; with no display to open it does not start
// (status 1), so that a supervisor tries again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/VirtualDisplay.h"

namespace {

// Only a safety net for a process that hangs: the game under the sanitizers on a busy machine
// takes a while to put up its window.
constexpr double kSafetyNet = 300.0;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The game on the display, its debug output into the log.
pid_t StartOnDisplay(const VirtualDisplay& display, const ScratchDirectory& scratch,
                     std::vector<std::string> options, const std::string& log) {
  const std::vector<std::string> folders = {"--run-dir", scratch.File("run"), "--backup-dir",
                                            scratch.File("backup"), "--lan-port", OwnLanPort()};
  options.insert(options.end(), folders.begin(), folders.end());
  return SpawnProgram(GameProgram(), options, log, std::string(),
                      {"DISPLAY=" + display.Name(), "SDL_VIDEODRIVER=x11"});
}

// What the README promises a supervisor: the status of a game whose display went away.
constexpr int kDisplayGoneStatus = 3;
constexpr int kStartFailedStatus = 1;
// A game that does not end when it should ends after these frames, with status 0: a test then
// fails soon rather than at its safety net. A game with no display should play none, one whose
// window is destroyed one more; a window's frames come at most 60 a second, so a game that ends
// as it should is far from them however long the test takes to destroy its window.
constexpr char kFramesWithoutADisplay[] = "300";
constexpr char kFramesAtMost[] = "3000";

// A display name no X server answers on: Xvfb picks the lowest free number, and a running server
// holds a lock file named after its number.
std::string DisplayWithNoServer() {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
    ++number;
  }
  return ":" + std::to_string(number);
}

// The lines of the log that say a failed X request, each as often as it came.
std::vector<std::string> FailedRequestLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream text(log);
  for (std::string line; std::getline(text, line);) {
    if (line.find("video: X request") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Pixels of the screen's picture in the columns [left, right) that are not black.
size_t LitPixels(const std::vector<uint8_t>& rgb, int width, int height, int left, int right) {
  size_t lit = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = left; x < right; ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      if (rgb[at] > 16 || rgb[at + 1] > 16 || rgb[at + 2] > 16) ++lit;
    }
  }
  return lit;
}

struct FullScreenCase {
  const char* display;
  // Columns of the screen the picture fills: the whole 1920 x 1080 screen at 16:9, a 1440-wide
  // band in its middle at 4:3 (1080 x 4 / 3 = 1440, (1920 - 1440) / 2 = 240 at each side).
  int pictureLeft;
  int pictureRight;
};

// Waits until the game's window is up on the display and the game plays on past its boot
// screen's first frames (its log names scene 0); false when the safety net runs out first.
bool WaitUntilPlaying(VirtualDisplay& display, const std::string& log) {
  ScreenRect window;
  return WaitUntil([&] {
    return display.FindWindow("Vorlax 4", &window) &&
           ReadTextFile(log).find("scene 0 ") != std::string::npos;
  }, kSafetyNet);
}

}  // namespace

TEST(CabinetDisplay, FullScreenWithoutAWindowManagerCoversTheDisplayAndShowsThePicture) {
  for (const FullScreenCase& screen : {FullScreenCase{"16:9", 0, 1920}, FullScreenCase{"4:3", 240, 1680}}) {
    SCOPED_TRACE(screen.display);
    VirtualDisplay display(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
    // The server's own pointer shows until a window hides it.
    EXPECT_TRUE(display.PointerShown());
    ScratchDirectory scratch;
    const std::string log = scratch.File("game.log");
    const pid_t game = StartOnDisplay(display, scratch, {"--fullscreen", "--display", screen.display}, log);
    ASSERT_GT(game, 0);

    ScreenRect window;
    const bool shown = WaitUntil([&] { return display.FindWindow("Vorlax 4", &window); }, kSafetyNet);
    // The window covers the screen once it is shown; the boot screen's lines then come up in it.
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    const bool drawn = shown && WaitUntil([&] {
                         display.FindWindow("Vorlax 4", &window);
                         rgb = display.Picture(&width, &height);
                         return window.width == kScreenWidth && !rgb.empty() &&
                                LitPixels(rgb, width, height, screen.pictureLeft, screen.pictureRight) > 0;
                       }, kSafetyNet);
    // The pointer stands over the cabinet's window, where it is not shown.
    const bool pointerShown = display.PointerShown();
    kill(game, SIGTERM);
    EXPECT_EQ(WaitForExit(game, kSafetyNet), 0) << ReadTextFile(log);
    ASSERT_TRUE(shown) << "no window was shown\n" << ReadTextFile(log);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, kScreenWidth);
    EXPECT_EQ(window.height, kScreenHeight);
    ASSERT_TRUE(drawn) << "the picture never showed on the screen\n" << ReadTextFile(log);
    EXPECT_FALSE(pointerShown);
    // Outside the picture the letterbox stays black.
    EXPECT_EQ(LitPixels(rgb, width, height, 0, screen.pictureLeft), 0u);
    EXPECT_EQ(LitPixels(rgb, width, height, screen.pictureRight, kScreenWidth), 0u);
  }
}

// The display goes away under the game: its X server ends, or another client closes the game's
// connection while the server runs on (as xkill does). Either way the game ends with status 3,
// its line says which, and it starts again at once on its run folder.
TEST(CabinetDisplay, AGameWhoseDisplayGoesAwayEndsAndStartsAgainOnItsRunFolder) {
  struct LossCase {
    const char* what;
    bool serverEnds;  // else another client closes the game's connection
    // The line: "video: ", the subject, the display's name and the event.
    std::string subject;
    std::string event;
  };
  const LossCase cases[] = {
      {"the X server ends", true, "the display ", " went away; the game ends (status 3)"},
      {"another client closes the game's connection", false, "the connection to the display ",
       " was closed (the X server runs on: another client closed it); the game ends (status 3)"},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualDisplay display(1280, 720);
    ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
    ScratchDirectory scratch;
    const std::string log = scratch.File("game.log");
    const pid_t game = StartOnDisplay(display, scratch, {}, log);
    ASSERT_GT(game, 0);
    const bool shown = WaitUntilPlaying(display, log);
    const bool lost = shown && (c.serverEnds ? (display.End(), true) : display.KillClient("Vorlax 4"));
    const int status = WaitForExit(game, kSafetyNet);
    ASSERT_TRUE(shown) << ReadTextFile(log);
    ASSERT_TRUE(lost);
    EXPECT_EQ(status, kDisplayGoneStatus) << ReadTextFile(log);
    EXPECT_NE(ReadTextFile(log).find("video: " + c.subject + display.Name() + c.event), std::string::npos)
        << ReadTextFile(log);

    // The lock of the run folder went with the process: the cabinet starts again on it.
    const std::string again = scratch.File("again.log");
    const pid_t restarted = SpawnGame({"--headless", "--frames", "2", "--run-dir", scratch.File("run"),
                                       "--backup-dir", scratch.File("backup"), "--lan-port", OwnLanPort()},
                                      again);
    EXPECT_EQ(WaitForExit(restarted, kSafetyNet), 0) << ReadTextFile(again);
  }
}

// A game started before its X server is up, or with no DISPLAY at all (a service of the system
// manager), would play unseen on SDL's fallback driver and take coins: it ends at once with the
// start-up's status and says which display and why, so that its supervisor starts it again.
TEST(CabinetDisplay, AGameThatCannotOpenItsDisplayEndsWithStatusOneAndSaysWhy) {
  struct NoDisplayCase {
    const char* what;
    std::string display;  // DISPLAY's value; empty: not set
    std::string line;
  };
  const std::string silent = DisplayWithNoServer();
  const NoDisplayCase cases[] = {
      {"a display where no server listens", silent,
       "video: cannot open the display " + silent + " (no X server accepts a connection there)"},
      {"no DISPLAY", "", "video: cannot open a display (DISPLAY is not set)"},
  };
  for (const NoDisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    const std::string log = scratch.File("game.log");
    // The tests' own driver without a display (SDL_VIDEODRIVER) is left out, as it is on a
    // cabinet, and so is any other display SDL could fall back on.
    std::vector<std::string> environment = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"};
    if (!c.display.empty()) environment.back() = "DISPLAY=" + c.display;
    const pid_t game = SpawnProgram(GameProgram(),
                                    {"--fullscreen", "--frames", kFramesWithoutADisplay, "--run-dir",
                                     scratch.File("run"), "--backup-dir", scratch.File("backup"),
                                     "--lan-port", OwnLanPort()},
                                    log, std::string(), environment);
    ASSERT_GT(game, 0);
    EXPECT_EQ(WaitForExit(game, kSafetyNet), kStartFailedStatus) << ReadTextFile(log);
    EXPECT_NE(ReadTextFile(log).find(c.line), std::string::npos) << ReadTextFile(log);
    // Its reason was said: no other line says that the start-up failed, by a code or otherwise.
    EXPECT_EQ(ReadTextFile(log).find("start-up failed"), std::string::npos) << ReadTextFile(log);
    EXPECT_EQ(ReadTextFile(log).find("0x8"), std::string::npos) << ReadTextFile(log);
    // It ended before its first scene: nothing was played unseen.
    EXPECT_EQ(ReadTextFile(log).find("scene 0 "), std::string::npos) << ReadTextFile(log);
  }
}

// Another client destroys the game's window: nothing can be shown any more, so the game ends as
// when its display goes away, whether or not a stop signal came meanwhile. Its requests about
// the window fail until then; each kind is said once, not once a frame.
TEST(CabinetDisplay, AGameWhoseWindowAnotherClientDestroysEndsAsWhenItsDisplayGoesAway) {
  struct DestroyedCase {
    const char* what;
    bool terminate;  // a stop signal right after the window went
    std::set<int> statuses;
  };
  const DestroyedCase cases[] = {
      {"left alone", false, {kDisplayGoneStatus}},
      // Whichever comes first ends it: the stop request (a normal end) or the window's loss.
      {"asked to stop at once", true, {0, kDisplayGoneStatus}},
  };
  for (const DestroyedCase& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualDisplay display(1280, 720);
    ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
    ScratchDirectory scratch;
    const std::string log = scratch.File("game.log");
    const pid_t game = StartOnDisplay(display, scratch, {"--frames", kFramesAtMost}, log);
    ASSERT_GT(game, 0);
    const bool shown = WaitUntilPlaying(display, log);
    const bool destroyed = shown && display.DestroyWindow("Vorlax 4");
    if (c.terminate) kill(game, SIGTERM);
    const int status = WaitForExit(game, kSafetyNet);
    ASSERT_TRUE(shown) << ReadTextFile(log);
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(c.statuses.count(status), 1u) << "status " << status << "\n" << ReadTextFile(log);
    const std::string text = ReadTextFile(log);
    if (status == kDisplayGoneStatus) {
      EXPECT_NE(text.find("video: the game's window on the display " + display.Name() +
                          " was destroyed by another client; the game ends (status 3)"),
                std::string::npos)
          << text;
    }
    const std::vector<std::string> failed = FailedRequestLines(text);
    const std::set<std::string> kinds(failed.begin(), failed.end());
    EXPECT_EQ(kinds.size(), failed.size()) << text;
  }
}
