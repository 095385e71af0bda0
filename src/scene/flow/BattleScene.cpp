/*
 * Runs a mode's battle inside the scene life cycle. Load fills the battle system from the
 * session's setup builder, and IsReady polls the loading step, turning a negative step or an
 * incomplete setup into a scene failure. Start adds an update task and a render task in the mode's
 * task group and fades in. The update task runs the battle until it reports an end. TakeOutcome
 * then stores the match record, requests the flow scene with the outcome's step, and swaps in
 * FadeOutUpdate, which keeps the battle running during the fade. Stop and Unload stop and end the
 * battle system.
 */
#include "scene/flow/BattleScene.h"

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "core/TaskHandle.h"
#include "scene/GameContext.h"
#include "scene/SceneManager.h"
#include "scene/flow/FlowModes.h"

namespace {

// The speed of both the fade-in at Start and the fade-out on leaving the battle.
constexpr float kFrameSpeed = 1.0f / 60.0f;

}  // namespace

BattleScene::BattleScene(const SceneFactoryRecord& record, int32_t road)
    : Scene(record.owner), mode_(GetFlowModeScenes(road)), param_(record.param) {}

const char* BattleScene::GetName() const { return mode_.battleName; }

void BattleScene::Load() {
  BattleSetupBuilder* builder = GameContext::Instance().battleSetup;
  if (builder != nullptr) builder->RequestAll();
  BattleSystem::Instance().Setup(builder);
  // A setup the flow left incomplete (a player without a character) can never load.
  incomplete_ = builder == nullptr || builder->IsEverythingRequested() == 0 ? 1 : 0;
}

int32_t BattleScene::PollLoading() {
  const int32_t step = BattleSystem::Instance().LoadStep();
  // Once a failure is recorded the scene never reports ready again and Fail is not called again,
  // so the error is raised only once.
  if (failure_.HasFailed()) return 0;
  if (step < 0) {
    failure_.Fail(GetName(), nullptr, step);
  } else if (incomplete_ != 0) {
    failure_.Fail(GetName(), "its battle setup (incomplete)", kErrBadData);
  }
  return step == 1 ? 1 : 0;
}

int32_t BattleScene::IsReady() { return PollLoading(); }

void BattleScene::AddBattleTasks(TaskCallback update) {
  AddUpdateTask(mode_.battleTask, update, mode_.battleGroup, 1);
  AddRenderTask(mode_.battleTask, &BattleScene::RenderTask, mode_.battleGroup, 0);
}

void BattleScene::Start() {
  ReportKind(kSceneKindGame);
  AddBattleTasks(&BattleScene::UpdateTask);
  BattleSystem::Instance().Start();
  owner_->FadeIn(1, kFrameSpeed);
}

void BattleScene::Stop() {
  BattleSystem::Instance().Stop();
  StopTasks();
}

void BattleScene::Unload() { BattleSystem::Instance().End(); }

// A game over gives step 2 and a decided match gives step 3. The mode-4 outcome gives 1 only on
// the versus road and 0 elsewhere. Continued and unknown outcomes both give 0.
int32_t BattleScene::StepOfOutcome(int32_t road, int32_t outcome) {
  switch (outcome) {
    case kOutcomeKind0Won: return 1;
    case kOutcomeGameOver: return 2;
    case kOutcomeContinued: return 0;
    case kOutcomeMatchOver: return 3;
    case kOutcomeMode4Over: return road == kRoadVersus ? 1 : 0;
    default: return 0;
  }
}

// Until the battle has ended only the battle runs; its outcome is read once, after which the
// fade-out update takes over.
void BattleScene::UpdateTask(TaskHandle* handle) {
  BattleScene* scene = static_cast<BattleScene*>(GetTaskScene(handle));
  if (scene == nullptr) return;
  BattleSystem& battle = BattleSystem::Instance();
  battle.RunUpdate();
  if (battle.IsFinished() == 1) scene->TakeOutcome(battle.GetOutcome());
}

void BattleScene::TakeOutcome(int32_t outcome) {
  BattleSystem& battle = BattleSystem::Instance();
  GameContext& context = GameContext::Instance();
  // The versus flow reads nothing of the match; trial and event carry its record on.
  if (mode_.road != kRoadVersus) context.matchResult = *battle.GetBattleRecord();
  if (outcome == kOutcomeKind0Won && mode_.road != kRoadVersus && battle.HasCpuPlayer() != 0) {
    // Cleared, so that the flow's update of the record advances the route.
    context.players[context.localSide == 1 ? 1 : 0].routeBuilt = 0;
  }
  // The flow scene is requested before the fade starts, so the request is already queued while
  // FadeOutUpdate keeps the battle running.
  owner_->Request(mode_.flowScene, StepOfOutcome(mode_.road, outcome), 0);
  LeaveBattle();
}

void BattleScene::LeaveBattle() {
  owner_->FadeOut(3, kFrameSpeed, 1);
  SwitchUpdate(&BattleScene::FadeOutUpdate);
}

// The swap is skipped when the scene holds no update task.
void BattleScene::SwitchUpdate(TaskCallback update) {
  if (updateTask_ != nullptr) SetTaskHandleCallback(&updateTask_, update);
}

void BattleScene::SwitchRender(TaskCallback render) {
  if (renderTask_ != nullptr) SetTaskHandleCallback(&renderTask_, render);
}

void BattleScene::RenderTask(TaskHandle* handle) {
  (void)handle;
  BattleSystem::Instance().RunRender();
}

void BattleScene::FadeOutUpdate(TaskHandle* handle) {
  (void)handle;
  // Never reads IsFinished, so no second outcome is taken while the fade lasts.
  BattleSystem::Instance().RunUpdate();
}
