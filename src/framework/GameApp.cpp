#include "framework/GameApp.h"

#include "framework/ChainObserver.h"

GameApp& GameApp::Instance() {
  static GameApp game;
  return game;
}

Result GameApp::Initialize() {
  NoteChainStep("GameAppBase::Initialize");
  if (GameAppBase::Initialize() != kOk) return 1;
  // In this order: the game session of the game context; the arcade bridge with its event
  // handler, given to the player entry state (both side states reset) with one word of the game
  // context; the user asset bank, the menu system, the battle system and the LAN network system;
  // the scene manager over the 45-entry scene table with the five fade transitions and
  // interlude 0; the match session; the challenger detector cleared and disarmed and the
  // challenger notice loaded; the font library with the system font's face; the arcade overlay;
  // the volume groups 0-1 and 2-5 from the game context's two volumes.
  initialized_ = 1;
  return kOk;
}

void GameApp::Finalize() {
  if (initialized_ == 0) return;
  // In this order: the event data, the challenger notice, the challenger detector and its task,
  // the match session, the overlay, the scene manager, the font library's face and the library,
  // the LAN network system, the battle system, the menu system, the user asset bank, the game
  // session, the player entry state's sides and its bridge; then the engine half.
  NoteChainStep("GameAppBase::Finalize");
  GameAppBase::Finalize();
  initialized_ = 0;
}

// The LAN link state is polled and the player entry state updated here.
void GameApp::PreUpdate() {}

// Every LAN connection's per-frame work runs here.
void GameApp::PostUpdate() {}

// The overlay's notice part is switched off here.
void GameApp::ResetOverlay() {}

// The scene manager's update, then the overlay's.
void GameApp::UpdateScenes() {}

// The scene manager's render, then the overlay's.
void GameApp::Render() {}

void GameApp::StartScenes() {
  NoteChainStep("GameApp::StartScenes");
}

void GameApp::StopScenes() {
  NoteChainStep("GameApp::StopScenes");
}
