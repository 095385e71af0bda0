#pragma once
// A scene that cannot get a file it needs must not leave the cabinet on a black screen (or on the
// screen before it) with the players' credits spent: it names the scene and the file in the debug
// output and stops the game with kErrGameData, which the arcade system's error screen shows
// together with the file's name.
#include <cstdint>

#include "core/Result.h"

class CueSheetRequest;
class FileRef;

// Writes "scene <scene>: cannot load <file> (<code>)" to the debug output (the most recent
// failed file of the file system when `file` is null), keeps the file's name for the error
// screen and hands kErrGameData to the sink.
void ReportSceneFailure(const char* scene, const char* file, int32_t code);

// What receives the failure; null restores the default, the application's suspension with the
// code (which takes the cabinet to the error screen).
using SceneFailureSink = void (*)(Result code);
void SetSceneFailureSink(SceneFailureSink sink);

// The readiness poll of a scene asks it about each thing it waits for; the first one that can
// never come is reported once (ReportSceneFailure) and the scene then stays unready for good.
class SceneFailureWatch {
 public:
  // True once the scene has failed. A file slot whose load ended in an error, or that holds no
  // file at all (no request could be had), fails the scene naming `path` (null: the file's own).
  bool CheckFile(const char* scene, const FileRef& file, const char* path);
  // The same for a cue sheet's request that failed (file unreadable or sheet refused).
  bool CheckSheet(const char* scene, const CueSheetRequest& sheet, const char* path);
  // Reports the failure unless one was reported already; true afterwards.
  bool Fail(const char* scene, const char* file, int32_t code);
  bool HasFailed() const { return failed_ != 0; }

 private:
  int32_t failed_ = 0;
};
