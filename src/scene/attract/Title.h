#pragma once
// The title screen: the title layout, a count-down while nobody has credit, then the demo
// battle; with credit it waits for a start, spends the credit and leads to the mode select or
// straight into the arcade flow. Param 1 makes it fade in from white (reached by a start on
// another attract screen).
#include <cstdint>

#include "graphics/2d/SpritePackage.h"
#include "io/FileRef.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class LayoutNode;
class SpriteList;

class Title : public Scene {
 public:
  static constexpr char kPath[] = "Game\\Title\\title.emz";
  static constexpr int32_t kCountdownFrames = 340;

  explicit Title(const SceneFactoryRecord& record);
  ~Title() override;

  const char* GetName() const override { return "Title"; }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override;
  void Unload() override;

  enum HandlerKind : int32_t { kNoHandler = 0, kFreePlay = 1, kNoCredit = 2, kCredit = 3 };
  int32_t GetHandler() const { return handler_; }
  int32_t IsWhiteEntry() const { return whiteEntry_; }
  LayoutNode* GetNode() const { return node_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void FreePlayHandler(int32_t& countdown);
  void NoCreditHandler(int32_t& countdown);
  void CreditHandler();
  // The count-down to the demo battle; the fade waits for the demo to be loaded.
  void CountToDemo(int32_t& countdown);
  // Mode select when the configuration offers it, else the arcade flow at its first step.
  void RequestGame();
  void StartGame(int32_t side);
  void Draw() const;

  int32_t whiteEntry_ = 0;
  int32_t handler_ = kNoHandler;
  FileRef file_;
  SceneFailureWatch failure_;
  SpritePackage package_;
  bool bound_ = false;
  SpriteList* list_ = nullptr;
  LayoutNode* node_ = nullptr;
};
