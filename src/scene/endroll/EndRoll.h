#pragma once
// The staff roll after the bonus battle of an arcade route: eight pictures scroll upwards through
// a window over a background, then two full-screen pages are shown, each faded in and out, and
// the arcade flow takes over at its ranking-entry step. Players still in the game go to name
// entry at the start; once nobody is in name entry the local player may skip the scroll.
// Param 1 is the alternative roll (mirrored placement, the other background, more of the last
// picture).
#include <cstdint>

#include "io/FileRef.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"
#include "scene/endroll/EndRollScroller.h"
#include "sound/CueSheetRequest.h"

class TextureList;

class EndRoll : public Scene {
 public:
  static constexpr int32_t kItemCount = 8;
  static constexpr int32_t kFlagAlternative = 1;
  static constexpr int32_t kFlagSkipped = 2;
  static constexpr int32_t kFlagSkipAllowed = 4;

  explicit EndRoll(const SceneFactoryRecord& record);
  ~EndRoll() override;

  const char* GetName() const override { return "EndRoll"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override;
  void Unload() override;

  int32_t GetPage() const { return page_; }
  int32_t GetCounter() const { return counter_; }
  int32_t IsFading() const { return fading_; }
  int32_t GetFlags() const { return flags_; }
  int32_t IsSkipArmed() const { return skipArmed_; }
  const EndRollScroller& GetScroller() const { return scroller_; }

  // The scroll item's start frame, picture and placement kind for the screen index (1 for
  // 640 x 480) and region.
  static int32_t ItemStartFrame(int32_t screenIndex, int32_t item);
  static int32_t ItemPicture(int32_t item, int32_t region);
  static int32_t ItemKind(int32_t item);
  // The rectangle and texture coordinates an item starts with.
  void PlaceItem(int32_t item, EndRollRect* rect, EndRollRect* uv) const;

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void Update();
  void UpdateScroll();
  void UpdatePage1();
  void UpdatePage2();
  void BeginFadeOut(int32_t nextPage);
  void Render() const;

  FileRef file_;
  SceneFailureWatch failure_;
  TextureList* textures_ = nullptr;
  int32_t page_ = -1;
  int32_t nextPage_ = -1;
  int32_t fading_ = 0;
  int32_t counter_ = 0;
  int32_t skipArmed_ = 0;
  int32_t region_ = 0;
  int32_t screenIndex_ = 0;
  int32_t flags_ = 0;
  CueSheetRequest music_;
  int32_t soundReady_ = 0;
  bool musicPolled_ = false;
  EndRollScroller scroller_;
};
