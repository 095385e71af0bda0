#pragma once
// The four game modes play their battles through one select, one loading and one battle scene
// each; this table holds what differs between them: the scene ids, names and task names, and
// the task group of the battle scene.
#include <cstdint>
#include <new>

#include "core/GlobalNew.h"
#include "scene/Scene.h"

enum FlowRoad : int32_t {
  kRoadArcade = 0,
  kRoadTrial = 1,
  kRoadEvent = 2,
  kRoadVersus = 3,
};

struct FlowModeScenes {
  int32_t road;
  int32_t flowScene;
  int32_t selectScene;
  int32_t loadingScene;
  int32_t battleScene;
  const char* selectName;  // scene names, as the debug output shows them
  const char* loadingName;
  const char* battleName;
  const char* selectTask;  // task names
  const char* loadingTask;
  const char* battleTask;
  uint32_t battleGroup;    // group mask of the battle scene's tasks
};

// The menu scenes' task group; every group lies inside the mask with which the challenger
// watcher freezes the running scene.
constexpr uint32_t kFlowMenuGroup = 64;

const FlowModeScenes& GetFlowModeScenes(int32_t road);

// The factory of a scene class made for one mode (constructor taking the record and the road).
template <typename SceneType, int32_t Road>
Scene* CreateRoadScene(const char* tag, int tagLine, const SceneFactoryRecord& record) {
  void* memory = NewTagged(sizeof(SceneType), tag, tagLine);
  if (memory == nullptr) return nullptr;
  return new (memory) SceneType(record, Road);
}
