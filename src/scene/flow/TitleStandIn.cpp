/*
 * Starts an arcade game from the attract mode when no title scene is in the scene table. Each
 * frame Update checks sides 0 and 1 in turn, as far as the device count reaches, for credit and a
 * START press. For the first side that also spends a credit, StartGame writes that side into the
 * entry state, the session and the coin-status overlay. The mode select or the arcade flow is then
 * requested and activated, and no later side is checked on that frame.
 */
#include "scene/flow/TitleStandIn.h"

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/overlay/ArcadeOverlay.h"
#include "input/InputManager.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/SceneTable.h"

namespace {

constexpr int32_t kCoinStatusFadeFrames = 20;

// Only the START bit of the side's pressed buttons is tested, so other buttons pressed on the same
// frame do not matter.
bool StartPressed(int32_t side) {
  return (InputManager::Instance().GetPressed(side) & InputManager::kStart) != 0;
}

// The side plays: its entry record, the session's sides and a fresh record, the arcade mode.
void StartGame(int32_t side) {
  PlayerEntryState& entry = PlayerEntryState::Instance();
  if (entry.HasBridge()) entry.StartPlay(side);
  GameContext& context = GameContext::Instance();
  context.localSide = side;
  context.startSide = side;
  context.players[side].Reset();
  context.gameMode = kGameModeArcade;
  if (ArcadeOverlay* overlay = ArcadeOverlay::Current()) {
    // The coin-status overlay, when there is one, starts a fade out of 20 frames.
    overlay->CoinStatus().state = kCoinStatusFadeOut;
    overlay->CoinStatus().counter = kCoinStatusFadeFrames;
  }
}

}  // namespace

int32_t TitleStandIn::Update(SceneManager* manager) {
  if (manager == nullptr || GetSceneTable()[kSceneTitle] != nullptr) return 0;
  if (PlayerEntryState::Instance().GetSceneKind() != kSceneKindAttract) return 0;
  const GameContext& context = GameContext::Instance();
  // With one device only side 0 is checked; a side above 1 never is.
  for (int32_t side = 0; side < context.deviceCount && side < 2; ++side) {
    if (PlayerHasCredit(side) == 0 || !StartPressed(side)) continue;
    // A side whose credit cannot be spent is skipped, and the next side still gets its chance on
    // this frame.
    if (CreditManager::Instance().SpendCredit(side) == 0) continue;
    StartGame(side);
    const bool modeSelect = ArcadeSystem::Instance().Config().modeSelect != 0;
    manager->Request(modeSelect ? kSceneModeSelect : kSceneArcadeFlow, 0, 0);
    manager->ActivateNext();
    return 1;
  }
  return 0;
}
