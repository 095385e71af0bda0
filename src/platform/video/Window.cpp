#include "platform/video/Window.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/input/Keyboard.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/LaunchSettings.h"
#include "platform/video/SdlVideo.h"
#include "platform/system/WindowBeacon.h"

namespace platform {
namespace {

constexpr int kMaxClasses = 8;
constexpr int kMaxWindows = 8;
constexpr int kMaxNameLength = 64;
constexpr int kQueueCapacity = 256;
// FindWindow answers for a window of another process with a small number: 1..kMaxWindows never
// collides with an SDL window's address.
constexpr WindowHandle kMaxRemoteHandle = kMaxWindows;

struct ClassRecord {
  char16_t name[kMaxNameLength];
  WindowProcedure procedure;
  uint32_t style;
};

struct WindowRecord {
  WindowHandle handle = 0;  // 0: slot free
  int classIndex = -1;
  char16_t title[kMaxNameLength] = {};
  uint32_t style = 0;
  WindowBeacon beacon;
};

ClassRecord classes[kMaxClasses];
int classCount = 0;
WindowRecord windows[kMaxWindows];
char16_t remoteClasses[kMaxWindows][kMaxNameLength];
int remoteCount = 0;

Message queue[kQueueCapacity];
int queueHead = 0;
int queueCount = 0;
bool quitPosted = false;
int32_t quitCode = 0;
uintptr_t instanceHandle = 0;
// SDL windows of destroyed windows that a graphics context was still current on. The device is
// released after its window on shut-down, and it needs the context until then, so such a window
// is only hidden and goes once no context is current on it any more.
SDL_Window* retiredWindows[kMaxWindows] = {};
uint32_t videoStarts = 0;  // counts the times video came up for a window

bool SameName(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kMaxNameLength; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// Names longer than a record holds are refused rather than cut, so two long names never match.
bool CopyName(char16_t* target, const char16_t* source) {
  if (source == nullptr) return false;
  for (int i = 0; i < kMaxNameLength; ++i) {
    target[i] = source[i];
    if (source[i] == 0) return true;
  }
  target[0] = 0;
  return false;
}

// UTF-16 to UTF-8 for SDL; unpaired surrogates become U+FFFD.
std::string Utf8Of(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; *c != 0; ++c) {
    uint32_t code = *c;
    if (code >= 0xD800 && code <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
      ++c;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The title the desktop shows. Cabinets on one machine open alike, so each adds what sets it
// apart, its LAN address or else its run folder, for a person or a window search to tell them
// apart. The window's own title (GetWindowTitle) stays the game's.
std::string ShownTitle(const char16_t* title) {
  std::string shown = Utf8Of(title);
  const LaunchSettings& settings = Settings();
  const std::string& cabinet = !settings.lanAddress.empty() ? settings.lanAddress : settings.runDir;
  if (!cabinet.empty()) shown += " (" + cabinet + ")";
  return shown;
}

int FindClass(const char16_t* name) {
  for (int i = 0; i < classCount; ++i) {
    if (SameName(classes[i].name, name)) return i;
  }
  return -1;
}

WindowRecord* Lookup(WindowHandle window) {
  if (window <= kMaxRemoteHandle) return nullptr;
  for (WindowRecord& record : windows) {
    if (record.handle == window) return &record;
  }
  return nullptr;
}

const char16_t* RemoteClass(WindowHandle window) {
  if (window == 0 || window > static_cast<WindowHandle>(remoteCount)) return nullptr;
  return remoteClasses[window - 1];
}

intptr_t SendToProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowRecord* record = Lookup(window);
  if (record == nullptr) return 0;
  return classes[record->classIndex].procedure(window, message, wParam, lParam);
}

WindowHandle WindowOfSdlId(uint32_t sdlWindowId) {
  SDL_Window* sdlWindow = SDL_GetWindowFromID(sdlWindowId);
  if (sdlWindow == nullptr) return 0;
  return Lookup(WindowHandleOf(sdlWindow)) != nullptr ? WindowHandleOf(sdlWindow) : 0;
}

// The window that stands for the whole program when the system asks it to end.
WindowHandle MainWindow() {
  for (const WindowRecord& record : windows) {
    if (record.handle != 0) return record.handle;
  }
  return 0;
}

// The pointer is over a window's client area: the window chooses its cursor (WM_SETCURSOR).
void PostPointerOver(uint32_t sdlWindowId) {
  if (WindowHandle window = WindowOfSdlId(sdlWindowId)) {
    PostMessage(window, kWmSetCursor, window, kHitClient | static_cast<intptr_t>(kWmMouseMove) << 16);
  }
}

void TranslateSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // also a termination signal
      if (WindowHandle main = MainWindow()) PostMessage(main, kWmClose, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (WindowHandle window = WindowOfSdlId(event.window.windowID)) {
          PostMessage(window, kWmClose, 0, 0);
        }
      }
      // The pointer comes over the window also when the window appears under it (a full-screen
      // window always does): the window then chooses its cursor as on a movement.
      if (event.window.event == SDL_WINDOWEVENT_ENTER) PostPointerOver(event.window.windowID);
      break;
    case SDL_MOUSEMOTION:
      PostPointerOver(event.motion.windowID);
      break;
    case SDL_KEYDOWN:
      if (event.key.repeat == 0) NoteKeyDown(event.key.keysym.scancode);
      break;
    default:
      break;
  }
}

// Requests of other processes to raise one of our windows.
void PollBeacons() {
  for (WindowRecord& record : windows) {
    if (record.handle == 0 || record.beacon.TakeRaiseRequests() == 0) continue;
    OutputDebugString("platform: another instance asked to raise the window\n");
    SetForegroundWindow(record.handle);
  }
}

// Destroys an SDL window and gives its video start back, or retires it while a context is current
// on it.
void DestroyOrRetire(WindowHandle window) {
  SDL_Window* sdlWindow = SdlWindowOf(window);
  if (SDL_GL_GetCurrentWindow() == sdlWindow) {
    for (SDL_Window*& slot : retiredWindows) {
      if (slot == nullptr) {
        SDL_HideWindow(sdlWindow);
        slot = sdlWindow;
        return;
      }
    }
  }
  DestroyGameWindow(window);
  StopVideo();
}

void SweepRetiredWindows() {
  for (SDL_Window*& slot : retiredWindows) {
    if (slot == nullptr || SDL_GL_GetCurrentWindow() == slot) continue;
    DestroyGameWindow(WindowHandleOf(slot));
    StopVideo();
    slot = nullptr;
  }
}

void PumpSystemEvents() {
  PollBeacons();
  SweepRetiredWindows();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) TranslateSdlEvent(event);
}

bool TakeMessage(Message* message, bool remove) {
  if (queueCount > 0) {
    *message = queue[queueHead];
    if (remove) {
      queueHead = (queueHead + 1) % kQueueCapacity;
      --queueCount;
    }
    return true;
  }
  // As on the desktop, the quit message comes only once every posted message has been taken.
  if (!quitPosted) return false;
  *message = Message{0, kWmQuit, static_cast<uintptr_t>(quitCode), 0};
  if (remove) quitPosted = false;
  return true;
}

}  // namespace

bool RegisterClass(const WindowClass& windowClass) {
  if (windowClass.procedure == nullptr || windowClass.className == nullptr) return false;
  if (classCount == kMaxClasses || FindClass(windowClass.className) >= 0) return false;
  ClassRecord& record = classes[classCount];
  if (!CopyName(record.name, windowClass.className)) return false;
  record.procedure = windowClass.procedure;
  record.style = windowClass.style;
  ++classCount;
  return true;
}

WindowHandle CreateWindow(const char16_t* className, const char16_t* title, uint32_t style,
                          int32_t, int32_t, int32_t width, int32_t height) {
  const int classIndex = className != nullptr ? FindClass(className) : -1;
  if (classIndex < 0) return 0;
  WindowRecord* record = nullptr;
  for (WindowRecord& candidate : windows) {
    if (candidate.handle == 0 && record == nullptr) record = &candidate;
  }
  if (record == nullptr) return 0;
  SweepRetiredWindows();
  const char16_t* titleText = title != nullptr ? title : u"";
  if (!CopyName(record->title, titleText)) return 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) ++videoStarts;
  if (!StartVideo()) return 0;
  const WindowHandle handle = CreateGameWindow(ShownTitle(titleText).c_str(), width, height);
  if (handle == 0) {
    StopVideo();
    return 0;
  }
  record->handle = handle;
  record->classIndex = classIndex;
  record->style = style;
  // Without the socket the window still works; only other processes cannot find it.
  if (!record->beacon.Open(className)) {
    OutputDebugString("platform: the window cannot be found by other processes\n");
  }
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  WindowRecord* record = Lookup(window);
  if (record == nullptr) return false;
  SendToProcedure(window, kWmDestroy, 0, 0);
  record->beacon.Close();
  record->handle = 0;
  record->classIndex = -1;
  DestroyOrRetire(window);
  return true;
}

WindowHandle FindWindow(const char16_t* className) {
  if (className == nullptr) return 0;
  const int classIndex = FindClass(className);
  for (const WindowRecord& record : windows) {
    if (record.handle != 0 && record.classIndex == classIndex) return record.handle;
  }
  if (!RemoteWindowExists(className)) return 0;
  for (int i = 0; i < remoteCount; ++i) {
    if (SameName(remoteClasses[i], className)) return static_cast<WindowHandle>(i + 1);
  }
  if (remoteCount == kMaxWindows || !CopyName(remoteClasses[remoteCount], className)) return 0;
  return static_cast<WindowHandle>(++remoteCount);
}

bool SetForegroundWindow(WindowHandle window) {
  if (const char16_t* remote = RemoteClass(window)) return RaiseRemoteWindow(remote);
  if (Lookup(window) == nullptr) return false;
  SDL_RaiseWindow(SdlWindowOf(window));
  return true;
}

bool GetClientRect(WindowHandle window, ClientRect* rect) {
  if (Lookup(window) == nullptr || rect == nullptr) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(SdlWindowOf(window), &width, &height);
  *rect = ClientRect{0, 0, width, height};
  return true;
}

const char16_t* GetWindowTitle(WindowHandle window) {
  WindowRecord* record = Lookup(window);
  return record != nullptr ? record->title : nullptr;
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (queueCount == kQueueCapacity) return false;
  queue[(queueHead + queueCount) % kQueueCapacity] = Message{window, message, wParam, lParam};
  ++queueCount;
  return true;
}

void PostQuitMessage(int32_t exitCode) {
  quitPosted = true;
  quitCode = exitCode;
}

bool PeekMessage(Message* message, bool remove) {
  if (message == nullptr) return false;
  PumpSystemEvents();
  return TakeMessage(message, remove);
}

bool GetMessage(Message* message) {
  if (message == nullptr) return false;
  for (;;) {
    PumpSystemEvents();
    if (TakeMessage(message, true)) return message->message != kWmQuit;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      SDL_WaitEventTimeout(nullptr, 10);
    } else {
      SDL_Delay(10);
    }
  }
}

// Keys are read as device state, not as character messages, so there is nothing to translate.
bool TranslateMessage(const Message&) { return false; }

intptr_t DispatchMessage(const Message& message) {
  return SendToProcedure(message.window, message.message, message.wParam, message.lParam);
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  if (message == kWmClose) DestroyWindow(window);
  return 0;
}

// SDL frees its cursors when video stops, so the shared arrow is made again after a restart.
CursorHandle LoadArrowCursor() {
  static SDL_Cursor* arrow = nullptr;
  static uint32_t arrowVideoStart = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  if (arrow == nullptr || arrowVideoStart != videoStarts) {
    arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    arrowVideoStart = videoStarts;
  }
  return reinterpret_cast<CursorHandle>(arrow);
}

void SetCursor(CursorHandle cursor) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (cursor == 0) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
  SDL_ShowCursor(SDL_ENABLE);
}

uintptr_t GetInstanceHandle() { return instanceHandle; }

void SetInstanceHandle(uintptr_t instance) { instanceHandle = instance; }

}  // namespace platform
