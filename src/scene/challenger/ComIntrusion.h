#pragma once
// The computer-challenger screen: after a won arcade battle whose next route battle is the
// rival battle or the bonus battle against a hidden opponent, the arcade battle scene plays a
// short announcement over the frozen last frame before it fades to the next loading scene. Two
// variants, each one layout in its own sprite package: the rival screen (a dark shade under the
// layout for 181 frames, then a 21-frame fade to black) and the secret screen (the layout alone
// for 181 frames). One screen exists at a time; the state lives in this module.
#include <cstdint>

class TaskList;
#include "core/Task.h"

enum ComIntrusionVariant : int32_t {
  kComIntrusionRival = 0,
  kComIntrusionSecret = 1,
  kComIntrusionNone = 2,
};

constexpr int32_t kComIntrusionFrames = 180;

// Starts loading the variant's package ("Game\Intrusion\rival.emz" or "secret.emz") and makes
// the sprite list; a screen loaded before is released first. A variant other than 0 or 1 does
// nothing and gives 1; otherwise 0. synchronous reads the file at once (tests).
int32_t LoadComIntrusion(int32_t variant, int32_t synchronous = 0);
// 0 until the file has loaded; then the package is made from it and the result is 1. A file that
// cannot be read or a package that does not bind also gives 1 (the screen then shows nothing),
// after the debug output has named the file.
int32_t ComIntrusionReady();
// Adds "COM INTRUSION UPDATE" and "COM INTRUSION RENDER" to the groups (those not running yet),
// starts the layout from its first frame and silences the sound output.
void ShowComIntrusion(TaskList* updateGroup, TaskList* renderGroup);
// Releases both tasks, silences the sound output and takes the layout off the list.
void StopComIntrusion();
// StopComIntrusion, then frees the file, the list, the layout and the package.
void ReleaseComIntrusion();

// The screen is showing until its update task ends itself.
int32_t IsComIntrusionRunning();
TaskHandle GetComIntrusionUpdateTask();
TaskHandle GetComIntrusionRenderTask();
int32_t GetComIntrusionVariant();
// 1 once a layout is bound to the list (a show after a successful load).
int32_t IsComIntrusionLayoutBound();
const char* GetComIntrusionLayoutName();
