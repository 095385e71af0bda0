#pragma once
// Validated access through a handle variable: the task must lie in a live list whose id matches
// its TaskId, be in use and still carry the handle's serial, so a handle kept after its task was
// released, or across the destruction of its list, does nothing, also when its memory now holds
// another owner's task.
#include "core/Task.h"

// Releases the task when the handle is valid; nulls the handle variable in every case.
void ReleaseTaskHandle(TaskHandle* handle);
void SetTaskHandleName(TaskHandle* handle, const char* name);
void SetTaskHandleCallback(TaskHandle* handle, TaskCallback callback);
// Null when the handle is not valid.
void* GetTaskHandleData(TaskHandle* handle);
