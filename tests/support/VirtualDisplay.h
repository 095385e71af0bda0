#pragma once
// An X server of the test's own (Xvfb, which ./test installs) with no window manager, as a
// cabinet PC starts one for the game alone, and what a test reads off it: the game's window and
// the picture on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of the size given; it picks a free display number itself.
  VirtualDisplay(int width, int height) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(pipeEnds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) server_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (server_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeEnds[0]);
    if (!number.empty()) name_ = ":" + number;
    if (!name_.empty()) display_ = XOpenDisplay(name_.c_str());
    // A window listed a moment ago may be gone when it is asked about: the question then fails,
    // which must not end the test program as Xlib's own handler would.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~VirtualDisplay() { End(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool IsUp() const { return display_ != nullptr; }
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }

  // Ends the server as a crash or a restart would, under every client it has.
  void End() {
    if (server_ <= 0) return;
    // Our own connection goes first: a broken one would make Xlib end this test program.
    if (display_ != nullptr) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
    kill(server_, SIGKILL);
    int status = 0;
    waitpid(server_, &status, 0);
    server_ = -1;
  }

  // The viewable top-level window whose title starts with `title`, in screen coordinates; false
  // when none.
  bool FindWindow(const std::string& title, ScreenRect* rect) const {
    const Window window = FindWindowId(title);
    return window != 0 && RootRect(window, rect);
  }

  // Destroys the viewable top-level window whose title starts with `title`, as another client
  // of the server may; false when there is none.
  bool DestroyWindow(const std::string& title) {
    const Window window = FindWindowId(title);
    if (window == 0) return false;
    XDestroyWindow(display_, window);
    XSync(display_, False);
    return true;
  }

  // Closes the connection of the client that made the viewable top-level window whose title
  // starts with `title`, as xkill does, while the server runs on; false when there is none.
  bool KillClient(const std::string& title) {
    const Window window = FindWindowId(title);
    if (window == 0) return false;
    XKillClient(display_, window);
    XSync(display_, False);
    return true;
  }

  // True when the pointer's current cursor has a visible pixel.
  bool PointerShown() const {
    if (display_ == nullptr) return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
    if (cursor == nullptr) return false;
    bool shown = false;
    for (int i = 0; i < cursor->width * cursor->height && !shown; ++i) {
      shown = (cursor->pixels[i] >> 24) != 0;
    }
    XFree(cursor);
    return shown;
  }

  // The screen's picture as 8-bit RGB, row by row; empty when it cannot be read.
  std::vector<uint8_t> Picture(int* width, int* height) const {
    std::vector<uint8_t> rgb;
    if (display_ == nullptr) return rgb;
    const int screen = DefaultScreen(display_);
    *width = DisplayWidth(display_, screen);
    *height = DisplayHeight(display_, screen);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0,
                              static_cast<unsigned>(*width), static_cast<unsigned>(*height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return rgb;
    rgb.reserve(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3);
    for (int y = 0; y < *height; ++y) {
      for (int x = 0; x < *width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        rgb.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> 16));
        rgb.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel & image->blue_mask));
      }
    }
    XDestroyImage(image);
    return rgb;
  }

 private:
  // The viewable top-level window whose title starts with `title`; 0 when none.
  Window FindWindowId(const std::string& title) const {
    if (display_ == nullptr) return 0;
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, root, &rootReturn, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      if (IsViewableWithTitle(children[i], title)) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  bool IsViewableWithTitle(Window window, const std::string& title) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
      return false;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) == 0 || name == nullptr) return false;
    const bool named = std::string(name).rfind(title, 0) == 0;
    XFree(name);
    return named;
  }

  bool RootRect(Window window, ScreenRect* rect) const {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    *rect = ScreenRect{x, y, attributes.width, attributes.height};
    return true;
  }

  pid_t server_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};
