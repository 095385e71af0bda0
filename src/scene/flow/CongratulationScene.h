#pragma once
// The common part of the two result scenes that celebrate a cleared trial or event: the
// congratulation music ("BGM_CNG.csb" in cue-sheet slot 0), the congratulation layout with the
// character's pictures, and the game-over backdrop shown in the closing phase. The scene's
// parameter is the character (values from 19 on mean none).
#include <cstdint>

#include "graphics/2d/LayoutData.h"
#include "graphics/2d/SpriteManager.h"
#include "scene/Congratulation.h"
#include "scene/GameOverBackdrop.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"
#include "sound/CueSheetRequest.h"

class Layout;
class LayoutNode;
class RenderCore;

class CongratulationScene : public Scene {
 public:
  static constexpr char kMusicSheet[] = "Game\\Sound\\BGM_CNG.csb";
  static constexpr int32_t kMusicVoice = 3;
  static constexpr int32_t kCueVoice = 12;

  explicit CongratulationScene(const SceneFactoryRecord& record);
  ~CongratulationScene() override;

  void Load() override;
  // The music (when requested) ready, the layout files and the backdrop loaded, then the layout
  // built and its nodes taken. A file that cannot be loaded is reported once.
  int32_t IsReady() override;
  void Stop() override { StopTasks(); }
  void Unload() override;

  int32_t GetCharacter() const { return character_; }
  int32_t GetCounter() const { return counter_; }
  int32_t IsMusicLoaded() const { return musicLoaded_; }
  LayoutNode* GetCongratulationNode() const { return congratulation_; }

 protected:
  // Further files of the scene, requested after the common ones; false while they load.
  virtual void LoadExtras() {}
  virtual bool ExtrasReady() { return true; }
  // Takes the scene's own nodes from the bound layout (always called once the layout exists).
  virtual void BindExtras(Layout&) {}
  virtual void UnloadExtras() {}

  // Music cue 0 on voice 3 when the sheet is loaded and holds a cue.
  void PlayMusic();
  // A cue of the sheet on voice 12 when the sheet is loaded and holds that cue.
  void PlayCue(int32_t cue);
  void UpdateCongratulation();
  void DrawCongratulation(RenderCore& core);
  void DrawBackdrop(RenderCore& core);
  // The 2D screen of the session's picture set, for the time the object lives: the 640 x 480
  // set is laid out in the middle of the wide screen, so its nodes are updated and drawn on a
  // 640 x 480 screen to which their centre anchor moves them.
  class PictureScreen {
   public:
    PictureScreen();
    ~PictureScreen();
    PictureScreen(const PictureScreen&) = delete;
    PictureScreen& operator=(const PictureScreen&) = delete;

   private:
    ScreenRect saved_;
  };
  // A node's subtree updated, or drawn, on the picture screen.
  static void UpdateNode(LayoutNode* node);
  static void DrawNode(RenderCore& core, LayoutNode* node);
  // The sort key of the result screens' 2D layer pushed for the draws between the two.
  static void BeginResultLayer(RenderCore& core);
  static void EndResultLayer(RenderCore& core);
  // The current frame's render core (null when nothing records).
  static RenderCore* FrameCore();
  // The texture list the layout draws from (null before the layout is bound).
  TextureList* GetLayoutTextures() const { return pictures_.GetCommonTextures(); }
  // Sets every side's continue count-down to 0.
  static void ClearContinueCountdowns();

  int32_t character_;
  int32_t counter_ = 0;

 private:
  bool BindLayout();
  void UnloadCommon();
  void ReportMissingFile();

  CueSheetRequest music_;
  int32_t musicLoaded_ = 0;
  Congratulation pictures_;
  GameOverBackdrop backdrop_;
  LayoutData layoutData_;
  Layout* layout_ = nullptr;
  LayoutNode* congratulation_ = nullptr;
  int32_t bound_ = 0;
  SceneFailureWatch failure_;
};
