#pragma once
// The two notice screens the boot leads into before the attract loop: the warning and the rights
// notice, each one picture shown for 220 frames between black fades. A player's start on the
// rights notice does not shorten it; it only sends the loop to the title afterwards.
#include <cstdint>

#include "scene/attract/PictureScene.h"

class Warning : public PictureScene {
 public:
  static constexpr int32_t kShownFrames = 220;
  explicit Warning(const SceneFactoryRecord& record);
  const char* GetName() const override { return "Warning"; }
  void Start() override;

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
};

class Copyright : public PictureScene {
 public:
  static constexpr int32_t kShownFrames = 220;
  explicit Copyright(const SceneFactoryRecord& record);
  const char* GetName() const override { return "Copyright"; }
  void Start() override;
  int32_t IsRedirected() const { return redirected_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);

  int32_t redirected_ = 0;
};
