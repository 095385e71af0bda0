/*
 * Holds the helpers that the routing scenes use, which all read the GameContext singleton and the
 * scene owner. It also holds the rules shared by single-player battles, which are written into a
 * builder before its common data is requested.
 */
#include "scene/flow/RouterScene.h"

#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"
#include "scene/SceneManager.h"

namespace {

constexpr int32_t kCoverTransition = 1;
constexpr float kRouterFadeSpeed = 1.0f;

}  // namespace

// Any value other than 1 reads as side 0, so OtherSide is always 0 or 1.
int32_t RouterScene::LocalSide() { return GameContext::Instance().localSide == 1 ? 1 : 0; }

int32_t RouterScene::OtherSide() { return 1 - LocalSide(); }

BattleSetupBuilder* RouterScene::Builder() { return GameContext::Instance().battleSetup; }

void RouterScene::RequestScene(int32_t id, int32_t param) {
  // With no owner the request is dropped without notice.
  if (owner_ != nullptr) owner_->Request(id, param, 0);
}

void RouterScene::HandOver() {
  // A scene without an owner hands over nothing.
  if (owner_ == nullptr) return;
  owner_->FadeIn(kCoverTransition, kRouterFadeSpeed);
  owner_->FadeOut(kCoverTransition, kRouterFadeSpeed, 1);
}

void SetSinglePlayerRules(BattleSetupBuilder& builder, int32_t battleMode, int32_t difficulty,
                          int32_t roundTime, int32_t rounds) {
  // These setters only write the builder. RequestCommon, the last call, sends the request.
  builder.SetBattleMode(battleMode);
  builder.SetPlayerCount(2);
  builder.SetLanFlag(0);
  builder.SetDifficulty(difficulty);
  builder.SetRoundTime(roundTime);
  builder.SetTimerSpeedIndex(1);
  builder.SetGameSpeedIndex(2);
  builder.SetCommonWord(1);
  builder.SetContinueOffer(0);
  builder.SetWinLimit(0);
  builder.SetRounds(rounds);
  builder.RequestCommon();
}
