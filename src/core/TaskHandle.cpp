#include "core/TaskHandle.h"

#include "core/TaskManager.h"

namespace {

TaskList* ValidList(Task** handle) {
  if (handle == nullptr || *handle == nullptr) return nullptr;
  return TaskManager::Instance().FindTaskList(*handle);
}

}  // namespace

void ReleaseTaskHandle(Task** handle) {
  if (handle == nullptr) return;
  if (TaskList* list = ValidList(handle)) list->ReleaseTask(handle);
  *handle = nullptr;
}

void SetTaskHandleName(Task** handle, const char* name) {
  if (TaskList* list = ValidList(handle)) list->SetTaskName(handle, name);
}

void SetTaskHandleCallback(Task** handle, TaskCallback callback) {
  if (TaskList* list = ValidList(handle)) list->SetTaskCallback(handle, callback);
}

void* GetTaskHandleData(Task** handle) {
  TaskList* list = ValidList(handle);
  return list != nullptr ? list->GetTaskData(handle) : nullptr;
}
