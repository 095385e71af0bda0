#pragma once
// Windows and their messages, shaped after what the framework calls: a window class with a
// procedure, a window made hidden (the graphics device shows it), a message queue read with
// PeekMessage / GetMessage and handed to the procedure by DispatchMessage. Window-system events
// (SDL) become messages: closing the window is WM_CLOSE, whose default handling destroys the
// window (WM_DESTROY); pointer movement over it is WM_SETCURSOR. Main thread only.
#include <cstdint>

namespace platform {

using WindowHandle = uintptr_t;  // the SDL window (SdlVideo.h); 0 = none
using CursorHandle = uintptr_t;  // 0 = no cursor
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr intptr_t kHitClient = 1;  // hit-test code of the client area, low word of WM_SETCURSOR's lParam

constexpr uint32_t kWsPopup = 0x80000000u;
constexpr int32_t kCwUseDefault = static_cast<int32_t>(0x80000000u);

struct WindowClass {
  uint32_t style;
  WindowProcedure procedure;
  const char16_t* className;
};

struct Message {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

struct ClientRect {
  int32_t left, top, right, bottom;
};

// False when the class exists already or the description is incomplete.
bool RegisterClass(const WindowClass& windowClass);
// A hidden window of a registered class (video is started for it); 0 when the class is unknown
// or no window can be made. Other processes can find it by its class (FindWindow) while it lives.
WindowHandle CreateWindow(const char16_t* className, const char16_t* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height);
// Sends WM_DESTROY to the procedure, then removes the window and stops video for it.
bool DestroyWindow(WindowHandle window);
// A window of the class in this process or, failing that, in another one; 0 when none.
WindowHandle FindWindow(const char16_t* className);
// Raises the window; one of another process is asked to raise itself.
bool SetForegroundWindow(WindowHandle window);
bool GetClientRect(WindowHandle window, ClientRect* rect);
// The title the window was made with. The desktop shows it followed by the cabinet's LAN address
// (or else its run folder) in brackets, when the launcher was given one.
const char16_t* GetWindowTitle(WindowHandle window);

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int32_t exitCode);
// True when a message is waiting; with remove it is taken off the queue.
bool PeekMessage(Message* message, bool remove);
// Waits for a message; returns false for WM_QUIT.
bool GetMessage(Message* message);
bool TranslateMessage(const Message& message);
intptr_t DispatchMessage(const Message& message);
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The shared standard arrow; SetCursor(0) hides the pointer.
CursorHandle LoadArrowCursor();
void SetCursor(CursorHandle cursor);

// The program's instance handle, stored by the entry point.
uintptr_t GetInstanceHandle();
void SetInstanceHandle(uintptr_t instance);

}  // namespace platform
