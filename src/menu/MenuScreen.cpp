/*
 * Gives each menu screen an update task and a render task in the menu system's two lists; each
 * task's data holds the screen pointer and a frame counter. The update task steps through the
 * phase callbacks set by NextPhase or EndPhases, while the render task always forwards to the
 * screen's Render.
 */
#include "menu/MenuScreen.h"

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "graphics/render/Renderer.h"
#include "menu/MenuSystem.h"

MenuScreen::~MenuScreen() {
  // Releases the handles without running ClosingActions, which only DestroyTasks does.
  ReleaseTaskHandle(&updateTask_);
  ReleaseTaskHandle(&renderTask_);
}

bool MenuScreen::IsMenuActive() const { return started_ != 0 && MenuSystem::Instance()->IsActive(); }

MenuScreen::ScreenTaskData* MenuScreen::DataOf(TaskHandle* handle) {
  return static_cast<ScreenTaskData*>(GetTaskHandleData(handle));
}

int32_t MenuScreen::GetPhaseCounter() const {
  // A copy, because DataOf takes a non-const handle and this method is const.
  TaskHandle handle = updateTask_;
  const ScreenTaskData* data = DataOf(&handle);
  return data != nullptr ? data->counter : 0;
}

void MenuScreen::CreateTasks() {
  DestroyTasks();
  // Set even when a list is missing or AddTask fails, so DestroyTasks will still run
  // ClosingActions.
  tasksCreated_ = 1;
  MenuSystem* menu = MenuSystem::Instance();
  TaskList* update = menu->GetTaskGroup(0);
  TaskList* render = menu->GetTaskGroup(1);
  if (update != nullptr && update->AddTask(&updateTask_, kMenuSortScreenUpdate, kMenuTaskGroup, TaskAttribute()) != nullptr) {
    update->SetTaskName(&updateTask_, TaskName());
    update->SetTaskCallback(&updateTask_, FirstPhase());
    // The counter starts at 0 for the first phase.
    if (ScreenTaskData* data = DataOf(&updateTask_)) *data = {this, 0};
  }
  if (render != nullptr && render->AddTask(&renderTask_, kMenuSortScreenRender, kMenuTaskGroup, TaskAttribute()) != nullptr) {
    render->SetTaskName(&renderTask_, TaskName());
    render->SetTaskCallback(&renderTask_, &MenuScreen::RenderTask);
    if (ScreenTaskData* data = DataOf(&renderTask_)) *data = {this, 0};
  }
  OpeningActions();
}

void MenuScreen::DestroyTasks() {
  if (!tasksCreated_) return;
  tasksCreated_ = 0;
  ClosingActions();
  ReleaseTaskHandle(&updateTask_);
  ReleaseTaskHandle(&renderTask_);
}

void MenuScreen::NextPhase(TaskHandle* handle, TaskCallback next) {
  SetTaskHandleCallback(handle, next);
  if (ScreenTaskData* data = DataOf(handle)) data->counter = 0;
}

void MenuScreen::EndPhases(TaskHandle* handle) { SetTaskHandleCallback(handle, nullptr); }

void MenuScreen::CountFrame(TaskHandle* handle) {
  if (ScreenTaskData* data = DataOf(handle)) ++data->counter;
}

void MenuScreen::RenderTask(TaskHandle* handle) {
  // Render receives the renderer's core; a task with no data does nothing.
  if (ScreenTaskData* data = DataOf(handle)) data->screen->Render(Renderer::Instance().Core());
}
