#pragma once
// One place of the scene manager's request ring: a scene from its request to its release.
#include <cstdint>

class Scene;

enum SceneState : int32_t {
  kSceneStateNone = 0,
  kSceneStateWaiting = 1,        // loads once the current slot is empty
  kSceneStateLoadRequested = 2,
  kSceneStateLoading = 3,        // IsReady polled each frame
  kSceneStateReady = 4,
  kSceneStateRunning = 5,
  kSceneStateStopRequested = 6,  // unloaded in the next slot pass
  kSceneStateFinished = 7,       // unloaded and deleted; the slot is empty again
};

enum SceneSlotMode : int32_t {
  kSceneModePreload = 0,   // load, but wait to be activated
  kSceneModeActivate = 1,  // start as soon as ready
  kSceneModeCancel = 2,    // stop and unload in the next update
};

struct SceneSlot {
  Scene* scene;  // owned; null when none (or when the factory failed)
  int32_t id;    // SceneId; -1 = empty slot
  int32_t param;
  int32_t state;  // SceneState
  int32_t mode;   // SceneSlotMode

  bool IsLive() const { return id != -1; }
};
