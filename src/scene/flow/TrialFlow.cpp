/*
 * Routes the trial by step. Start stores the step in the session, then sets up the first battle,
 * settles a finished one, or sends the game to the ranking or the title, and HandOver runs after
 * every step. Between battles the session keeps the trial's clock, carry word and two gauges:
 * ResetTrialState sets them to their start values and UpdateTrialAfterBattle takes them from the
 * match result. SetTrialClock writes the clock and the carry word into each battle's builder.
 * StartNewTrial applies the local record with full reset options, while SetUpNextBattle reapplies
 * it with no entrance and adds the carried gauges.
 */
#include "scene/flow/TrialFlow.h"

#include "battle/BattleSetupBuilder.h"
#include "core/Random.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"

namespace {

constexpr int32_t kTrialDifficulty = 5;
constexpr int32_t kTrialRounds = 1;
constexpr Fixed kTrialRoundTime = 99 * kFixedOne;
// The clock starts at 180 in fixed point and is then replaced after each battle by the time that
// battle left over.
constexpr Fixed kTrialClock = 180 * kFixedOne;
// Gauge words of a player block carried from battle to battle (byte offsets 36 and 44).
constexpr int kCarriedGaugeA = 4;
constexpr int kCarriedGaugeB = 6;

// Title parameter 1 fades the title in from white.
constexpr int32_t kTitlePlain = 0;
constexpr int32_t kTitleFromWhite = 1;
// The parameter passed to the local ranking scene in step 2.
constexpr int32_t kRankingAfterGame = 4;

// The clock and carry word of the session go with every trial battle.
void SetTrialClock(BattleSetupBuilder& builder) {
  const GameContext& context = GameContext::Instance();
  builder.SetMode2Time(context.trialTime);
  builder.SetMode2Extra(context.trialCarry);
}

}  // namespace

void ResetTrialState() {
  GameContext& context = GameContext::Instance();
  context.trialStep = -1;
  context.trialTime = kTrialClock;
  context.trialCarry = 0;
  context.trialGaugeA = 0;
  context.trialGaugeB = 0;
  // Any localSide other than 1 counts as side 0, so the two records reset are always sides 0 and
  // 1.
  const int32_t local = context.localSide == 1 ? 1 : 0;
  context.players[local].Reset();
  context.players[1 - local].Reset();
  if (context.battleSetup != nullptr) context.battleSetup->Reset();
}

void UpdateTrialAfterBattle() {
  GameContext& context = GameContext::Instance();
  const int32_t local = context.localSide == 1 ? 1 : 0;
  context.players[local].UpdateAfterBattle(context.matchResult);
  // Only the local record learns from the result; the other side's profile is initialised again.
  context.players[1 - local].InitProfile();
  const BattlePlayerSetup& own = context.matchResult.players[local].setup;
  // The clock resumes at whatever the last battle left: a trial that starts at 180 with 142 left
  // after the first battle begins its second battle at 142.
  context.trialTime = context.matchResult.mode2RemainingTime;
  context.trialCarry = context.matchResult.mode2Extra;
  context.trialGaugeA = own.superGauge;
  context.trialGaugeB = own.revengeGauge;
}

void TrialFlow::Start() {
  ReportKind(kSceneKindGame);
  GameContext& context = GameContext::Instance();
  context.trialStep = step_;
  switch (step_) {
    case 0:
      StartNewTrial();
      break;
    case 1:
      AfterBattle();
      break;
    case 2:
      RequestScene(kSceneLocalRankingEvent, kRankingAfterGame);
      ResetTrialState();
      break;
    case 3:
      RequestScene(kSceneTitle, kTitleFromWhite);
      ResetTrialState();
      break;
    default:
      RequestScene(kSceneTitle, kTitlePlain);
      ResetTrialState();
      break;
  }
  // HandOver runs for every step, including the steps that reset the trial.
  HandOver();
}

void TrialFlow::StartNewTrial() {
  GameContext& context = GameContext::Instance();
  ResetTrialState();
  // The match result is cleared, so no earlier game's battle is read after this trial's first
  // fight.
  ResetMatchResult(context);
  BattleSetupBuilder* builder = Builder();
  if (builder != nullptr) {
    const int32_t local = LocalSide(), other = OtherSide();
    SetSinglePlayerRules(*builder, context.gameMode, kTrialDifficulty, kTrialRoundTime,
                         kTrialRounds);
    PlayerSetup& r = context.players[local];
    // The local record is set to player kind 0 and bound to its own pad before it is applied.
    r.playerKind = 0;
    r.padIndex = local;
    r.ApplyToBattle(*builder, local, kApplyResetOptions);
    // The opponent side is also filled from the local record, not from the other side's record.
    r.ApplyOpponent(*builder, other, kApplyResetOptions);
    builder->SetEntranceKind(local, 0);
    builder->SetEntranceKind(other, 0);
    r.ApplyStage(*builder, kApplyResetOptions);
    builder->SetRandomSeed(RandomInt());
    SetTrialClock(*builder);
  }
  // The battle is set up before the select, whose trial callback writes the choice into the same
  // records and builder.
  RequestScene(kSceneTrialSelect, 0);
}

void TrialFlow::AfterBattle() {
  UpdateTrialAfterBattle();
  const PlayerSetup& r = GameContext::Instance().players[LocalSide()];
  // A cleared route goes to the result scene, with the character as its parameter.
  if (r.arcadeResult == kArcadeResultRouteCleared) {
    RequestScene(kSceneTrialResult, r.character);
    return;
  }
  // The route goes on only while current lies in 0..count-1; for example, with count 12, current
  // 12 means the route is over.
  const bool routeGoesOn = r.route.current >= 0 && r.route.current < r.route.count;
  if (r.arcadeResult != kArcadeResultNone || !routeGoesOn) {
    RequestScene(kSceneTitle, kTitlePlain);
    ResetTrialState();
    return;
  }
  SetUpNextBattle();
}

void TrialFlow::SetUpNextBattle() {
  GameContext& context = GameContext::Instance();
  BattleSetupBuilder* builder = Builder();
  if (builder != nullptr) {
    const int32_t local = LocalSide(), other = OtherSide();
    const PlayerSetup& r = context.players[local];
    // The builder is filled part by part: first the common request, then both sides and the gauge
    // words before RequestCharacters, then the stage before RequestStage.
    builder->RequestCommon();
    r.ApplyToBattle(*builder, local, kApplyNoEntrance);
    r.ApplyOpponent(*builder, other, 0);
    builder->SetEntranceKind(local, 0);
    builder->SetEntranceKind(other, 0);
    // The carried gauges go into gauge words 4 and 6 of the local side only.
    builder->SetGaugeWord(local, kCarriedGaugeA, context.trialGaugeA);
    builder->SetGaugeWord(local, kCarriedGaugeB, context.trialGaugeB);
    builder->RequestCharacters();
    r.ApplyStage(*builder, 0);
    builder->RequestStage();
    builder->SetRandomSeed(RandomInt());
    SetTrialClock(*builder);
  }
  // Later battles skip the select and go straight to loading.
  RequestScene(kSceneTrialLoading, 0);
}
