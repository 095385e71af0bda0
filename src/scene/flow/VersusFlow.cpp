/*
 * Routes the versus game by step. Start stores the step in the session's flowStep. Step 0 resets
 * everything, switches the session to the versus game mode and fills the builder for a match
 * between two people from the session's settings before requesting the versus select. The other
 * steps request the game over, the attract logo or the title, and then reset the state. HandOver
 * follows every step.
 */
#include "scene/flow/VersusFlow.h"

#include "battle/BattleSetupBuilder.h"
#include "core/Random.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"

namespace {

constexpr int32_t kTitlePlain = 0;
constexpr int32_t kTitleFromWhite = 1;
constexpr int32_t kGameOverAfterVersus = 2;
// A new game whose route is ignored.
constexpr int32_t kVersusApply = kApplyResetOptions | kApplyNoRoute;

}  // namespace

void ResetVersusState() {
  GameContext& context = GameContext::Instance();
  const int32_t local = context.localSide == 1 ? 1 : 0;
  context.players[local].Reset();
  context.players[1 - local].Reset();
  if (context.battleSetup != nullptr) context.battleSetup->Reset();
  // Unlike ResetTrialState, this also clears the match result.
  ResetMatchResult(context);
}

void VersusFlow::Start() {
  GameContext& context = GameContext::Instance();
  context.flowStep = step_;
  ReportKind(kSceneKindGame);
  switch (step_) {
    case 0:
      StartNewVersus();
      break;
    case 1:
      RequestScene(kSceneGameOver, kGameOverAfterVersus);
      ResetVersusState();
      break;
    case 2:
      // No credit left: back to the attract loop; else the title, ready for the next start.
      if (IsCreditEmpty() != 0) {
        RequestScene(kSceneLogoMorbek, 0);
      } else {
        RequestScene(kSceneTitle, kTitleFromWhite);
      }
      ResetVersusState();
      break;
    case 3:
      RequestScene(kSceneTitle, kTitleFromWhite);
      ResetVersusState();
      break;
    default:
      RequestScene(kSceneTitle, kTitlePlain);
      ResetVersusState();
      break;
  }
  HandOver();
}

void VersusFlow::StartNewVersus() {
  GameContext& context = GameContext::Instance();
  ResetVersusState();
  // Whoever starts a versus game, the session plays game mode 4 from here on.
  context.gameMode = kGameModeVersus;
  BattleSetupBuilder* builder = Builder();
  if (builder != nullptr) {
    const int32_t local = LocalSide(), other = OtherSide();
    // The battle mode comes from the game mode set just above, so here it is always versus.
    builder->SetBattleMode(context.gameMode);
    builder->SetPlayerCount(2);
    // There is no LAN flag, no continue offer and no win limit; difficulty, round time, speeds,
    // damage level and rounds come from the session's settings.
    builder->SetLanFlag(0);
    builder->SetDifficulty(context.difficulty);
    builder->SetRoundTime(context.roundTime);
    builder->SetTimerSpeedIndex(context.timeSpeed);
    builder->SetGameSpeedIndex(context.gameSpeed);
    builder->SetCommonWord(context.damageLevel);
    builder->SetContinueOffer(0);
    builder->SetWinLimit(0);
    builder->SetRounds(context.versusRounds);
    builder->RequestCommon();
    PlayerSetup& mine = context.players[local];
    PlayerSetup& theirs = context.players[other];
    // Both sides are player kind 0, and each is bound to its own pad.
    mine.playerKind = 0;
    theirs.playerKind = 0;
    mine.padIndex = local;
    theirs.padIndex = other;
    // Each side applies its own record, unlike the trial, where the local record also supplies the
    // opponent.
    mine.ApplyToBattle(*builder, local, kVersusApply);
    theirs.ApplyToBattle(*builder, other, kVersusApply);
    // The stage comes from the local side's record.
    mine.ApplyStage(*builder, kVersusApply);
    builder->SetRandomSeed(RandomInt());
    builder->SetFlagWord(1);
  }
  // The choices of both sides arrive later, through the versus select's callback.
  RequestScene(kSceneVersusSelect, 0);
}
