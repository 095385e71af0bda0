/*
 * Turns a scene's missing file into a stop of the game. ReportSceneFailure writes the debug line,
 * keeps the file's name for the error screen and calls the current sink, which by default suspends
 * the application with the code. SceneFailureWatch wraps this for readiness polls, so a scene is
 * reported only for its first failure, however many frames keep polling it afterwards.
 */
#include "scene/SceneFailure.h"

#include <cstdio>

#include "arcade/ArcadeErrorTable.h"
#include "arcade/ArcadeSystem.h"
#include "framework/Application.h"
#include "io/FileFailures.h"
#include "io/FileRef.h"
#include "io/FileStream.h"
#include "platform/system/DebugOutput.h"
#include "sound/CueSheetRequest.h"

namespace {

void SuspendGame(Result code) { Application::Instance().Suspend(code); }

// Never null: it starts at the default, and SetSceneFailureSink replaces a null sink with the
// default, so ReportSceneFailure calls it unchecked.
SceneFailureSink gSink = &SuspendGame;

}  // namespace

void ReportSceneFailure(const char* scene, const char* file, int32_t code) {
  char lastFailed[kFilePathCapacity] = {};
  // Only a null name falls back to the file system's last failure; lastFailed must stay in scope
  // while file points into it.
  if (file == nullptr && GetLastFailedFile(lastFailed, sizeof lastFailed)) file = lastFailed;
  char line[kFilePathCapacity + 96];
  std::snprintf(line, sizeof line, "scene %s: cannot load %s (0x%08X)\n",
                scene != nullptr ? scene : "?", file != nullptr ? file : "its data",
                static_cast<uint32_t>(code));
  platform::OutputDebugString(line);
  ArcadeSystem::Instance().SetUnreadableFile(file);
  gSink(kErrGameData);
}

void SetSceneFailureSink(SceneFailureSink sink) { gSink = sink != nullptr ? sink : &SuspendGame; }

bool SceneFailureWatch::CheckFile(const char* scene, const FileRef& file, const char* path) {
  // Once failed, the watch answers true without looking at the file again, so the scene stays
  // unready.
  if (failed_ != 0) return true;
  const FileStream* stream = file.GetFile();
  if (stream != nullptr && !file.HasFailed()) return false;
  if (path == nullptr && stream != nullptr) path = stream->GetPath();
  return Fail(scene, path, kErrOpenFailure);
}

bool SceneFailureWatch::CheckSheet(const char* scene, const CueSheetRequest& sheet,
                                   const char* path) {
  if (failed_ != 0) return true;
  if (sheet.GetState() != CueSheetRequest::kFailed) return false;
  return Fail(scene, path, kErrOpenFailure);
}

bool SceneFailureWatch::Fail(const char* scene, const char* file, int32_t code) {
  if (failed_ == 0) {
    failed_ = 1;
    ReportSceneFailure(scene, file, code);
  }
  return true;
}
