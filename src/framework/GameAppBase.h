#pragma once
// The engine half of the game module. For every run of the game module (start-up and each
// resume) it loads the shader tables and packs, starts the mixer, the input manager, the JVS pad
// source and the input recorder, and stops them again; every frame it runs the logic update and
// opens and closes the recording of the current render context.
#include <cstdint>

#include "core/Result.h"

class RenderCommandList;

class GameAppBase {
 public:
  GameAppBase() = default;
  virtual ~GameAppBase() = default;
  GameAppBase(const GameAppBase&) = delete;
  GameAppBase& operator=(const GameAppBase&) = delete;

  // Reports no failure of its own: shader files that fail to load leave the built-in shaders.
  virtual Result Initialize();
  virtual void Finalize();
  // Around the scenes' update in every logic frame.
  virtual void PreUpdate() {}
  virtual void PostUpdate() {}
  // Switches the overlay's notice part off at every game start.
  virtual void ResetOverlay() {}

  // One logic frame: the global random step, the pads, pre-update, the scenes, post-update.
  void Update();
  // Opens the frame's recording on the current render context: sizes from the Application, the
  // context's frame begin, a fresh sort key, the shader parameters and the frame prologue.
  void BeginRender();
  // Closes and sorts the current context's list and moves recording to the other context.
  // Returns the closed list, null when the context has no command buffer.
  RenderCommandList* EndRender();

 protected:
  // The scenes' and the overlay's share of the logic frame.
  virtual void UpdateScenes() {}
};
