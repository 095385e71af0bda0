#pragma once
// The common part of the scenes that host a menu screen (mode select, the character selects and
// the loading scenes with their versus screen): the menu system's task lists are held from Load
// to Unload, the screen is polled until it is loaded, started and active, and Stop and Unload
// take it down again. A screen whose files cannot be read, or that could not be made, ends the
// game on the error screen instead of being waited for.
#include <cstdint>

#include "core/Task.h"
#include "scene/Scene.h"
#include "scene/SceneFailure.h"

class MenuScreen;

class MenuScene : public Scene {
 public:
  static constexpr int32_t kMaxRequiredSlots = 24;

  MenuScene(const SceneFactoryRecord& record, int32_t sceneId, const char* name);
  ~MenuScene() override;

  const char* GetName() const override { return name_; }
  // Ready when the screen is loaded, started and active (the screen is started on the first
  // poll that finds it loaded).
  int32_t IsReady() override;
  // The screen's tasks, the menu system's tasks and both scene tasks go.
  void Stop() override;
  // The screen is released and the menu task lists given back.
  void Unload() override;

  MenuScreen* GetScreen() const { return screen_; }
  int32_t GetParam() const { return param_; }
  int32_t HasFailed() const { return failure_.HasFailed() ? 1 : 0; }

 protected:
  // The menu system's task lists, held until Unload.
  void HoldMenuLists();
  // The scene's update and render tasks in the scene manager's groups (the render task runs the
  // menu render list), then the menu system's tasks and the screen's tasks.
  void StartMenuTasks(const char* taskName, TaskCallback update, uint32_t updateGroup,
                      uint32_t renderGroup);
  // Files the screen cannot do without: a menu resource slot, a menu sound bank.
  void RequireSlot(int32_t slot);
  void RequireBank(int32_t bank) { requiredBank_ = bank; }
  // Clears the scene's update callback (the scene waits for the switch).
  void StopUpdating();

  static MenuScene* SceneOf(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);

  MenuScreen* screen_ = nullptr;
  int32_t param_;

 private:
  // A required file that failed, the screen that could not be made: reported once.
  void CheckFailure();

  const char* name_;
  int32_t sceneId_;
  int32_t holdsLists_ = 0;
  SceneFailureWatch failure_;
  int32_t requiredSlots_[kMaxRequiredSlots] = {};
  int32_t requiredSlotCount_ = 0;
  int32_t requiredBank_ = -1;
};
