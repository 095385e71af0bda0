#include "framework/GameApp.h"

#include "arcade/PlayerEntryState.h"
#include "arcade/overlay/ArcadeOverlay.h"
#include "battle/BattleSystem.h"
#include "battle/modules/BattleModuleFactories.h"
#include "battle/modules/NetInputSync.h"
#include "framework/Application.h"
#include "framework/ChainObserver.h"
#include "framework/GameBattleEnvironment.h"
#include "graphics/render/Renderer.h"
#include "graphics/font/FontLibrary.h"
#include "menu/MenuSystem.h"
#include "menu/UserAssetBank.h"
#include "menu/ranking/RankingBoard.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/SceneTable.h"
#include "scene/challenger/ChallengerDetect.h"
#include "scene/flow/VersusEntry.h"
#include "sound/SoundMixer.h"

namespace {

// The music's groups (0 and 1) follow the session's music volume, the effects' groups (2 to 5)
// its effect volume; group 6 keeps full volume.
void SetVolumeGroups(const GameContext& context) {
  for (int32_t group = 0; group <= 1; ++group) {
    SoundMixer::SetGroupVolume(group, context.bgmVolume);
  }
  for (int32_t group = 2; group <= 5; ++group) {
    SoundMixer::SetGroupVolume(group, context.seVolume);
  }
}

// The system font; the host maps it to the installed Japanese Gothic face.
constexpr char kSystemFont[] = "c:\\windows\\fonts\\MSGOTHIC.TTC";

}  // namespace

GameApp& GameApp::Instance() {
  static GameApp game;
  return game;
}

Result GameApp::Initialize() {
  NoteChainStep("GameAppBase::Initialize");
  if (GameAppBase::Initialize() != kOk) return 1;
  NoteChainStep("GameContext::CreateSession");
  if (GameContext::Instance().CreateSession() == 0) {
    // Without a session there is no game: what the base started goes down again.
    NoteChainStep("GameAppBase::Finalize");
    GameAppBase::Finalize();
    return 1;
  }
  // The arcade bridge with its event handler goes to the player entry state (both side states
  // reset, the shared-side flag from the session's LAN flag); then the user asset bank and the
  // menu system start.
  NoteChainStep("PlayerEntryState::Install");
  PlayerEntryState::Instance().Install(new ArcadeBridge, GameContext::Instance().lanPlay);
  UserAssetBank::Instance()->LoadAll();
  MenuSystem::Instance()->Initialize();
  NoteChainStep("BattleSystem::Initialize");
  BattleSystem::Instance().Initialize();
  InstallGameBattleEnvironment();
  InstallBattleModuleFactories(BattleSystem::Instance());
  NoteChainStep("NetworkSystem::Start");
  NetworkSystem::Instance().Start();
  NoteChainStep("SceneManager");
  sceneManager_ = new SceneManager(GetSceneTable(), kSceneTableSize);
  if (sceneManager_ != nullptr) InstallSceneTransitions(*sceneManager_);
  NoteChainStep("MatchSession::Init");
  MatchSession::Instance().Init();
  // The challenger detector is cleared and disarmed and the challenger notice loaded; the
  // battle's network module arms and disarms it. It is installed in the scene manager here (a
  // later install at the end of boot is ignored).
  ResetIntrusionDetect();
  NetInputSync::SetIntrusionHooks(&ArmIntrusionDetect, &DisarmIntrusionDetect);
  StartIntrusionDetect(sceneManager_);
  NoteChainStep("FontLibrary::Initialize");
  FontLibrary::Initialize(FontLibrary::HeapHooks());
  if (FontLibrary* fonts = FontLibrary::Instance()) fonts->LoadFace(kSystemFont);
  NoteChainStep("ArcadeOverlay::Initialize");
  overlay_ = new ArcadeOverlay;
  if (overlay_ != nullptr) {
    overlay_->Initialize(GameContext::Instance().screenMode);
    ArcadeOverlay::SetCurrent(overlay_);
    MatchSession::Instance().SetMessageLineSink(&SetOverlayMessage);
  }
  MatchSession::Instance().SetGoOnHook(&GoOnWithoutLanOpponent);
  NoteChainStep("SoundMixer::SetGroupVolume");
  SetVolumeGroups(GameContext::Instance());
  initialized_ = 1;
  return kOk;
}

void GameApp::Finalize() {
  if (initialized_ == 0) return;
  // The program ends whatever plays: every voice stops before the scenes, menus and banks below
  // let their cue sheets go (a run stopped on the character select left its voices playing).
  SoundMixer::StopVoice(-1);
  // The event data, the challenger notice, the challenger detector and its task go first.
  NetInputSync::SetIntrusionHooks(nullptr, nullptr);
  ShutdownIntrusionDetect();
  NoteChainStep("MatchSession::Release");
  MatchSession::Instance().Release();
  if (overlay_ != nullptr) {
    NoteChainStep("ArcadeOverlay::Release");
    MatchSession::Instance().SetMessageLineSink(nullptr);
    MatchSession::Instance().SetGoOnHook(nullptr);
    ArcadeOverlay::SetCurrent(nullptr);
    overlay_->Finalize();
    overlay_->Release();
    overlay_ = nullptr;
  }
  NoteChainStep("SceneManager::Release");
  delete sceneManager_;
  sceneManager_ = nullptr;
  SetSceneDrawTarget(SceneDrawTarget{});
  NoteChainStep("FontLibrary::Finalize");
  if (FontLibrary* fonts = FontLibrary::Instance()) fonts->ReleaseFace();
  FontLibrary::Finalize();
  NoteChainStep("NetworkSystem::Stop");
  NetworkSystem::Instance().Stop();
  NoteChainStep("BattleSystem::Shutdown");
  BattleSystem::Instance().Shutdown();
  RemoveGameBattleEnvironment();
  MenuSystem::Instance()->Terminate();
  RankingSoundBank::Shutdown();
  UserAssetBank::Instance()->ReleaseAll();
  NoteChainStep("GameContext::ReleaseSession");
  GameContext::Instance().ReleaseSession();
  NoteChainStep("PlayerEntryState::Release");
  PlayerEntryState::Instance().Release();
  NoteChainStep("GameAppBase::Finalize");
  GameAppBase::Finalize();
  initialized_ = 0;
}

// The LAN link state and receive pass, then the players' entry states.
void GameApp::PreUpdate() {
  NetworkSystem::Instance().Poll();
  PlayerEntryState::Instance().Update();
}

// Every LAN connection sends what the frame queued.
void GameApp::PostUpdate() { NetworkSystem::Instance().Update(); }

// The game start switches the overlay's ticker and coin status off; the attract scenes switch
// them on again.
void GameApp::ResetOverlay() {
  if (overlay_ != nullptr) overlay_->SetEnabled(0);
}

// The overlay's update follows the scenes'.
void GameApp::UpdateScenes() {
  if (sceneManager_ != nullptr) sceneManager_->Update();
  VersusEntry::Update(sceneManager_);
  if (overlay_ != nullptr) overlay_->Update();
}

// The scene manager's covers and interlude record into the current context over the 2D screen;
// the overlay's render follows the scenes'.
void GameApp::Render() {
  if (sceneManager_ == nullptr) return;
  SceneDrawTarget target;
  target.core = &Renderer::Instance().Core();
  SetSceneDrawTarget(target);
  sceneManager_->Render();
  if (overlay_ != nullptr) overlay_->Draw(*target.core);
}

void GameApp::StartScenes() {
  if (sceneManager_ == nullptr) return;
  NoteChainStep("SceneManager::StopAll");
  sceneManager_->StopAll();
  NoteChainStep("SceneManager::Request");
  sceneManager_->Request(kSceneBootTypeX, 0, 0);
  sceneManager_->ActivateNext();
}

void GameApp::StopScenes() {
  if (sceneManager_ == nullptr) return;
  // The scenes' screens let their sound banks go as they unload: every voice stops first, or a
  // sheet would be taken from under a player still using it (the versus screen's, preloaded while
  // the select plays its sounds, when the program ends on the select).
  SoundMixer::StopVoice(-1);
  NoteChainStep("SceneManager::StopAll");
  sceneManager_->StopAll();
  NoteChainStep("SceneManager::Update");
  sceneManager_->Update();
}
