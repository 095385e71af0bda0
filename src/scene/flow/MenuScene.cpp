/*
 * Shared base for the scenes that host a menu screen. HoldMenuLists creates the menu task groups
 * for the scene id and records that they are held. IsReady polls the screen and checks for a
 * failure until the screen is loaded. Stop and Unload give back only what was taken: the screen's
 * tasks, then the system tasks and task groups, the latter only when held.
 */
#include "scene/flow/MenuScene.h"

#include "core/TaskHandle.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuScreen.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "scene/SceneManager.h"

MenuScene::MenuScene(const SceneFactoryRecord& record, int32_t sceneId, const char* name)
    : Scene(record.owner), param_(record.param), name_(name), sceneId_(sceneId) {}

MenuScene::~MenuScene() {
  // Unload sets screen_ to null after releasing it, so the screen is released here only if Unload
  // never ran.
  if (screen_ != nullptr) screen_->Release();
}

void MenuScene::HoldMenuLists() {
  MenuSystem::Instance()->CreateTaskGroups(sceneId_);
  holdsLists_ = 1;
}

int32_t MenuScene::IsReady() {
  // A missing or still-loading screen answers 0, and each such poll looks for a failed file.
  if (screen_ == nullptr || !screen_->IsReady()) {
    CheckFailure();
    return 0;
  }
  // The screen is started once, on the first poll that finds it loaded. From then on, readiness
  // follows IsMenuActive.
  if (!screen_->IsStarted()) screen_->Start();
  return screen_->IsMenuActive() ? 1 : 0;
}

void MenuScene::CheckFailure() {
  // Once a failure has been recorded, later polls return here, so at most one failure is reported.
  if (failure_.HasFailed()) return;
  if (screen_ == nullptr) {
    failure_.Fail(name_, "its screen (out of memory)", kErrOutOfMemory);
    return;
  }
  const MenuResourceTable* table = MenuResourceTable::Instance();
  // Slots are checked in the order they were required, and only the first failed file is reported.
  for (int32_t i = 0; i < requiredSlotCount_ && table != nullptr; ++i) {
    if (const char* file = table->GetFailedFile(requiredSlots_[i])) {
      failure_.Fail(name_, file, kErrOpenFailure);
      return;
    }
  }
  const MenuSoundBankTable* banks = MenuSoundBankTable::Instance();
  if (requiredBank_ >= 0 && banks != nullptr && banks->HasFailed(requiredBank_)) {
    // A failed bank is reported without a file name.
    failure_.Fail(name_, nullptr, kErrOpenFailure);
  }
}

void MenuScene::StartMenuTasks(const char* taskName, TaskCallback update, uint32_t updateGroup,
                               uint32_t renderGroup) {
  AddUpdateTask(taskName, update, updateGroup, 1);
  AddRenderTask(taskName, &MenuScene::RenderTask, renderGroup, 0);
  MenuSystem::Instance()->AddSystemTasks();
  if (screen_ != nullptr) screen_->CreateTasks();
}

void MenuScene::RequireSlot(int32_t slot) {
  // Slots beyond the twenty-fourth are dropped without notice and are never checked.
  if (requiredSlotCount_ < kMaxRequiredSlots) requiredSlots_[requiredSlotCount_++] = slot;
}

void MenuScene::StopUpdating() {
  if (updateTask_ != nullptr) SetTaskHandleCallback(&updateTask_, nullptr);
}

void MenuScene::Stop() {
  if (screen_ != nullptr) screen_->DestroyTasks();
  // The menu system's tasks are released only when the lists were held through HoldMenuLists.
  if (holdsLists_ != 0) MenuSystem::Instance()->ReleaseSystemTasks();
  StopTasks();
}

void MenuScene::Unload() {
  if (screen_ != nullptr) {
    screen_->Release();
    screen_ = nullptr;
  }
  if (holdsLists_ != 0) {
    MenuSystem::Instance()->DestroyTaskGroups();
    holdsLists_ = 0;
  }
}

MenuScene* MenuScene::SceneOf(TaskHandle* handle) {
  return static_cast<MenuScene*>(GetTaskScene(handle));
}

void MenuScene::RenderTask(TaskHandle* handle) {
  (void)handle;
  MenuSystem::Instance()->RunRender();
}
