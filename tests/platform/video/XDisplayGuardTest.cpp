// Video started on an X server of the test's own, as a cabinet's game runs.
// The test framework comes before the X library, whose macros (None) would break its names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"
#include "support/VirtualDisplay.h"

// A request the server refuses (about a window that is gone, as when a window manager replaces
// one under the running game) is said on the debug output, and the program goes on: Xlib's own
// handler would end it.
TEST(XDisplayGuard, ARefusedXRequestIsSaidAndTheProgramGoesOn) {
  VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.IsUp()) << "Xvfb could not be started";
  const char* oldDriver = getenv("SDL_VIDEODRIVER");
  const std::string keptDriver = oldDriver != nullptr ? oldDriver : "";
  const char* oldDisplay = getenv("DISPLAY");
  const std::string keptDisplay = oldDisplay != nullptr ? oldDisplay : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", display.Name().c_str(), 1);
  const bool wasHeadless = platform::Settings().headless;
  platform::Settings().headless = false;

  ASSERT_TRUE(platform::StartVideo());
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  platform::DebugCapture capture;
  Display* connection = XOpenDisplay(display.Name().c_str());
  ASSERT_NE(connection, nullptr);
  XWindowAttributes attributes;
  // Window ids of a client lie in its own id range, so this one names no window: BadWindow.
  XGetWindowAttributes(connection, 0x3FFFFF, &attributes);
  XSync(connection, False);
  XCloseDisplay(connection);
  // Request 3 is GetWindowAttributes.
  EXPECT_TRUE(capture.Contains("video: X request 3.0 failed (BadWindow"));
  platform::StopVideo();

  platform::Settings().headless = wasHeadless;
  if (keptDriver.empty()) unsetenv("SDL_VIDEODRIVER"); else setenv("SDL_VIDEODRIVER", keptDriver.c_str(), 1);
  if (keptDisplay.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", keptDisplay.c_str(), 1);
}
