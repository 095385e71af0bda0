#pragma once
// The attract loop's demonstration: a battle between two random characters on a random stage,
// both fought by the computer, with a caption picture over it. Preloaded by the title, it runs
// 1180 frames and hands over to a ranking screen; a start with credit sends the cabinet back to
// the title.
#include <cstdint>

#include "io/FileRef.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class BattleSetupBuilder;
class RenderCore;
class TextureList;

struct DemoChoice {
  int32_t characters[2];
  int32_t stage;
};

class DemoBattleEvent : public Scene {
 public:
  static constexpr char kCaptionPath[] = "Game\\Demo\\demo_vx4.emb";
  static constexpr int32_t kRunFrames = 1180;

  explicit DemoBattleEvent(const SceneFactoryRecord& record);
  ~DemoBattleEvent() override;

  const char* GetName() const override { return "DemoBattleEvent"; }
  // Requests the caption and builds the battle (random characters and stage from the global
  // generator) for the battle system.
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  // Stops the battle; unless a start ended the demo, requests the ranking screen.
  void Stop() override;
  void Unload() override;

  // Two different characters of the selectable set when there are two, and a selectable stage;
  // draws from the program's global generator.
  static DemoChoice Choose(uint32_t characterMask, uint32_t stageMask);
  int32_t IsSkipped() const { return skipped_; }
  // The first picture of the caption list at the top sort level, centred where the caption stands
  // on the layout of the screen mode: (1054, 128) of 1280 x 720, (520, 76) of 640 x 480 in
  // screen mode 2; nothing without a picture.
  static void DrawCaptionPicture(const TextureList* captions, RenderCore& core, int32_t screenMode);

 private:
  static void UpdateTask(TaskHandle* handle);
  static void FadeOutUpdate(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void DrawCaption() const;

  int32_t skipped_ = 1;
  BattleSetupBuilder* builder_ = nullptr;
  FileRef caption_;
  SceneFailureWatch failure_;
  TextureList* captionList_ = nullptr;
  bool battleLoaded_ = false;
};
