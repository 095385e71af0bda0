// A game whose display (here: its window, destroyed by another client) is lost ends at once from
// inside the X library's handler, and what the game must do before its process ends (save the
// records it holds) still runs there, through the run's end hook; the hook's status wins over the
// lost display's.
// The test framework comes before the X library, whose macros (None) would break its names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

#include "platform/system/LaunchSettings.h"
#include "platform/system/RunEndHook.h"
#include "platform/video/SdlVideo.h"
#include "support/VirtualDisplay.h"
#include "tests/platform/video/ChildGameWindow.h"

namespace {

// Only a safety net: a child that waits for ever is ended by the alarm, which fails its test.
constexpr unsigned kSafetySeconds = 60;
// The status the hook gives, as the game's does when records were lost.
constexpr int kHookStatus = 4;

int SayAndGiveStatus() {
  constexpr char kLine[] = "the run's end hook ran\n";
  const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  return kHookStatus;
}

// The window on the display is destroyed by another client; the game's next request about it
// (destroying it at its shut-down) finds it gone and the game ends as with a lost display.
[[noreturn]] void LoseTheWindow(const std::string& displayName, platform::RunEndHook hook) {
  ::alarm(kSafetySeconds);
  platform::SetRunEndHook(hook);
  const ChildGameWindow game = ShowGameWindowInChild();
  Display* other = XOpenDisplay(displayName.c_str());
  if (other == nullptr) std::_Exit(12);
  XDestroyWindow(other, game.window);
  XSync(other, False);
  platform::DestroyGameWindow(game.handle);
  std::_Exit(0);
}

// With a hook that gives a status, the process ends with it, after the display's line and the
// hook's own; without one it ends with the lost display's status 3.
TEST(DisplayLostRunEndDeathTest, TheRunEndHookRunsBeforeTheProcessEndsAndItsStatusWins) {
  VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
  const char* oldDriver = getenv("SDL_VIDEODRIVER");
  const std::string keptDriver = oldDriver != nullptr ? oldDriver : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const char* oldDisplay = getenv("DISPLAY");
  const std::string keptDisplay = oldDisplay != nullptr ? oldDisplay : "";
  setenv("DISPLAY", display.Name().c_str(), 1);
  const bool wasHeadless = platform::Settings().headless;
  // Forked here: the child starts video on the test's display, which stays the test's.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(LoseTheWindow(display.Name(), SayAndGiveStatus), testing::ExitedWithCode(kHookStatus),
              "the game ends \\(status 3\\)\n.*the run's end hook ran\n");
  EXPECT_EXIT(LoseTheWindow(display.Name(), nullptr), testing::ExitedWithCode(3),
              "the game ends \\(status 3\\)\n");
  platform::Settings().headless = wasHeadless;
  if (oldDriver != nullptr) setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
  if (oldDisplay != nullptr) setenv("DISPLAY", keptDisplay.c_str(), 1); else unsetenv("DISPLAY");
}

}  // namespace
