#pragma once
// The service layer under every menu screen: the two task lists "MENU UPDATE" and "MENU
// RENDER", shared by the menu scenes through a reference count; the three system tasks that
// advance the menu clock and prepare each 2D frame; and, from Initialize to Terminate, the
// resource table, the sound banks and the menu effect filter.
#include <cstdint>

#include "core/Result.h"

class MenuSeFilter;
class TaskList;
#include "core/Task.h"

// Task groups and attributes of the menu lists.
constexpr uint32_t kMenuTaskGroup = 64;
constexpr uint32_t kMenuSystemAttribute = 256;
constexpr uint32_t kMenuSortSysMain = 0x1000000;
constexpr uint32_t kMenuSortPredraw = 0x1000000;
constexpr uint32_t kMenuSortPostdraw = 0xF000000;
constexpr uint32_t kMenuSortScreenUpdate = 0x6000000;
constexpr uint32_t kMenuSortScreenRender = 0xA000000;
constexpr uint32_t kMenuClockRegister = 58;
constexpr float kMenuClockStep = 0.0167f;

class MenuSystem {
 public:
  static MenuSystem* Instance();

  // 0x80000001 when already initialised.
  virtual Result Initialize();
  virtual void Terminate();
  virtual ~MenuSystem();
  // The character-select layouts and the menu effects are loaded.
  virtual bool IsReady();
  // The first holder creates the lists and restarts the clock; later holders only count.
  virtual void CreateTaskGroups(int32_t hostWord);
  // The last holder releases the lists.
  virtual void DestroyTaskGroups();
  virtual bool IsActive() const { return references_ > 0; }
  virtual void AddSystemTasks();
  // Removes the system tasks (and tasks of groups 32 or 64 with attribute bit 32); screen tasks
  // stay.
  virtual void ReleaseSystemTasks();
  virtual void RunUpdate();
  virtual void RunRender();
  // 0 the update list, 1 the render list.
  virtual TaskList* GetTaskGroup(int32_t i) const;
  virtual float GetClock() const { return clock_; }

  bool IsInitialized() const { return initialized_ != 0; }
  int32_t GetReferences() const { return references_; }
  int32_t GetHostWord() const { return hostWord_; }

 private:
  MenuSystem() = default;
  void AddSystemTask(TaskList* list, uint32_t key, const char* name, void (*callback)(TaskHandle*));
  void RunSysMain() { clock_ += kMenuClockStep; }
  void RunSysPredraw();
  static void SysMainTask(TaskHandle* handle);
  static void SysPredrawTask(TaskHandle* handle);
  static void SysPostdrawTask(TaskHandle* handle);

  TaskList* update_ = nullptr;
  TaskList* render_ = nullptr;
  int32_t hostWord_ = 0;
  float clock_ = 0.0f;
  int32_t initialized_ = 0;
  int32_t references_ = 0;
  MenuSeFilter* filter_ = nullptr;
};
