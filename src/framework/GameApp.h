#pragma once
// The game module: on top of its engine half it builds the game's own subsystems in their order
// (game session, arcade bridge, menus, battle, LAN, scene manager with its table and
// transitions, match session, challenger notice, fonts, overlay, volume groups) and takes them
// down again. The game layer builds it at start-up and after every resume, and takes it down for
// every suspension and at shut-down.
#include <cstdint>

#include "framework/GameAppBase.h"

class ArcadeOverlay;
class SceneManager;

class GameApp : public GameAppBase {
 public:
  // The one game module, built on first use.
  static GameApp& Instance();

  // 0, or 1 when the engine half fails.
  Result Initialize() override;
  // Nothing when not initialised.
  void Finalize() override;
  void PreUpdate() override;
  void PostUpdate() override;
  void ResetOverlay() override;

  // The scenes' and the overlay's share of the frame's recording.
  void Render();
  // Every scene stopped; scene 0 (the boot scene) requested and activated.
  void StartScenes();
  // Every scene stopped, and one scene step so that they stop and unload.
  void StopScenes();

  int32_t IsInitialized() const { return initialized_; }
  // The scene manager while the game module is up, else null.
  SceneManager* GetSceneManager() const { return sceneManager_; }
  // The arcade overlay while the game module is up, else null.
  ArcadeOverlay* GetOverlay() const { return overlay_; }

 protected:
  void UpdateScenes() override;

 private:
  SceneManager* sceneManager_ = nullptr;
  ArcadeOverlay* overlay_ = nullptr;
  int32_t initialized_ = 0;
};
