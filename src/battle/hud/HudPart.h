#pragma once
// The frame every HUD part follows: a battle module with its sprite list, an update task in the
// battle's update list and a render task in its render list (named after the part, group 64),
// an update mask and a visibility mask. Each frame the update task runs the part's logic and the
// render task draws the listed nodes whose mask meets both masks, sorted by depth, in the HUD's
// place of the frame (level 7, the Final role's layer, pass 12).
#include <cstdint>

#include "battle/BattleModule.h"

class RenderCore;
class SpriteList;
#include "core/Task.h"

constexpr uint32_t kHudTaskGroup = 64;
constexpr uint32_t kHudTaskAttributes = 257;  // bit 0: paused while the battle is halted
constexpr uint32_t kHudAllBits = 0xFFFFFFFFu;

struct HudTaskKeys {
  const char* name;
  uint32_t update;
  uint32_t render;
  uint32_t attributes;
  const char* renderName = nullptr;  // null: the same name
};

class HudPart : public BattleModule {
 public:
  explicit HudPart(const HudTaskKeys& keys) : keys_(keys) {}
  ~HudPart() override;

  void Load(const BattleSetup* setup) override;
  int32_t IsReady() override { return 1; }
  void Start(const RoundStartInfo* info) override;
  void Stop() override;
  void Unload() override;
  void Notify(int32_t, intptr_t, void*) override {}

  void SetVisible(uint32_t mask, int32_t on) {
    if (on) visible_ |= mask; else visible_ &= ~mask;
  }
  uint32_t GetVisible() const { return visible_; }
  uint32_t GetUpdateMask() const { return updateMask_; }
  SpriteList* GetList() const { return list_; }

  // One frame of the tasks, for the battle's task lists and for tests.
  void RunUpdate() { UpdateFrame(); }
  void RunRender(RenderCore& core) { RenderFrame(core); }

  // Opens a run with the HUD's sort key around `draw` (level 7, the Final role's layer, pass 12).
  static void BeginHudKey(RenderCore& core, uint32_t level, uint32_t layer, uint32_t pass);
  static void EndHudKey(RenderCore& core);
  static uint32_t FinalLayer(RenderCore& core);

 protected:
  // The part's own steps around the frame's.
  virtual void LoadPart(const BattleSetup* setup) = 0;
  virtual void StartPart(const RoundStartInfo* info) = 0;
  virtual void StopPart() {}
  virtual void UnloadPart() = 0;
  // The logic of a frame; the default updates the list by the update mask.
  virtual void UpdateFrame();
  // The default draws the list with the HUD key.
  virtual void RenderFrame(RenderCore& core);
  // Registers a second render task (the icon part has two); it runs RenderExtraFrame.
  void AddRenderTask(uint32_t key, const char* name);
  virtual void RenderExtraFrame(RenderCore&) {}
  void DrawList(RenderCore& core, uint32_t mask);

  SpriteList* list_ = nullptr;
  uint32_t updateMask_ = kHudAllBits;
  uint32_t visible_ = kHudAllBits;
  const BattleSetup* setup_ = nullptr;

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);
  void AddTask(int32_t list, TaskHandle* handle, uint32_t key, const char* name, void (*callback)(TaskHandle*));

  HudTaskKeys keys_;
  TaskHandle updateTask_ = nullptr;
  TaskHandle renderTask_ = nullptr;
  TaskHandle extraTask_ = nullptr;
};

// Releases a node or sprite held by a part and nulls the pointer.
template <typename T>
void ReleaseHudObject(T** object) {
  if (*object != nullptr) (*object)->Release();
  *object = nullptr;
}
