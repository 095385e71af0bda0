#pragma once
// The ending of a cleared arcade route (scene 31): the arcade flow requests it with the winning
// character's id as its parameter. It plays the character's ending movie with picture
// subtitles, then shows two closing pictures and hands over to the arcade flow's step 4. Its
// music plays by character group from "Game\Sound\BGM_END.csb"; sides still in the game are
// moved to name entry at the start, and once no side is entering a name, START skips to the
// last picture.
//
// A movie that is missing or cannot be decoded is skipped: the ending then starts at the first
// closing picture rather than waiting for a movie that never comes.
#include <cstdint>

#include "io/FileRef.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"
#include "scene/ending/EndingCaptionOverlay.h"
#include "scene/ending/EndingSubtitles.h"
#include "scene/movie/MovieGraph.h"
#include "sound/CueSheetRequest.h"

class RenderCore;
class TextureList;

class Ending : public Scene {
 public:
  enum FadeState : int32_t { kFadeNone = 0, kFadingIn = 1, kFadingOut = 2 };
  enum Page : int32_t { kPageMovie = 0, kPageFirstPicture = 1, kPageLastPicture = 2 };
  static constexpr int32_t kFadeFrames = 60;
  static constexpr int32_t kMovieCueFrames = 90;   // paused on the first picture
  static constexpr int32_t kFirstPictureFrames = 360;
  static constexpr int32_t kFirstPictureVoiceFrame = 100;
  static constexpr int32_t kLastPictureFrames = 240;
  // Readiness polls a movie that fails for another reason than its data (memory, the device)
  // is tried again before the ending goes on without it.
  static constexpr int32_t kMovieBuildAttempts = 60;
  static constexpr char kCueSheetPath[] = "Game\\Sound\\BGM_END.csb";

  explicit Ending(const SceneFactoryRecord& record);
  ~Ending() override;

  const char* GetName() const override { return "Ending"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override { StopTasks(); }
  void Unload() override;

  // The files of a character (the roster code of the id) for the session's region and screen
  // mode, into a 256-byte buffer.
  static void SubtitlePath(int32_t character, int32_t region, char* path);
  static void HudPath(int32_t screenMode, char* path);
  static void MoviePath(int32_t character, char* path);

  int32_t GetCharacter() const { return character_; }
  int32_t GetPage() const { return page_; }
  int32_t GetFadeState() const { return fadeState_; }
  int32_t GetFadeCounter() const { return fadeCounter_; }
  int32_t GetSkipRequested() const { return skipRequested_; }
  int32_t GetSkipArming() const { return skipArming_; }
  int32_t GetSoundReady() const { return soundReady_; }
  int32_t IsMovieSkipped() const { return movieSkipped_; }
  const MovieGraph& GetMovie() const { return movie_; }
  const EndingCaptionOverlay& GetOverlay() const { return overlay_; }
  const EndingSubtitles& GetSubtitles() const { return subtitles_; }
  TextureList* GetPictures() const { return pictures_; }

 private:
  static void MovieStep(TaskHandle* handle);
  static void FirstPictureStep(TaskHandle* handle);
  static void LastPageStep(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  static Ending* From(TaskHandle* handle);

  void PollMovieBuild();
  void LoadSubtitles();
  void MoveSidesToNameEntry();
  void UpdateSkip();
  // The movie came to its end or was skipped: after the 60-frame fade, on to a picture page.
  void LeaveMovie(TaskHandle* handle);
  void Draw(RenderCore& core);
  void DrawPicture(RenderCore& core, int32_t index, int32_t layout);

  int32_t skipRequested_ = 0;
  int32_t character_ = 0;
  int32_t fadeCounter_ = 0;
  int32_t fadeState_ = kFadeNone;
  int32_t page_ = kPageMovie;
  int32_t skipArming_ = -1;
  FileRef hudFile_;
  SceneFailureWatch failure_;
  TextureList* pictures_ = nullptr;
  CueSheetRequest cueSheet_;
  int32_t soundReady_ = 0;
  MovieGraph movie_;
  int32_t movieSkipped_ = 0;
  int32_t buildAttempts_ = 0;
  EndingCaptionOverlay overlay_;
  FileRef subtitleFile_;
  EndingSubtitles subtitles_;
};
