// The built game on an X server of its own with no window manager, as a cabinet PC starts one
// for the game alone: full screen it covers the display and its picture is seen, and when the
// display goes away the game ends and can be started again on the same run folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/XDisplayGuard.h"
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

TEST(CabinetDisplay, AGameWhoseDisplayGoesAwayEndsAndStartsAgainOnItsRunFolder) {
  VirtualDisplay display(1280, 720);
  ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
  ScratchDirectory scratch;
  const std::string log = scratch.File("game.log");
  const pid_t game = StartOnDisplay(display, scratch, {}, log);
  ASSERT_GT(game, 0);
  ScreenRect window;
  // Its window is up and the game plays on past its boot screen's first frames.
  const bool shown = WaitUntil([&] {
    return display.FindWindow("Vorlax 4", &window) &&
           ReadTextFile(log).find("scene 0 ") != std::string::npos;
  }, kSafetyNet);
  display.End();
  const int status = WaitForExit(game, kSafetyNet);
  ASSERT_TRUE(shown) << ReadTextFile(log);
  EXPECT_EQ(status, platform::kDisplayLostStatus) << ReadTextFile(log);
  EXPECT_NE(ReadTextFile(log).find("video: the display " + display.Name() + " went away"),
            std::string::npos)
      << ReadTextFile(log);

  // The lock of the run folder went with the process: the cabinet starts again on it.
  const std::string again = scratch.File("again.log");
  const pid_t restarted = SpawnGame({"--headless", "--frames", "2", "--run-dir", scratch.File("run"),
                                     "--backup-dir", scratch.File("backup"), "--lan-port", OwnLanPort()},
                                    again);
  EXPECT_EQ(WaitForExit(restarted, kSafetyNet), 0) << ReadTextFile(again);
}
