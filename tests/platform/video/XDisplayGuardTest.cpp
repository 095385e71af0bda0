// Video started on an X server of the test's own, as a cabinet's game runs.
// The test framework comes before the X library, whose macros (None) would break its names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"
#include "support/VirtualDisplay.h"
#include "tests/platform/video/ChildGameWindow.h"

namespace {

// Window ids of a client lie in its own id range, so this one names no window: BadWindow.
constexpr Window kNoWindow = 0x3FFFFF;
// Only a safety net: a child that waits for ever is ended by the alarm, which fails its test.
constexpr unsigned kChildSafetySeconds = 60;

// An environment variable set for the test and put back after it.
class KeptVariable {
 public:
  KeptVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  KeptVariable(const KeptVariable&) = delete;
  KeptVariable& operator=(const KeptVariable&) = delete;
  ~KeptVariable() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// SDL's video on the test's X server, with the game's handlers; the test's own connection makes
// the requests that fail (the handlers are the process's, whichever connection failed).
class XDisplayGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.IsUp()) << "Xvfb could not be started";
    wasHeadless_ = platform::Settings().headless;
    platform::Settings().headless = false;
    ASSERT_TRUE(platform::StartVideo());
    started_ = true;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    connection_ = XOpenDisplay(display_.Name().c_str());
    ASSERT_NE(connection_, nullptr);
  }
  void TearDown() override {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    if (started_) platform::StopVideo();
    platform::Settings().headless = wasHeadless_;
  }

  // Asks about a window that does not exist; the reply is the error.
  void AskAboutNoWindow() {
    XWindowAttributes attributes;
    XGetWindowAttributes(connection_, kNoWindow, &attributes);
    XSync(connection_, False);
  }

  static size_t LinesWith(const platform::DebugCapture& capture, const std::string& part) {
    const std::vector<std::string> texts = capture.Texts();
    return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
      return text.find(part) != std::string::npos;
    }));
  }

  VirtualDisplay display_{640, 480};
  KeptVariable driver_{"SDL_VIDEODRIVER", "x11"};
  KeptVariable displayName_{"DISPLAY", display_.Name()};
  bool wasHeadless_ = false;
  bool started_ = false;
  Display* connection_ = nullptr;
};

}  // namespace

// A request the server refuses (about a window that is gone, as when a window manager replaces
// one under the running game) is said on the debug output, and the program goes on: Xlib's own
// handler would end it.
TEST_F(XDisplayGuardTest, ARefusedXRequestIsSaidAndTheProgramGoesOn) {
  platform::DebugCapture capture;
  AskAboutNoWindow();
  // Request 3 is GetWindowAttributes.
  EXPECT_TRUE(capture.Contains("video: X request 3.0 failed (BadWindow"));
}

// A window that is gone makes the same requests fail every frame: each kind is said when it
// first fails, and how often it failed comes once, when video stops.
TEST_F(XDisplayGuardTest, ARequestThatFailsAgainAndAgainIsSaidOnceAndCountedWhenVideoStops) {
  platform::DebugCapture capture;
  for (int frame = 0; frame < 5; ++frame) AskAboutNoWindow();
  EXPECT_EQ(LinesWith(capture, "video: X request 3.0 failed (BadWindow"), 1u);
  EXPECT_EQ(LinesWith(capture, "failed 5 time(s) in all"), 0u) << "counted only at the end";

  platform::StopVideo();
  started_ = false;
  EXPECT_EQ(LinesWith(capture, "video: X request 3.0 failed 5 time(s) in all (BadWindow"), 1u);
}

namespace {

// Another client destroys the game's window, and the game's next request about it, here the
// game destroying it at its shut-down, finds it gone: the game ends as when its display goes away
// (status 3). SDL would hide the window first and wait for ever for the server to say it is
// hidden.
[[noreturn]] void ShutDownAfterAnotherClientDestroyedTheWindow(const std::string& displayName) {
  ::alarm(kChildSafetySeconds);
  const ChildGameWindow game = ShowGameWindowInChild();
  Display* other = XOpenDisplay(displayName.c_str());
  if (other == nullptr) std::_Exit(12);
  XDestroyWindow(other, game.window);
  XSync(other, False);
  platform::DestroyGameWindow(game.handle);
  std::_Exit(0);
}

}  // namespace

TEST(XDisplayGuardDeathTest, AGameWindowThatAnotherClientDestroyedEndsTheGameAsALostDisplay) {
  VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
  KeptVariable driver("SDL_VIDEODRIVER", "x11");
  KeptVariable displayName("DISPLAY", display.Name());
  const bool wasHeadless = platform::Settings().headless;
  // Forked here: the child starts video on the test's display, which stays the test's.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(ShutDownAfterAnotherClientDestroyedTheWindow(display.Name()),
              testing::ExitedWithCode(3),
              "video: the game's window on the display " + display.Name() +
                  " was destroyed by another client; the game ends \\(status 3\\)");
  platform::Settings().headless = wasHeadless;
}

namespace {

// How the child's display is lost.
enum class Loss {
  kWindowDestroyed,   // another client destroys the game's window
  kConnectionKilled,  // another client closes the game's connection (XKillClient, as xkill does)
};

// The game's window on the display, its failed requests counted first: five about a window that
// does not exist, on a connection of the child's own (the handlers are the process's). Then the
// display is lost, and the game ends with status 3.
[[noreturn]] void LoseTheDisplayAfterFailedRequests(const std::string& displayName, Loss loss) {
  ::alarm(kChildSafetySeconds);
  const ChildGameWindow game = ShowGameWindowInChild();
  Display* own = XOpenDisplay(displayName.c_str());
  Display* other = XOpenDisplay(displayName.c_str());
  if (own == nullptr || other == nullptr) std::_Exit(12);
  for (int i = 0; i < 5; ++i) {
    XWindowAttributes attributes;
    XGetWindowAttributes(own, kNoWindow, &attributes);
    XSync(own, False);
  }
  if (loss == Loss::kWindowDestroyed) {
    XDestroyWindow(other, game.window);
    XSync(other, False);
    platform::DestroyGameWindow(game.handle);
  } else {
    XKillClient(other, game.window);
    XSync(other, False);
    // The game's next round trip finds its connection closed.
    XSync(game.display, False);
  }
  std::_Exit(0);
}

}  // namespace

// The game that ends with its display says, before it ends, how often each failed request
// failed: when video stops normally it says so, and a lost display must not swallow the count.
TEST(XDisplayGuardDeathTest, AGameThatLosesItsDisplaySaysHowOftenEachRequestFailedBeforeItEnds) {
  struct LossCase {
    const char* what;
    Loss loss;
  };
  for (const LossCase& c : {LossCase{"window destroyed", Loss::kWindowDestroyed},
                            LossCase{"connection closed", Loss::kConnectionKilled}}) {
    SCOPED_TRACE(c.what);
    VirtualDisplay display(640, 480);
    ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
    KeptVariable driver("SDL_VIDEODRIVER", "x11");
    KeptVariable displayName("DISPLAY", display.Name());
    const bool wasHeadless = platform::Settings().headless;
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(LoseTheDisplayAfterFailedRequests(display.Name(), c.loss), testing::ExitedWithCode(3),
                "video: X request 3\\.0 failed 5 time\\(s\\) in all \\(BadWindow");
    platform::Settings().headless = wasHeadless;
  }
}
