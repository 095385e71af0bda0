#pragma once
// What the two scenes that close a game share: the jingle sheet "Game\Sound\BGM_END.csb" in
// cue-sheet slot 0, moving the cabinet sides out of play, and a Stop that ends the scene's tasks
// and its voices.
#include <cstdint>

#include "scene/Scene.h"
#include "scene/SceneFailure.h"
#include "sound/CueSheetRequest.h"

class ClosingScene : public Scene {
 public:
  static constexpr char kCueSheetPath[] = "Game\\Sound\\BGM_END.csb";
  static constexpr int32_t kFrames = 240;

  explicit ClosingScene(SceneManager* owner) : Scene(owner) {}

  // Releases both tasks and stops voices 3 (music) and 12 (jingles).
  void Stop() override;

  int32_t IsSoundReady() const { return soundReady_; }

 protected:
  void RequestCueSheet();
  // 1 once the sheet is registered (sound ready) or cannot be had (the scene stays silent).
  int32_t PollCueSheet();
  void UnloadCueSheet();
  // Music and jingle rows at full gain.
  static void RestoreRowGains();
  // Every side the cabinet serves loses its open flag; a side still playing or offered a
  // continue goes to the ranking name entry (nameEntry) or to its game over.
  static void MoveSidesOutOfPlay(bool nameEntry);
  // Voice 12 (jingles) or 3 (music) plays a cue of the sheet when it is ready and has it.
  void PlayCue(int32_t voice, int32_t cue) const;
  // The frame counter of the update task (its data word 1).
  int32_t* Counter();

  CueSheetRequest cueSheet_;
  int32_t soundReady_ = 0;
  // The screen's picture file that cannot be had stops the game on the error screen.
  SceneFailureWatch failure_;
};
