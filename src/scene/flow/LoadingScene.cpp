/*
 * Runs the loading scene shared by the four modes. Load holds the menu lists, sends every data
 * request of the session's builder, builds the versus screen from MakeSetup and names the slots
 * and the sound bank it cannot do without. Start adds both tasks in kFlowMenuGroup, requests the
 * mode's battle scene and fades in. UpdateTask then polls each frame until the versus screen has
 * finished and the battle system reports load step 1. At that point it fades out with activation
 * once and clears its own callback.
 */
#include "scene/flow/LoadingScene.h"

#include "arcade/PlayerEntryState.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "scene/GameContext.h"
#include "scene/SceneManager.h"
#include "scene/flow/FlowModes.h"

namespace {

constexpr float kFadeInSpeed = 0.05f;
constexpr float kFadeOutSpeed = 0.1f;

// The arcade flags of the route battle about to be fought (none in a challenger battle).
uint32_t ArcadeRouteFlags(const GameContext& context) {
  // In a challenger battle only the challenger flag is set, and the route is not read.
  if (context.flowStep == 2) return kVersusChallengerBattle;
  // For example, flow step 3 with a rival battle next gives kVersusLaterBattle | kVersusRivalNext,
  // which is 0x22. MakeSetup then adds kVersusShown, making 0x23.
  uint32_t flags = context.flowStep == 3 ? kVersusLaterBattle : 0;
  // Any local side other than 1 reads player 0's route.
  const int32_t local = context.localSide == 1 ? 1 : 0;
  const RouteBattle* battle = context.players[local].route.CurrentBattle();
  if (battle != nullptr && battle->kind == kRouteBattleRival) flags |= kVersusRivalNext;
  if (battle != nullptr && battle->kind == kRouteBattleBonus) flags |= kVersusBonusNext;
  return flags;
}

}  // namespace

LoadingScene::LoadingScene(const SceneFactoryRecord& record, int32_t road)
    : MenuScene(record, GetFlowModeScenes(road).loadingScene, GetFlowModeScenes(road).loadingName),
      mode_(GetFlowModeScenes(road)) {}

// Every road starts from kVersusShown. The versus road adds nothing further. The trial road also
// passes the current route battle and the time left. In both trial and event, step 1 marks a later
// battle.
VersusSetupBlock LoadingScene::MakeSetup(GameContext& context, int32_t road) {
  VersusSetupBlock block;
  block.flags = kVersusShown;
  switch (road) {
    case kRoadArcade:
      block.flags |= ArcadeRouteFlags(context);
      break;
    case kRoadTrial:
      block.flags |= kVersusTrial | (context.trialStep == 1 ? kVersusLaterBattle : 0);
      block.trialBattle = context.players[context.localSide == 1 ? 1 : 0].route.current;
      block.trialTimeLeft = context.trialTime;
      break;
    case kRoadEvent:
      block.flags |= kVersusEvent | (context.eventStep == 1 ? kVersusLaterBattle : 0);
      break;
    default:
      break;
  }
  block.localSide = context.localSide;
  block.builder = context.battleSetup;
  block.players[0] = &context.players[0];
  block.players[1] = &context.players[1];
  return block;
}

void LoadingScene::Load() {
  ReportKind(kSceneKindGame);
  HoldMenuLists();
  GameContext& context = GameContext::Instance();
  // When the session has no builder yet, no data is requested.
  if (context.battleSetup != nullptr) context.battleSetup->RequestAll();
  screen_ = new VersusScreen(MakeSetup(context, mode_.road));
  RequireSlot(kMenuSlotCharaSelect);
  // Only the two portraits of the characters that are actually fighting are required.
  for (int32_t side = 0; side < 2; ++side) {
    RequireSlot(MenuResourceTable::PortraitSlot(context.players[side].character));
  }
  RequireBank(kMenuBankSelectMusic);
}

void LoadingScene::Start() {
  AddUpdateTask(mode_.loadingTask, &LoadingScene::UpdateTask, kFlowMenuGroup, 1);
  AddRenderTask(mode_.loadingTask, &MenuScene::RenderTask, kFlowMenuGroup, 0);
  // The battle loads while the versus screen plays.
  owner_->Request(mode_.battleScene, 0, 0);
  MenuSystem::Instance()->AddSystemTasks();
  if (screen_ != nullptr) screen_->CreateTasks();
  owner_->FadeIn(2, kFadeInSpeed);
}

void LoadingScene::UpdateTask(TaskHandle* handle) {
  MenuSystem::Instance()->RunUpdate();
  LoadingScene* scene = static_cast<LoadingScene*>(GetTaskScene(handle));
  if (scene == nullptr || scene->screen_ == nullptr) return;
  if (!static_cast<VersusScreen*>(scene->screen_)->IsFinished()) return;
  // Both conditions must hold. Any other load step keeps the versus screen up even after it has
  // finished.
  if (BattleSystem::Instance().LoadStep() != 1) return;
  scene->owner_->FadeOut(3, kFadeOutSpeed, 1);
  // Clearing the callback stops the polling, so the fade-out is requested only once.
  SetTaskHandleCallback(handle, nullptr);
}
