/*
 * Lets the second side join from the mode select. Each frame Update requires two devices, no LAN
 * play, the mode select as the running scene and no versus flow already pending. It then watches
 * the side opposite startSide for START and credit. Once the credit is spent, the side starts
 * playing, the mode select's update tasks are paused, any pending next scene is cancelled, and the
 * versus flow is requested behind a fade out.
 */
#include "scene/flow/VersusEntry.h"

#include "arcade/PlayerEntryState.h"
#include "arcade/credit/CreditManager.h"
#include "core/TaskList.h"
#include "input/InputManager.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"

namespace {

// The update tasks of the running scene, as the challenger watcher freezes them.
constexpr uint32_t kSceneUpdateGroups = 0x1C4B;
constexpr uint32_t kFreezableAttribute = 1;
constexpr float kLeaveSpeed = 1.0f / 30.0f;

bool ModeSelectRunning(SceneManager& manager) {
  const SceneSlot* current = manager.GetSlot(manager.GetCurrent());
  return current != nullptr && current->id == kSceneModeSelect && current->state == kSceneStateRunning;
}

bool VersusRequested(SceneManager& manager) {
  const SceneSlot* last = manager.GetSlot(manager.GetLastRequested());
  // A versus request that has not finished blocks a second one, so another START before the switch
  // spends no further credit.
  return last != nullptr && last->id == kSceneVersusFlow && last->state != kSceneStateFinished;
}

}  // namespace

int32_t VersusEntry::Update(SceneManager* manager) {
  if (manager == nullptr) return 0;
  GameContext& context = GameContext::Instance();
  if (context.deviceCount < 2 || context.lanPlay != 0) return 0;
  if (!ModeSelectRunning(*manager) || VersusRequested(*manager)) return 0;
  // The joining side is 0 when startSide is 1, and 1 otherwise.
  const int32_t side = context.startSide == 1 ? 0 : 1;
  if ((InputManager::Instance().GetPressed(side) & InputManager::kStart) == 0) return 0;
  if (PlayerHasCredit(side) == 0 || CreditManager::Instance().SpendCredit(side) == 0) return 0;
  PlayerEntryState& entries = PlayerEntryState::Instance();
  if (entries.HasBridge()) entries.StartPlay(side);
  if (TaskList* updates = manager->GetTaskGroup(0)) {
    updates->PauseTasks(kSceneUpdateGroups, kFreezableAttribute, TaskMatchMode::kAnyAttribute, false);
  }
  manager->CancelNext();
  manager->Request(kSceneVersusFlow, 0, 0);
  manager->FadeOut(3, kLeaveSpeed, 1);
  return 1;
}
