/*
 * Plays a battle of the arcade game and turns its outcome into the arcade flow's next step. Load
 * uses the local player's route to decide whether a computer-challenger screen follows, and starts
 * loading it; IsReady then waits on that screen. Start either starts the battle or, when a LAN
 * challenger joins, waits in LanStartWait for the match. After a won battle, MatchDecided requests
 * the flow and then waits for the LAN search in LanEndWait or plays the challenger screen in
 * ComIntrusionWait before fading out.
 */
#include "scene/flow/ArcadeBattle.h"

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/flow/ChallengerLink.h"
#include "scene/flow/FlowModes.h"

namespace {

constexpr float kFrameSpeed = 1.0f / 60.0f;

// Steps of the arcade flow a battle ends with.
constexpr int32_t kStepNewGame = 0;
constexpr int32_t kStepContinue = 1;
constexpr int32_t kStepDecided = 3;
constexpr int32_t kStepGameOver = 4;
constexpr int32_t kStepNoContinueRules = 5;

LanMatch* CurrentLanMatch() { return MatchSession::Instance().GetMatch(); }

// Any side other than 1 maps to 0, so the index into players is always 0 or 1.
int32_t LocalIndex(const GameContext& context) { return context.localSide == 1 ? 1 : 0; }

void NoUpdate(TaskHandle* handle) { (void)handle; }

}  // namespace

ArcadeBattle::ArcadeBattle(const SceneFactoryRecord& record, int32_t road)
    : BattleScene(record, road) {}

int32_t ArcadeBattle::NextComIntrusion() {
  const GameContext& context = GameContext::Instance();
  const bool lan = context.lanPlay != 0;
  // A local battle between two humans is never followed by a challenger screen.
  if (!lan && BattleSystem::Instance().IsHumanVersus() != 0) return kComScreenNone;
  const ArcadeRoute& route = context.players[LocalIndex(context)].route;
  // A LAN challenger's battle looks at the current route battle and any other battle looks at the
  // next one: with current 2, the index is 2 or 3.
  const int32_t i = lan && context.lanIntrusionFlag != 0 ? route.current : route.current + 1;
  // An index outside the route, or past its fixed capacity, gives no screen.
  if (i < 0 || i >= route.count || i >= kRouteMaxBattles) return kComScreenNone;
  const RouteBattle& battle = route.battles[i];
  if (battle.kind == kRouteBattleRival) return kComScreenRival;
  // A bonus battle announces the secret screen only when either of the route's two low flag bits
  // is set.
  if (battle.kind == kRouteBattleBonus && (route.flags & 3) != 0) return kComScreenSecret;
  return kComScreenNone;
}

void ArcadeBattle::Load() {
  BattleScene::Load();
  PrepareComScreen();
}

void ArcadeBattle::PrepareComScreen() {
  comKind_ = NextComIntrusion();
  if (comKind_ != kComScreenNone) ChallengerLink::LoadComScreen(comKind_);
}

int32_t ArcadeBattle::IsReady() {
  // Polled on every call, even when the challenger screen's readiness decides the result.
  const int32_t loaded = PollLoading();
  // The loading scene waits for the battle itself before it fades into it.
  if (comKind_ != kComScreenNone) return ChallengerLink::IsComScreenReady();
  return loaded;
}

void ArcadeBattle::Start() {
  ReportKind(kSceneKindGame);
  AddBattleTasks(&ArcadeBattle::UpdateTask);
  if (GameContext::Instance().lanIntrusionFlag == 0) {
    StartBattle();
    return;
  }
  // A challenger from another cabinet joins: this cabinet reports that it is ready and the
  // battle starts when both have.
  if (LanMatch* match = CurrentLanMatch()) match->Finish();
  // Rendering is switched off until LanStartWait restores the battle's render task.
  SwitchUpdate(&ArcadeBattle::LanStartWait);
  SwitchRender(&NoUpdate);
}

void ArcadeBattle::StartBattle() {
  BattleSystem::Instance().Start();
  owner_->FadeIn(1, kFrameSpeed);
}

void ArcadeBattle::Unload() {
  BattleScene::Unload();
  if (comKind_ != kComScreenNone) ChallengerLink::ReleaseComScreen();
}

ArcadeBattle* ArcadeBattle::BattleOf(TaskHandle* handle) {
  return static_cast<ArcadeBattle*>(GetTaskScene(handle));
}

// Without a match to wait for (the session has gone) the battle starts at once.
void ArcadeBattle::LanStartWait(TaskHandle* handle) {
  ArcadeBattle* scene = BattleOf(handle);
  if (scene == nullptr) return;
  LanMatch* match = CurrentLanMatch();
  // Each frame waits while a match exists and has not reached kLanMatchFinished.
  if (match != nullptr && match->GetState() != kLanMatchFinished) return;
  scene->SwitchUpdate(&ArcadeBattle::UpdateTask);
  scene->SwitchRender(&BattleScene::RenderTask);
  scene->StartBattle();
}

void ArcadeBattle::UpdateTask(TaskHandle* handle) {
  ArcadeBattle* scene = BattleOf(handle);
  if (scene == nullptr) return;
  BattleSystem& battle = BattleSystem::Instance();
  battle.RunUpdate();
  if (battle.IsFinished() == 1) scene->TakeOutcome(battle.GetOutcome());
}

void ArcadeBattle::TakeOutcome(int32_t outcome) {
  GameContext& context = GameContext::Instance();
  // The record is copied before any request, so the flow's UpdateSidesAfterBattle reads this
  // battle's result.
  context.matchResult = *BattleSystem::Instance().GetBattleRecord();
  switch (outcome) {
    case kOutcomeKind0Won:
      MatchDecided();
      return;
    case kOutcomeGameOver:
      owner_->Request(kSceneArcadeFlow, kStepGameOver, 0);
      break;
    case kOutcomeContinued:
      // Clearing the intrusion flag makes the next battle start directly, and makes its challenger
      // screen look ahead to current + 1.
      context.lanIntrusionFlag = 0;
      owner_->Request(kSceneArcadeFlow, kStepContinue, 0);
      break;
    case kOutcomeMatchOver:
      owner_->Request(kSceneArcadeFlow, kStepNoContinueRules, 0);
      break;
    default:
      // Any unlisted outcome restarts the flow at its new-game step.
      owner_->Request(kSceneArcadeFlow, kStepNewGame, 0);
      break;
  }
  // A won battle never reaches this point, because MatchDecided returns first and decides for
  // itself when to leave.
  LeaveBattle();
}

void ArcadeBattle::MatchDecided() {
  BattleSystem& battle = BattleSystem::Instance();
  GameContext& context = GameContext::Instance();
  // Cleared, so that the flow's update of the record advances the route.
  if (battle.HasCpuPlayer() != 0) context.players[LocalIndex(context)].routeBuilt = 0;
  context.lanIntrusionFlag = 0;
  owner_->Request(kSceneArcadeFlow, kStepDecided, 0);
  // In local play the winner plays on. A match without a winner keeps the side it had, so the
  // side stays a valid index.
  const int32_t winner = context.matchResult.matchWinner;
  if (context.lanPlay == 0 && (winner == 0 || winner == 1)) context.localSide = winner;
  LanMatch* match = CurrentLanMatch();
  // A search that is still running keeps the battle open: challenger detection is armed and
  // LanEndWait takes over the update.
  if (match != nullptr && match->IsSearching() == 1) {
    ChallengerLink::ArmDetect();
    SwitchUpdate(&ArcadeBattle::LanEndWait);
    return;
  }
  if (comKind_ != kComScreenNone) {
    ShowComScreen();
    return;
  }
  LeaveBattle();
}

void ArcadeBattle::ShowComScreen() {
  ChallengerLink::ShowComScreen(owner_->GetTaskGroup(0), owner_->GetTaskGroup(1));
  SwitchUpdate(&ArcadeBattle::ComIntrusionWait);
}

void ArcadeBattle::LanEndWait(TaskHandle* handle) {
  ArcadeBattle* scene = BattleOf(handle);
  if (scene == nullptr) return;
  LanMatch* match = CurrentLanMatch();
  if (match == nullptr || match->IsSearching() != 0) return;
  // Once the search has ended, an unmatched match is entered, as ArcadeFlow's LAN wait also does.
  if (match->GetState() != kLanMatchMatched) match->Enter();
  if (scene->comKind_ != kComScreenNone) {
    scene->ShowComScreen();
    return;
  }
  // The update task is cleared after the fade is requested, so the fade starts only once.
  scene->owner_->FadeOut(3, kFrameSpeed, 1);
  scene->SwitchUpdate(nullptr);
}

void ArcadeBattle::ComIntrusionWait(TaskHandle* handle) {
  ArcadeBattle* scene = BattleOf(handle);
  // Waits each frame while the challenger screen is still running.
  if (scene == nullptr || ChallengerLink::IsComScreenRunning() != 0) return;
  scene->owner_->FadeOut(3, kFrameSpeed, 1);
  scene->SwitchUpdate(nullptr);
}
