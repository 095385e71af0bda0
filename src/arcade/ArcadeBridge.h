#pragma once
// The listener of the player entry state: it hears every change of the scene kind and hands it
// on to the arcade system. The bridge's per-side events (play, continue, name entry, game over,
// bookkeeping) join it together with the arcade event handler.
#include "scene/SceneKind.h"

class ArcadeBridge {
 public:
  virtual ~ArcadeBridge() = default;
  virtual void EnterSceneKind(SceneKind kind) = 0;
  virtual void LeaveSceneKind(SceneKind kind) = 0;
};
