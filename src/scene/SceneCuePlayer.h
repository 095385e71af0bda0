#pragma once
// A scene's own music cue sheet: its request starts empty with the music and voice-cue rows
// (3 and 12) at full gain, and giving it up restores those gains. Stopping the voices that play
// from the sheet is the scene's task.
#include <cstdint>

class CueSheetRequest;

class SceneCuePlayer {
 public:
  static constexpr int32_t kMusicRow = 3;
  static constexpr int32_t kVoiceCueRow = 12;

  static void Init(CueSheetRequest& request);
  // The rows' gains back to 1.0 and the request's file let go.
  static void Release(CueSheetRequest& request);
  // The sheet out of its slot and the file released, when anything was requested.
  static void Unload(CueSheetRequest& request);
};
