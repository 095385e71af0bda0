#pragma once
// The logo screens of the attract loop: the maker's logo and the middleware logo, each one
// picture shown for 140 frames and faded out over 20 while the next attract screen loads. A
// start with credit jumps to the title, which then fades in from white.
#include <cstdint>

#include "scene/attract/PictureScene.h"

class LogoScene : public PictureScene {
 public:
  static constexpr int32_t kShownFrames = 140;

 protected:
  LogoScene(const SceneFactoryRecord& record, const char* path640, const char* pathWide,
            const char* taskName, int32_t successor);
  void StartLogo();

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);

  const char* taskName_;
  int32_t successor_;
};

class LogoMorbek : public LogoScene {
 public:
  explicit LogoMorbek(const SceneFactoryRecord& record);
  const char* GetName() const override { return "LogoMorbek"; }
  // Also shows the overlay's coin status.
  void Start() override;
};

class LogoCri : public LogoScene {
 public:
  explicit LogoCri(const SceneFactoryRecord& record);
  const char* GetName() const override { return "LogoCri"; }
  void Start() override { StartLogo(); }
};
