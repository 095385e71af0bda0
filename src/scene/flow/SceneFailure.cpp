/*
 * Turns a scene's failed load into one debug line naming the scene, the file and the code. It then
 * hands kErrGameData to the sink, which is replaceable and by default suspends the application.
 */
#include "scene/flow/SceneFailure.h"

#include <cstdio>

#include "arcade/ArcadeErrorTable.h"
#include "framework/Application.h"
#include "io/FileFailures.h"
#include "io/FileStream.h"
#include "platform/system/DebugOutput.h"

namespace {

void SuspendGame(Result code) { Application::Instance().Suspend(code); }

SceneFailureSink gSink = &SuspendGame;

}  // namespace

void ReportSceneFailure(const char* scene, const char* file, int32_t code) {
  char lastFailed[kFilePathCapacity] = {};
  // A null file falls back to the file system's last failed file, if it has one. Otherwise the
  // line says "its data". A null scene prints "?".
  if (file == nullptr && GetLastFailedFile(lastFailed, sizeof lastFailed)) file = lastFailed;
  char line[kFilePathCapacity + 96];
  std::snprintf(line, sizeof line, "scene %s: cannot load %s (0x%08X)\n",
                scene != nullptr ? scene : "?", file != nullptr ? file : "its data",
                static_cast<uint32_t>(code));
  platform::OutputDebugString(line);
  // The sink always receives kErrGameData whatever code was passed. The passed code appears only
  // in the debug line.
  gSink(kErrGameData);
}

// Null restores the default, so gSink is never null when it is called.
void SetSceneFailureSink(SceneFailureSink sink) { gSink = sink != nullptr ? sink : &SuspendGame; }
