#pragma once
// The interface through which scenes and the game module drive the scene manager, in the order
// of its operations.
#include <cstdint>

#include "scene/SceneSlot.h"

class SceneInterlude;
class SceneTransition;
class TaskList;

class SceneManagerBase {
 public:
  SceneManagerBase() = default;
  SceneManagerBase(const SceneManagerBase&) = delete;
  SceneManagerBase& operator=(const SceneManagerBase&) = delete;

  // Deletes the manager.
  virtual void Release();
  virtual void Update() = 0;
  virtual void Render() = 0;
  // 0 "EVENT UPDATE", 1 "EVENT RENDER"; null for any other index.
  virtual TaskList* GetTaskGroup(int32_t index) = 0;
  virtual int32_t GetCurrentState() = 0;
  virtual SceneSlot* GetSlot(int32_t index) = 0;
  virtual int32_t GetSlotCount() = 0;
  virtual void Request(int32_t id, int32_t param, int32_t flags) = 0;
  virtual void ActivateNext() = 0;
  virtual void StopCurrent() = 0;
  virtual void StopAll() = 0;
  virtual void CancelNext() = 0;
  virtual int32_t SetTransition(int32_t index, SceneTransition* transition) = 0;
  virtual int32_t GetTransitionIndex() = 0;
  virtual void ClearTransitions() = 0;
  virtual int32_t GetFadeState() = 0;
  virtual void FadeOut(int32_t index, float speed, int32_t activateWhenCovered) = 0;
  virtual void FadeIn(int32_t index, float speed) = 0;
  virtual void HoldFade() = 0;
  virtual int32_t SetInterlude(int32_t index, SceneInterlude* interlude) = 0;
  virtual int32_t SelectInterlude(int32_t index) = 0;
  virtual int32_t GetInterludeIndex() = 0;
  virtual void ClearInterludes() = 0;
  virtual ~SceneManagerBase() = default;
};
