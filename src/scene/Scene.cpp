/*
 * Gives a scene its update and render tasks in the owner's groups 0 and 1, ties each task's data
 * block back to the scene, and releases both tasks on Stop.
 */
#include "scene/Scene.h"

#include "arcade/PlayerEntryState.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "scene/SceneManager.h"

void Scene::Release() { delete this; }

TaskHandle Scene::AddUpdateTask(const char* name, TaskCallback callback, uint32_t groupMask,
                           uint32_t attributeMask) {
  return AddTask(&updateTask_, 0, kSceneUpdateSortKey, name, callback, groupMask, attributeMask);
}

TaskHandle Scene::AddRenderTask(const char* name, TaskCallback callback, uint32_t groupMask,
                           uint32_t attributeMask) {
  return AddTask(&renderTask_, 1, kSceneRenderSortKey, name, callback, groupMask, attributeMask);
}

TaskHandle Scene::AddTask(TaskHandle* handle, int group, uint32_t sortKey, const char* name,
                     TaskCallback callback, uint32_t groupMask, uint32_t attributeMask) {
  // Null without an owner, a group or room in the list; callback, name and data are set only once
  // the list accepted the handle.
  TaskList* list = owner_ != nullptr ? owner_->GetTaskGroup(group) : nullptr;
  if (list == nullptr) return nullptr;
  if (list->AddTask(handle, sortKey, groupMask, attributeMask) == nullptr) return nullptr;
  SetTaskHandleCallback(handle, callback);
  SetTaskHandleName(handle, name);
  // The scene fills the first data field and the six scene words start at zero.
  if (SceneTaskData* data = GetSceneTaskData(handle)) *data = SceneTaskData{this, {}};
  return *handle;
}

void Scene::StopTasks() {
  // The null checks let Stop run after a cancelled load, when no task was ever added.
  if (updateTask_ != nullptr) ReleaseTaskHandle(&updateTask_);
  if (renderTask_ != nullptr) ReleaseTaskHandle(&renderTask_);
}

void Scene::ReportKind(SceneKind kind) { PlayerEntryState::Instance().MoveToSceneKind(kind); }

SceneTaskData* GetSceneTaskData(TaskHandle* handle) {
  return static_cast<SceneTaskData*>(GetTaskHandleData(handle));
}

Scene* GetTaskScene(TaskHandle* handle) {
  SceneTaskData* data = GetSceneTaskData(handle);
  return data != nullptr ? data->scene : nullptr;
}
