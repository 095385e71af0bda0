#pragma once
// A scene that cannot get a file it needs must not leave the cabinet on a black screen with the
// players' credits spent: it names the scene and the file in the debug output and stops the game
// with kErrGameData, which the arcade system's error screen shows.
#include <cstdint>

#include "core/Result.h"

// Writes "scene <scene>: cannot load <file> (<code>)" to the debug output (the most recent
// failed file of the file system when `file` is null) and hands kErrGameData to the sink.
void ReportSceneFailure(const char* scene, const char* file, int32_t code);

// What receives the failure; null restores the default, the application's suspension with the
// code (which takes the cabinet to the error screen).
using SceneFailureSink = void (*)(Result code);
void SetSceneFailureSink(SceneFailureSink sink);
