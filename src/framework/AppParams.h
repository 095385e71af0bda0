#pragma once
// The start-up record the game main fills for Application::Initialize. The Application reads it
// once and keeps no pointer to it.
#include <cstdint>

class AppCallback;

struct AppParams {
  AppCallback* callback = nullptr;   // outermost layer of the chain; must not be null
  int32_t frameCommandWords = 0;     // capacity of the frame command list in 32-bit words
  int32_t frameSortEntries = 0;      // capacity of the frame list in sort entries
  int32_t aspectMode = 0;            // initial aspect mode
  int32_t verticalSync = 0;          // present on the vertical blank
  int32_t exitDelay = 0;             // ms a suspension lasts before the program quits; < 0: for ever
  int32_t cursorVisible = 0;
  const char16_t* windowTitle = nullptr;
  const char16_t* windowClassName = nullptr;  // also names the single-instance mutex
  int32_t wideWidth = 0;             // back-buffer size in aspect mode 2
  int32_t wideHeight = 0;
};
