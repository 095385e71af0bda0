#pragma once
// The game main: builds the three callback layers, starts the Application with the game's
// start-up record, runs the loop (pump first, then the frame) until the pump reports quit and
// shuts everything down.
#include <cstdint>

#include "framework/AppParams.h"

class AppCallback;

// What the launcher adds to a run: neither is part of the game.
struct LaunchHooks {
  int64_t frameLimit = -1;          // request exit after this many frames; negative: run on
  void (*beforeJvsPoll)() = nullptr;  // the simulated cabinet's control panel
};

// The game's start-up record with `callback` as the outermost layer.
AppParams MakeGameParams(AppCallback* callback);

// Exit status of a run that ended with records the backup store could not save (each named on
// stderr); it wins over every other status, that of a lost display too.
constexpr int kRecordsLostStatus = 4;

// The run's end hook: saves the bookkeeping when its figures changed since its last save, then
// every held record once more. 0, or kRecordsLostStatus when a record could not be saved (each
// is named on stderr).
int SaveRecordsAtRunEnd();

// 0 after a run that started; 1 when start-up failed (the reason is on stderr); over either,
// kRecordsLostStatus. From its call on, a stop signal ends a program that is already ending
// (ProgramStop.h).
int GameMain(const LaunchHooks& hooks);
