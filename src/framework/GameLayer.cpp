#include "framework/GameLayer.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/test/ArcadeTestMenu.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "framework/GameApp.h"
#include "graphics/render/RenderCommandList.h"
#include "scene/EventData.h"
#include "scene/GameContext.h"

void GameLayer::Update() {
  Application& app = Application::Instance();
  GameApp& game = GameApp::Instance();
  // While paused the scenes still draw every frame, but nothing moves.
  if (app.IsPaused() == 0) game.Update();
  game.BeginRender();
  game.Render();
  RenderCommandList* closed = game.EndRender();
  if (closed != nullptr) {
    // The words stay in the buffer until the frame list is played at the end of this frame.
    app.SubmitCommandList(closed);
    closed->Rewind();
  }
  // The arcade system's update runs last with code 0: coins, card readers, the network
  // service, the test menu and the error screen, recorded into its own list.
  ArcadeSystem::Instance().Update(kOk);
}

// The test menu or the error screen runs in the arcade system's update; only the end of the
// test menu lets the game resume.
int32_t GameLayer::QueryResume(Result exitCode) { return ArcadeSystem::Instance().Update(exitCode); }

Result GameLayer::OnCreate() {
  // The arcade system starts first (work buffer, overlay font, sounds, bookkeeping and the
  // network-service adapter).
  NoteChainStep("ArcadeSystem::Initialize");
  ArcadeSystem::Instance().SetTestMenuHolder(&ArcadeTestMenu::Instance());
  ArcadeSystem::Instance().Initialize();
  NoteChainStep("GameApp::Initialize");
  if (GameApp::Instance().Initialize() != kOk) return 1;
  StartGame();
  return kOk;
}

// The running scenes stop, unload and go before the scene manager is deleted with the module
// (nothing to stop when a suspension already took the module down).
void GameLayer::OnFinalize() {
  GameApp& game = GameApp::Instance();
  game.StopScenes();
  NoteChainStep("GameApp::Finalize");
  game.Finalize();
  // The arcade system shuts down after the game module.
  EventData::Instance().Release();
  NoteChainStep("ArcadeSystem::Shutdown");
  ArcadeSystem::Instance().Shutdown();
}

// A non-zero code is a cabinet or heap fault and takes the player entry state into the Error
// scene kind; code 0 (the TEST switch) into the Test kind, which opens the test menu. The scenes
// stop and unload, then the game module goes down; the services stay up.
void GameLayer::OnSuspend() {
  const bool fault = Application::Instance().GetExitCode() != kOk;
  NoteChainStep("PlayerEntryState::MoveToSceneKind");
  PlayerEntryState::Instance().MoveToSceneKind(fault ? kSceneKindError : kSceneKindTest);
  GameApp& game = GameApp::Instance();
  game.StopScenes();
  NoteChainStep("GameApp::Finalize");
  game.Finalize();
}

// The game module is built anew and the scene flow restarts at the boot scene. A game module
// that fails to build leaves the game without scenes; the frame still runs.
void GameLayer::OnResume() {
  NoteChainStep("GameApp::Initialize");
  GameApp::Instance().Initialize();
  StartGame();
}

void GameLayer::StartGame() {
  GameApp& game = GameApp::Instance();
  game.ResetOverlay();
  game.StartScenes();
}
