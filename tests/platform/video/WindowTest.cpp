/*
 * Tests the window layer built on SDL: windows, the message queue, and how SDL events become
 * window messages. Each test starts from the fixture, which turns on headless mode and registers
 * one class whose procedure records every message in `received`. It then creates a popup window of
 * that class. Tests push SDL events or post messages, pump them with PeekMessage, GetMessage and
 * DispatchMessage, and check what reached the procedure. TearDown destroys the window if it still
 * exists, then empties the queue so no message or quit reaches the next test.
 */
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/input/Keyboard.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"
#include "platform/video/Window.h"
#include "platform/system/WindowBeacon.h"
#include "support/ScratchDirectory.h"

namespace {

// Shared by the plain-function procedure and the tests, because the procedure gets no test object;
// SetUp clears it before each window is created.
std::vector<platform::Message> received;

// Records each message, lets default handling act on it (which is what turns a close into a
// destroy), and on a destroy posts quit with code 3.
intptr_t RecordingProcedure(platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  received.push_back({window, message, wParam, lParam});
  // The 3 is the quit code the close test reads back from the quit message's wParam.
  if (message == platform::kWmDestroy) platform::PostQuitMessage(3);
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// One class for the whole test program: classes stay registered for the process.
const char16_t kClass[] = u"Window Test";

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless keeps the window hidden; the run folder set here is what the shown title adds after
    // the game's title.
    platform::Settings().headless = true;
    platform::Settings().runDir = scratch_.File("run");
    // A static local runs the registration once for the whole process. Registering the same class
    // again fails, as the first test checks, so without the static every later SetUp would fail
    // its assert.
    static bool registered =
        platform::RegisterClass(platform::WindowClass{0, &RecordingProcedure, kClass});
    ASSERT_TRUE(registered);
    received.clear();
    // The default position with a zero size yields the 1 by 1 client area the first test checks.
    window_ = platform::CreateWindow(kClass, u"Vorlax \u2163", platform::kWsPopup,
                                     platform::kCwUseDefault, platform::kCwUseDefault, 0, 0);
    ASSERT_NE(window_, 0u);
  }

  void TearDown() override {
    // Several tests destroy the window themselves. Checking FindWindow first keeps TearDown from
    // destroying a handle that is already gone.
    if (platform::FindWindow(kClass) == window_) platform::DestroyWindow(window_);
    platform::Message message;
    // Passing true removes each message, so leftover posted messages and quits are dropped instead
    // of reaching the next test.
    while (platform::PeekMessage(&message, true)) {
    }
    // Clears the run folder so the fixture's scratch path does not stay in the process-wide
    // settings.
    platform::Settings().runDir.clear();
  }

  // Takes and dispatches every waiting message; true when WM_QUIT came.
  bool Drain() {
    platform::Message message;
    // Peeking with false leaves the message queued, so GetMessage takes that same message next.
    // GetMessage returns false on quit, which stops the loop with anything after the quit still
    // queued.
    while (platform::PeekMessage(&message, false)) {
      if (!platform::GetMessage(&message)) return true;
      platform::TranslateMessage(message);
      platform::DispatchMessage(message);
    }
    return false;
  }

  ScratchDirectory scratch_;
  platform::WindowHandle window_ = 0;
};

}  // namespace

TEST_F(Window, IsAHiddenSdlWindowWithTheTitle) {
  SDL_Window* sdlWindow = platform::SdlWindowOf(window_);
  // Headless windows stay hidden.
  EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN);
  // The fixture's run folder sets this cabinet apart on the desktop.
  EXPECT_EQ(std::string(SDL_GetWindowTitle(sdlWindow)),
            "Vorlax \xE2\x85\xA3 (" + scratch_.File("run") + ")");
  platform::ClientRect rect{};
  ASSERT_TRUE(platform::GetClientRect(window_, &rect));
  // A zero-size request still gives a 1 by 1 client area.
  EXPECT_EQ(rect.right, 1);
  EXPECT_EQ(rect.bottom, 1);
  EXPECT_EQ(platform::FindWindow(kClass), window_);
  EXPECT_EQ(platform::FindWindow(u"No Such Class"), 0u);
  // The class is already registered from SetUp, so a second registration fails.
  EXPECT_FALSE(platform::RegisterClass(platform::WindowClass{0, &RecordingProcedure, kClass}));
  // An unregistered class yields handle 0 rather than a window.
  EXPECT_EQ(platform::CreateWindow(u"No Such Class", u"", 0, 0, 0, 0, 0), 0u);
}

// Two cabinets on one machine open alike: the shown title adds the LAN address, else the run
// folder, while the window's own title (by which the game knows it) stays the game's.
TEST_F(Window, ShownTitleNamesTheCabinet) {
  struct Case {
    const char* lanAddress;
    bool runDir;
    std::string shown;
  };
  const std::string run = scratch_.File("run");
  const Case cases[] = {
      {"", false, "Vorlax \xE2\x85\xA3"},
      {"", true, "Vorlax \xE2\x85\xA3 (" + run + ")"},
      {"127.0.0.3", true, "Vorlax \xE2\x85\xA3 (127.0.0.3)"},
      {"127.0.0.2", false, "Vorlax \xE2\x85\xA3 (127.0.0.2)"},
  };
  // Destroys the fixture's window so each case's window is the only one of the class; TearDown
  // then sees FindWindow differ from window_ and skips it.
  ASSERT_TRUE(platform::DestroyWindow(window_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    platform::Settings().lanAddress = c.lanAddress;
    platform::Settings().runDir = c.runDir ? run : std::string();
    const platform::WindowHandle window =
        platform::CreateWindow(kClass, u"Vorlax \u2163", platform::kWsPopup,
                               platform::kCwUseDefault, platform::kCwUseDefault, 0, 0);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(platform::SdlWindowOf(window))), c.shown);
    EXPECT_EQ(std::u16string(platform::GetWindowTitle(window)), u"Vorlax \u2163");
    platform::DestroyWindow(window);
  }
  // Puts the settings back as SetUp left them, so TearDown's clearing is the only cleanup needed.
  platform::Settings().lanAddress.clear();
  platform::Settings().runDir = run;
}

TEST_F(Window, PostedMessagesReachTheProcedureInOrderAndQuitComesLast) {
  // Quit is posted before the two messages but is expected to come out after them.
  platform::PostQuitMessage(9);
  platform::PostMessage(window_, 0x0400, 1, 2);
  platform::PostMessage(window_, 0x0401, 3, 4);
  platform::Message message;
  ASSERT_TRUE(platform::PeekMessage(&message, false));
  EXPECT_EQ(message.message, 0x0400u);
  ASSERT_TRUE(platform::PeekMessage(&message, false));  // peeking leaves it waiting
  EXPECT_EQ(message.message, 0x0400u);
  // Drain returns true only because the quit came out after both posted messages.
  EXPECT_TRUE(Drain());
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, 0x0400u);
  EXPECT_EQ(received[1].wParam, 3u);
  EXPECT_EQ(received[1].lParam, 4);
  // GetMessage removed the quit too, so nothing is left.
  EXPECT_FALSE(platform::PeekMessage(&message, false));
}

TEST_F(Window, ClosingTheWindowDestroysItAndQuits) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  // The event names this window by its SDL id; the pump turns it into WM_CLOSE for the matching
  // handle.
  event.window.windowID = SDL_GetWindowID(platform::SdlWindowOf(window_));
  SDL_PushEvent(&event);
  platform::Message message;
  ASSERT_TRUE(platform::PeekMessage(&message, true));
  EXPECT_EQ(message.message, platform::kWmClose);
  // Default handling destroys the window; the resulting WM_DESTROY makes RecordingProcedure post
  // quit 3.
  platform::DispatchMessage(message);  // default handling destroys the window
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, platform::kWmClose);
  EXPECT_EQ(received[1].message, platform::kWmDestroy);
  EXPECT_EQ(platform::FindWindow(kClass), 0u);
  ASSERT_TRUE(platform::PeekMessage(&message, true));
  EXPECT_EQ(message.message, platform::kWmQuit);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(Window, QuitRequestOfTheSystemClosesTheMainWindow) {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  EXPECT_TRUE(Drain());
  // At least two messages: close and destroy come first, and only their order is checked.
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].message, platform::kWmClose);
  EXPECT_EQ(received[1].message, platform::kWmDestroy);
}

// A key that goes down and up again between two looks at the keyboard (a tap shorter than a
// frame, or a frame that took long) is not lost: every keyboard reads it down at its next look,
// once. A held key's repeats are no new presses.
TEST_F(Window, AKeyTappedBetweenTwoLooksReadsAsDownOnceOnEachKeyboard) {
  ASSERT_TRUE(platform::CreateInputSystem());
  // Two keyboards on the same device each read the tap once, so each keeps its own record of what
  // it has already reported.
  platform::Keyboard* game = platform::CreateKeyboard(platform::kSystemKeyboardId);
  platform::Keyboard* panel = platform::CreateKeyboard(platform::kSystemKeyboardId);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(panel, nullptr);
  // Index of key 5 in the state array; 0x80 there means down.
  constexpr uint8_t kKey5 = 0x06;
  SDL_Event event{};
  event.key.keysym.scancode = SDL_SCANCODE_5;
  event.type = SDL_KEYDOWN;
  // Both down and up are queued before any keyboard looks, so the key is already up when read.
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
  Drain();
  uint8_t state[platform::kKeyboardStateSize];
  for (platform::Keyboard* keyboard : {game, panel}) {
    ASSERT_TRUE(keyboard->Acquire());
    ASSERT_TRUE(keyboard->GetDeviceState(state));
    // The first look reports the missed tap as down.
    EXPECT_EQ(state[kKey5], 0x80);
    ASSERT_TRUE(keyboard->GetDeviceState(state));
    EXPECT_EQ(state[kKey5], 0x00) << "one tap reads as down once";
  }
  event.type = SDL_KEYDOWN;
  // A repeat-flagged key down is a held key's repeat, not a new press, so the next look reads it
  // as up.
  event.key.repeat = 1;
  SDL_PushEvent(&event);
  Drain();
  ASSERT_TRUE(game->GetDeviceState(state));
  EXPECT_EQ(state[kKey5], 0x00);
  platform::ReleaseKeyboard(panel);
  platform::ReleaseKeyboard(game);
  platform::ReleaseInputSystem();
}

TEST_F(Window, PointerOverTheWindowAsksForTheCursor) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SDL_GetWindowID(platform::SdlWindowOf(window_));
  SDL_PushEvent(&event);
  // Drain returns false because no quit was posted.
  EXPECT_FALSE(Drain());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, platform::kWmSetCursor);
  // The low 16 bits of lParam carry the hit-test code.
  EXPECT_EQ(received[0].lParam & 0xFFFF, platform::kHitClient);
  platform::SetCursor(platform::LoadArrowCursor());
  platform::SetCursor(0);
}

TEST_F(Window, AnotherProcessFindsTheWindowAndAsksItToComeForward) {
  // Made before the fork, so it captures the debug output the parent writes when it handles the
  // child's request.
  platform::DebugCapture capture;
  const pid_t child = fork();
  if (child == 0) {
    // The child shares this process's window table, so it calls the socket path directly,
    // as FindWindow and SetForegroundWindow do for a window of another process.
    _exit(platform::RaiseRemoteWindow(kClass) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The request is handled by the parent's own pumping, so it drains up to 100 times with a 1 ms
  // pause, about a tenth of a second, until the line appears.
  for (int pass = 0; pass < 100 && !capture.Contains("asked to raise"); ++pass) {
    Drain();
    usleep(1000);
  }
  EXPECT_TRUE(capture.Contains("another instance asked to raise the window"));
}

TEST_F(Window, WindowUnderACurrentContextOutlivesItsDestructionUntilTheContextGoes) {
  SDL_Window* sdlWindow = platform::SdlWindowOf(window_);
  const uint32_t id = SDL_GetWindowID(sdlWindow);
  SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
  // Skips without failing where no OpenGL context can be made.
  if (context == nullptr) GTEST_SKIP() << "no OpenGL here: " << SDL_GetError();
  ASSERT_EQ(SDL_GL_MakeCurrent(sdlWindow, context), 0);
  // The handle leaves the window table at once, so FindWindow no longer sees it.
  ASSERT_TRUE(platform::DestroyWindow(window_));
  EXPECT_EQ(platform::FindWindow(kClass), 0u);
  // The device still draws its last calls through the context: the surface must stay.
  EXPECT_EQ(SDL_GetWindowFromID(id), sdlWindow);
  EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN);
  // Pumping alone does not free the SDL window while the context still exists.
  Drain();
  EXPECT_EQ(SDL_GetWindowFromID(id), sdlWindow);
  SDL_GL_DeleteContext(context);
  // With the context deleted, the next pump frees the SDL window, so its id no longer resolves.
  Drain();
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}
