/*
 * Runs the mode select. Load builds the screen from MakeSetup and requires the event slot only
 * when the event item is offered. Start hides the coin status, adds both tasks in kModeSelectGroup
 * and fades in. UpdateTask waits for a decision, stores the chosen game mode in the session and
 * requests that mode's flow scene. It then switches the task to LeavingTask, which waits until the
 * screen has finished before fading out with activation. So the request goes out at the decision,
 * while the fade waits for the screen.
 */
#include "scene/flow/ModeSelectScene.h"

#include "arcade/overlay/ArcadeOverlay.h"
#include "core/TaskHandle.h"
#include "menu/MenuResourceTable.h"
#include "menu/MenuSound.h"
#include "menu/MenuSystem.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

constexpr int32_t kModeCountdownFrames = 1859;
constexpr uint32_t kModeSelectGroup = 1024;
constexpr float kFadeSpeed = 1.0f / 30.0f;

struct ModeChoice {
  int32_t gameMode;
  int32_t flowScene;
};

// Rows are indexed by the screen's choice kind. Kinds 0 and 1 both lead to the arcade flow and
// differ only in the game mode.
constexpr ModeChoice kChoices[4] = {
    {kGameModeArcade, kSceneArcadeFlow},
    {kGameModeArcadeNoChallenger, kSceneArcadeFlow},
    {kGameModeTrial, kSceneTrialFlow},
    {kGameModeEvent, kSceneEventFlow},
};

// A kind outside 0 to 3 reads row 0. For example, kind 7 gives kGameModeArcade with the arcade
// flow.
const ModeChoice& ChoiceOf(int32_t kind) { return kChoices[kind >= 0 && kind < 4 ? kind : 0]; }

}  // namespace

ModeSelectScene::ModeSelectScene(const SceneFactoryRecord& record)
    : MenuScene(record, kSceneModeSelect, "ModeSelect") {}

ModeSelectSetup ModeSelectScene::MakeSetup(const GameContext& context) {
  ModeSelectSetup setup;
  // The event item needs the network service; the alternative buttons (cancel) are never set.
  setup.flags = kModeCountdown | kModeTrial;
  // Without the network service the flags stay kModeCountdown | kModeTrial.
  if (context.networkServiceEnabled != 0) setup.flags |= kModeEvent;
  setup.countdown = kModeCountdownFrames;
  return setup;
}

int32_t ModeSelectScene::GameModeOf(int32_t kind) { return ChoiceOf(kind).gameMode; }

int32_t ModeSelectScene::FlowSceneOf(int32_t kind) { return ChoiceOf(kind).flowScene; }

void ModeSelectScene::Load() {
  HoldMenuLists();
  const ModeSelectSetup setup = MakeSetup(GameContext::Instance());
  screen_ = new ModeSelectScreen(setup);
  RequireSlot(kMenuSlotModeSelect);
  // When the event item is hidden, a failed event file does not fail the scene, because its slot
  // is never required.
  if ((setup.flags & kModeEvent) != 0) RequireSlot(kMenuSlotEvent);
  RequireBank(kMenuBankModeMusic);
}

void ModeSelectScene::Start() {
  ReportKind(kSceneKindGame);
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) {
    overlay->CoinStatus().state = kCoinStatusHidden;
  }
  StartMenuTasks("MODE SELECT", &ModeSelectScene::UpdateTask, kModeSelectGroup,
                 kModeSelectGroup);
  owner_->FadeIn(1, kFadeSpeed);
}

ModeSelectScene* ModeSelectScene::SceneOfTask(TaskHandle* handle) {
  return static_cast<ModeSelectScene*>(GetTaskScene(handle));
}

void ModeSelectScene::UpdateTask(TaskHandle* handle) {
  MenuSystem::Instance()->RunUpdate();
  ModeSelectScene* scene = SceneOfTask(handle);
  if (scene == nullptr || scene->GetModeScreen() == nullptr) return;
  ModeSelectScreen* screen = scene->GetModeScreen();
  if (!screen->IsDecided()) return;
  const int32_t kind = *screen->GetChoice();
  GameContext::Instance().gameMode = GameModeOf(kind);
  // Step 0 is the parameter for the flow scene that is requested.
  scene->owner_->Request(FlowSceneOf(kind), 0, 0);
  SetTaskHandleCallback(handle, &ModeSelectScene::LeavingTask);
}

void ModeSelectScene::LeavingTask(TaskHandle* handle) {
  MenuSystem::Instance()->RunUpdate();
  ModeSelectScene* scene = SceneOfTask(handle);
  if (scene == nullptr || scene->GetModeScreen() == nullptr) return;
  if (!scene->GetModeScreen()->IsFinished()) return;
  // The fade-out runs once the screen has finished. Clearing the callback keeps it from being
  // requested again.
  scene->owner_->FadeOut(3, kFadeSpeed, 1);
  SetTaskHandleCallback(handle, nullptr);
}
