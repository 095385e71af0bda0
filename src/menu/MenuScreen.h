#pragma once
// What every menu screen (character select, versus, mode select) offers its hosting scene: it
// is built with a setup block, polled until its resources are loaded, started (nodes bound),
// run by one update and one render task in the menu system's lists, and destroyed. The update
// task runs a chain of phase callbacks; word 1 of its data counts the frames of the phase.
#include <cstdint>

#include "core/Task.h"

class RenderCore;
class TaskList;

class MenuScreen {
 public:
  MenuScreen() = default;
  MenuScreen(const MenuScreen&) = delete;
  MenuScreen& operator=(const MenuScreen&) = delete;

  virtual void Release() { delete this; }
  virtual bool IsReady() = 0;
  virtual bool IsStarted() const { return started_ != 0; }
  // Once, when ready: binds the nodes; true when bound.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsMenuActive() const;
  // The update and render tasks (a first pair is destroyed), then the opening actions.
  virtual void CreateTasks();
  // Stops the screen's sounds, removes its sprite entries and releases both tasks.
  virtual void DestroyTasks();
  virtual bool AreTasksCreated() const { return tasksCreated_ != 0; }
  virtual ~MenuScreen();

  TaskHandle GetUpdateTask() const { return updateTask_; }
  TaskHandle GetRenderTask() const { return renderTask_; }
  // Frames of the running phase (word 1 of the update task's data).
  int32_t GetPhaseCounter() const;
  // What the render task records, into a render core.
  virtual void Render(RenderCore& core) = 0;

 protected:
  struct ScreenTaskData {
    MenuScreen* screen;
    int32_t counter;
  };
  static_assert(sizeof(ScreenTaskData) <= 32);

  virtual const char* TaskName() const = 0;
  virtual uint32_t TaskAttribute() const = 0;
  virtual TaskCallback FirstPhase() const = 0;
  virtual void OpeningActions() {}
  virtual void ClosingActions() {}

  static ScreenTaskData* DataOf(TaskHandle* handle);
  // Points the update task at the next phase and restarts the counter.
  static void NextPhase(TaskHandle* handle, TaskCallback next);
  // The phase is over: no callback any more.
  static void EndPhases(TaskHandle* handle);
  // The counter + 1 (the phase goes on).
  static void CountFrame(TaskHandle* handle);

  TaskHandle updateTask_ = nullptr;
  TaskHandle renderTask_ = nullptr;
  int32_t started_ = 0;
  int32_t tasksCreated_ = 0;

 private:
  static void RenderTask(TaskHandle* handle);
};
