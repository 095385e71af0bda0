#pragma once
// The base of every screen of the program. The scene manager creates a scene through its factory
// when it is requested and then calls, in this order: Load, IsReady (each frame until it answers
// non-zero), Start, Stop, Unload, Release. A cancelled scene gets Stop, Unload and Release
// without Start, so Stop must cope with tasks that were never added.
//
// A scene with per-frame work adds, in Start, one update task to the manager's group 0 (sort key
// 0x1000000) and one render task to group 1 (sort key 0), with the scene in the first field of
// each task's data; Stop releases them. Scenes request, fade and add tasks only from Start or
// from their tasks, never from the constructor, Load or IsReady.
#include <cstdint>
#include <new>

#include "core/GlobalNew.h"
#include "core/Task.h"
#include "scene/SceneKind.h"

class SceneManager;

// What a factory receives with each request.
struct SceneFactoryRecord {
  SceneManager* owner;
  int32_t param;  // the request's parameter, read as the scene defines it
};

class Scene;

// Allocates (NewTagged with the tag and line) and constructs a scene; null when out of memory.
using SceneFactory = Scene* (*)(const char* tag, int tagLine, const SceneFactoryRecord& record);

// The 32-byte data block of every scene task. The scene's own words follow the scene pointer;
// what the scenes call data word n (n >= 1) is words[n - 1].
struct SceneTaskData {
  Scene* scene;
  int32_t words[6];
};
static_assert(sizeof(SceneTaskData) == 32);

constexpr uint32_t kSceneUpdateSortKey = 0x1000000;
constexpr uint32_t kSceneRenderSortKey = 0;

class Scene {
 public:
  explicit Scene(SceneManager* owner) : owner_(owner) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Deletes the scene; the manager calls it when the slot is unloaded.
  virtual void Release();
  virtual const char* GetName() const = 0;
  // Starts loading the scene's files and returns at once.
  virtual void Load() {}
  // Non-zero once everything the scene needs is loaded and built.
  virtual int32_t IsReady() { return 1; }
  virtual void Start() {}
  virtual void Stop() {}
  // Releases the scene's files, layouts and textures.
  virtual void Unload() {}
  virtual ~Scene() = default;

  SceneManager* GetOwner() const { return owner_; }
  TaskHandle GetUpdateTask() const { return updateTask_; }
  TaskHandle GetRenderTask() const { return renderTask_; }

 protected:
  // Add the scene's update task (manager group 0, sort key 0x1000000) or render task (group 1,
  // sort key 0) with its callback and name, the scene in its data. Null when the group is full
  // (the scene goes on without that task).
  TaskHandle AddUpdateTask(const char* name, TaskCallback callback, uint32_t groupMask,
                      uint32_t attributeMask);
  TaskHandle AddRenderTask(const char* name, TaskCallback callback, uint32_t groupMask,
                      uint32_t attributeMask);
  // The common Stop: releases both tasks when they are set (which nulls the handles).
  void StopTasks();
  // Reports the scene's kind to the player entry state (nothing when it is already current).
  static void ReportKind(SceneKind kind);

  SceneManager* owner_;
  TaskHandle updateTask_ = nullptr;
  TaskHandle renderTask_ = nullptr;

 private:
  TaskHandle AddTask(TaskHandle* handle, int group, uint32_t sortKey, const char* name,
                TaskCallback callback, uint32_t groupMask, uint32_t attributeMask);
};

// The data block of a scene task (null for an invalid handle) and the scene in it.
SceneTaskData* GetSceneTaskData(TaskHandle* handle);
Scene* GetTaskScene(TaskHandle* handle);

// The factory of a scene class whose constructor takes the factory record.
template <typename SceneType>
Scene* CreateScene(const char* tag, int tagLine, const SceneFactoryRecord& record) {
  void* memory = NewTagged(sizeof(SceneType), tag, tagLine);
  if (memory == nullptr) return nullptr;
  return new (memory) SceneType(record);
}
