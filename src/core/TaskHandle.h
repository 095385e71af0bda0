#pragma once
// Validated access through a handle variable: the task must lie in a live list whose id matches
// its TaskId and must be in use, so a handle kept across the destruction of its list does
// nothing. A stale handle to a slot that was handed out again is not detected: the handle holds
// only the task's address.
#include "core/Task.h"

// Releases the task when the handle is valid; nulls the handle variable in every case.
void ReleaseTaskHandle(Task** handle);
void SetTaskHandleName(Task** handle, const char* name);
void SetTaskHandleCallback(Task** handle, TaskCallback callback);
// Null when the handle is not valid.
void* GetTaskHandleData(Task** handle);
