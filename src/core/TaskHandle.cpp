/*
 * Each function asks the TaskManager which list holds the handle's task and forwards the call to
 * that list, whose TaskOf then checks the serial. With no owning list, each call does nothing or
 * returns null.
 */
#include "core/TaskHandle.h"

#include "core/TaskManager.h"

namespace {

// The live list the handle's task lies in; the list's own operations then check the serial.
TaskList* ValidList(TaskHandle* handle) {
  // A null task lies in no list, so FindTaskList is never asked about it.
  if (handle == nullptr || handle->task == nullptr) return nullptr;
  return TaskManager::Instance().FindTaskList(handle->task);
}

}  // namespace

void ReleaseTaskHandle(TaskHandle* handle) {
  if (handle == nullptr) return;
  if (TaskList* list = ValidList(handle)) list->ReleaseTask(handle);
  *handle = nullptr;
}

void SetTaskHandleName(TaskHandle* handle, const char* name) {
  if (TaskList* list = ValidList(handle)) list->SetTaskName(handle, name);
}

void SetTaskHandleCallback(TaskHandle* handle, TaskCallback callback) {
  if (TaskList* list = ValidList(handle)) list->SetTaskCallback(handle, callback);
}

void* GetTaskHandleData(TaskHandle* handle) {
  TaskList* list = ValidList(handle);
  return list != nullptr ? list->GetTaskData(handle) : nullptr;
}
