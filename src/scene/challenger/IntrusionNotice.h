#pragma once
// The challenger notice: when a second player enters a game against the computer, the running
// scene freezes and this announcement plays over it for 201 frames, then fades to black over 21
// frames; its picture stays until the arcade flow stops it. The package "intrusion" is loaded
// once at game initialisation and kept until shutdown.
#include <cstdint>

class TaskList;
#include "core/Task.h"

constexpr int32_t kIntrusionNoticeFrames = 200;

// Clears the tasks, counter and flags, reads "Game\Intrusion\intrusion.emz" and makes the sprite
// list. A package that cannot be read leaves the notice empty (its timing stays).
void LoadIntrusionNotify();
// Adds "INTRUSION NOTIFY UPDATE" and "INTRUSION NOTIFY RENDER" (those not running), starts the
// layout, silences the sound output and brings sound categories 4 to 6 to full volume.
void ShowIntrusionNotify(TaskList* updateGroup, TaskList* renderGroup);
// Releases both tasks, takes the layout off the list and frees the built layout.
void StopIntrusionNotify();
// StopIntrusionNotify, then frees the list and the package.
void ReleaseIntrusionNotify();

TaskHandle GetIntrusionNotifyUpdateTask();
TaskHandle GetIntrusionNotifyRenderTask();
int32_t IsIntrusionNotifyShowing();
int32_t IsIntrusionNotifyFading();
int32_t IsIntrusionNotifyLoaded();
const char* GetIntrusionNotifyLayoutName();
