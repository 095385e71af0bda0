/*
 * Runs one step of the arcade game between battles, chosen by step_ when the scene starts. It
 * updates the player records from the last match result, writes the next battle's words into the
 * shared battle setup, applies the player setups to it and requests the next scene. Start hands
 * over to that scene at once, unless a LAN arcade game must first wait for the match search; in
 * that case LanWaitUpdate hands over once the search has ended. Shared state lives in the
 * GameContext instance, which ResetFlowState clears at a new game and whenever the game ends.
 */
#include "scene/flow/ArcadeFlow.h"

#include "battle/BattleSetupBuilder.h"
#include "core/Random.h"
#include "core/TaskHandle.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/flow/ChallengerLink.h"

namespace {

// A round time of 99 as a Fixed value with 16 fraction bits, set only for a new game.
constexpr Fixed kRoundTime = 99 << 16;
constexpr uint32_t kLanWaitUpdateGroup = 8;
constexpr uint32_t kLanWaitRenderGroup = 1024;
constexpr int32_t kRoleReconnect = 3;
constexpr int32_t kHumanPlayer = 0;

// Opponents that end a cleared route.
constexpr int32_t kFinalBossOpponent = 16;

// The common words of a battle against the computer.
void SetRouteBattleWords(BattleSetupBuilder& builder, const GameContext& context,
                         int32_t continueValue, int32_t rounds) {
  builder.SetBattleMode(context.gameMode);
  builder.SetLanFlag(0);
  builder.SetContinueOffer(continueValue);
  builder.SetRounds(rounds);
  builder.RequestCommon();
}

void ApplyAgainstComputer(const PlayerSetup& record, int32_t local, int32_t other,
                          int32_t ownFlags) {
  // The opponent and the stage are always applied with flags 0; only the local side's own setup
  // takes ownFlags.
  record.ApplyToBattle(local, ownFlags);
  record.ApplyOpponent(other, 0);
  record.ApplyStage(0);
}

// A role that lost its peer and reconnects when asked (the role's result 3).
bool ReconnectRole() {
  // True only when the session has a role whose result is the reconnect value; false when there is
  // no role or for any other result.
  MatchRole* role = MatchSession::Instance().GetRole();
  if (role == nullptr || role->GetResult() != kRoleReconnect) return false;
  role->Reconnect();
  return true;
}

void NoRender(TaskHandle* handle) { (void)handle; }

}  // namespace

void ArcadeFlow::ResetFlowState(GameContext& context) {
  context.flowStep = -1;
  context.lanIntrusionFlag = 0;
  context.armAfterLoading = 0;
  context.challengerSide = -1;
  // In LAN play both player records are reset, local side first; in local play the records are
  // kept, and only the flow fields, the battle setup and the judge word are cleared.
  if (context.lanPlay != 0) {
    const int32_t local = context.localSide == 1 ? 1 : 0;
    context.players[local].Reset();
    context.players[1 - local].Reset();
  }
  if (context.battleSetup != nullptr) context.battleSetup->Reset();
  context.matchResult.judgeWord = 0;
}

void ArcadeFlow::UpdateSidesAfterBattle(GameContext& context) {
  // Local play updates each side from the match result with its own index; LAN play updates only
  // the local record and reinitialises the other side's profile instead.
  if (context.lanPlay == 0) {
    context.players[0].UpdateSideAfterBattle(0, context.matchResult);
    context.players[1].UpdateSideAfterBattle(1, context.matchResult);
  } else {
    const int32_t local = context.localSide == 1 ? 1 : 0;
    context.players[local].UpdateAfterBattle(context.matchResult);
    context.players[1 - local].InitProfile();
  }
  context.matchResult.judgeWord = 0;
}

int32_t ArcadeFlow::NextSeed() {
  // Masked to 31 bits so the seed is never negative: a draw of 0xFFFFFFFF gives 0x7FFFFFFF
  // (2147483647), and one of 0x80000001 gives 1.
  return static_cast<int32_t>(GlobalRandom().NextUInt() & 0x7FFFFFFFu);
}

void ArcadeFlow::Start() {
  GameContext& context = GameContext::Instance();
  match_ = context.lanPlay != 0 ? MatchSession::Instance().GetMatch() : nullptr;
  local_ = context.localSide == 1 ? 1 : 0;
  other_ = 1 - local_;
  ReportKind(kSceneKindGame);
  context.flowStep = step_;
  // Game over and the title branches leave handOver true, so HandOver runs straight away; the
  // other branches return false only when they have started the LAN wait, whose task hands over
  // later.
  bool handOver = true;
  switch (step_) {
    case kFlowNewGame: handOver = NewGame(context); break;
    case kFlowContinue: handOver = Continue(context); break;
    case kFlowChallenger: handOver = Challenger(context); break;
    case kFlowDecided: handOver = Decided(context); break;
    case kFlowGameOver: GameOver(context); break;
    case kFlowNoContinueRules:
      owner_->Request(kSceneTitle, 1, 0);
      ResetFlowState(context);
      break;
    default:
      owner_->Request(kSceneTitle, 0, 0);
      ResetFlowState(context);
      break;
  }
  if (handOver) HandOver();
}

bool ArcadeFlow::NewGame(GameContext& context) {
  ResetFlowState(context);
  ResetMatchResult(context);
  if (BattleSetupBuilder* builder = context.battleSetup) {
    builder->SetBattleMode(context.gameMode);
    builder->SetPlayerCount(2);
    builder->SetLanFlag(0);
    builder->SetDifficulty(context.difficulty);
    builder->SetRoundTime(kRoundTime);
    builder->SetTimerSpeedIndex(context.timeSpeed);
    builder->SetGameSpeedIndex(context.gameSpeed);
    builder->SetCommonWord(context.damageLevel);
    builder->SetContinueOffer(context.continuePlay);
    builder->SetWinLimit(context.winLimit);
    builder->SetRounds(context.cpuRounds);
    builder->RequestCommon();
  }
  PlayerSetup& record = context.players[local_];
  record.playerKind = kHumanPlayer;
  record.padIndex = local_;
  // A new game's local player is always human, on the pad of its own side, with reset options for
  // itself, the opponent and the stage.
  record.ApplyToBattle(local_, kApplyResetOptions);
  record.ApplyOpponent(other_, kApplyResetOptions);
  record.ApplyStage(kApplyResetOptions);
  if (context.battleSetup != nullptr) context.battleSetup->SetRandomSeed(NextSeed());
  owner_->Request(kSceneArcadeSelect, 0, 0);
  // StartLanWait returns 1 when it has added the wait task, so NewGame then returns false and
  // Start leaves the hand-over to that task.
  return StartLanWait() == 0;
}

bool ArcadeFlow::Continue(GameContext& context) {
  UpdateSidesAfterBattle(context);
  const PlayerSetup& record = context.players[local_];
  if (BattleSetupBuilder* builder = context.battleSetup) {
    SetRouteBattleWords(*builder, context, context.continuePlay, context.cpuRounds);
  }
  ApplyAgainstComputer(record, local_, other_, 0);
  if (context.battleSetup != nullptr) context.battleSetup->SetRandomSeed(NextSeed());
  owner_->Request(kSceneArcadeSelect, 0, 0);
  // A role that reconnects hands over at once and skips the LAN search wait.
  if (ReconnectRole()) return true;
  return StartLanWait() == 0;
}

bool ArcadeFlow::Challenger(GameContext& context) {
  ChallengerLink::StopNotify();
  UpdateSidesAfterBattle(context);
  BattleSetupBuilder* builder = context.battleSetup;
  // In local play the other side becomes a human player: its character is released and set again
  // from its record, and its pad index is its own side index.
  if (context.lanPlay == 0 && builder != nullptr) {
    builder->SetBattleMode(context.gameMode);
    builder->SetLanFlag(0);
    builder->SetContinueOffer(context.continuePlay);
    builder->SetRounds(context.versusRounds);
    builder->RequestCommon();
    builder->ReleaseCharacter(other_);
    builder->SetCharacterId(other_, context.players[other_].character);
    builder->SetPlayerKind(other_, kHumanPlayer);
    builder->SetPadIndex(other_, other_);
  } else if (context.lanPlay != 0 && match_ != nullptr && builder != nullptr) {
    int32_t ownSide = context.localSide;
    // In LAN play the match writes the setup and may report a different own side; only a changed
    // side that is 0 or 1 swaps the context's sides.
    if (match_->ApplyToBattleSetup(builder, &ownSide) != 0 && ownSide != context.localSide &&
        (ownSide == 0 || ownSide == 1)) {
      context.localSide = ownSide;
      context.SwapSides();
    }
  }
  local_ = context.localSide == 1 ? 1 : 0;
  other_ = 1 - local_;
  const int32_t sides[2] = {local_, other_};
  for (const int32_t side : sides) {
    PlayerSetup& record = context.players[side];
    if (builder != nullptr) {
      // When there is a setup, each record takes the character, kind and pad that the builder now
      // holds, so the records follow what the match or the local branch wrote.
      record.character = static_cast<int8_t>(builder->GetCharacterId(side));
      record.playerKind = builder->GetPlayerKind(side);
      record.padIndex = builder->GetPadIndex(side);
    }
    record.ApplyToBattle(side, kApplyNoRoute);
  }
  context.players[local_].ApplyStage(kApplyNoRoute);
  owner_->Request(kSceneArcadeSelect, 0, 0);
  return true;
}

bool ArcadeFlow::Decided(GameContext& context) {
  UpdateSidesAfterBattle(context);
  // The local player's arcade result picks the next scene; any unlisted result resets the flow and
  // returns to the title, and Decided always hands over.
  switch (context.players[local_].arcadeResult) {
    case kArcadeResultNone:
      NextRouteBattle(context);
      break;
    case kArcadeResultRouteCleared:
      RouteEnded(context);
      break;
    case kArcadeResultWinLimit:
      owner_->Request(kSceneThanksPage, context.players[local_].winCount, 0);
      break;
    default:
      ResetFlowState(context);
      owner_->Request(kSceneTitle, 0, 0);
      break;
  }
  return true;
}

void ArcadeFlow::NextRouteBattle(GameContext& context) {
  PlayerSetup& record = context.players[local_];
  // The game without challengers turns into the ordinary arcade game at its fourth battle.
  if (context.gameMode == kGameModeArcadeNoChallenger && record.route.current >= 3) {
    context.gameMode = kGameModeArcade;
    // This flag, whether set here or left from an earlier battle until ResetFlowState clears it,
    // makes the code below enter the match and arm challenger detection.
    context.armAfterLoading = 1;
  }
  const RouteBattle* battle = record.route.CurrentBattle();
  // The bonus battle offers no continue.
  const bool bonus = battle != nullptr && battle->kind == kRouteBattleBonus;
  const int32_t continueValue = bonus ? 0 : context.continuePlay;
  if (BattleSetupBuilder* builder = context.battleSetup) {
    SetRouteBattleWords(*builder, context, continueValue, context.cpuRounds);
  }
  ApplyAgainstComputer(record, local_, other_, kApplyNoEntrance);
  if (context.battleSetup != nullptr) context.battleSetup->SetRandomSeed(RandomInt());
  owner_->Request(kSceneArcadeLoading, 0, 0);
  // The reconnect result is ignored here, because the loading scene is requested either way.
  ReconnectRole();
  LanMatch* match = MatchSession::Instance().GetMatch();
  if (context.armAfterLoading != 0 && match != nullptr) {
    match->Enter();
    ChallengerLink::ArmDetect();
  }
}

// A cleared route ends with the character's ending (final boss beaten, bonus battle skipped) or
// the end roll (bonus battle beaten); a route of any other shape goes back to the title.
void ArcadeFlow::RouteEnded(GameContext& context) {
  const PlayerSetup& record = context.players[local_];
  const RouteBattle* battle = record.route.CurrentBattle();
  const int32_t kind = battle != nullptr ? battle->kind : 0;
  const int32_t opponent = battle != nullptr ? battle->opponent : -1;
  if (kind == kRouteBattleFinalBoss || kind == kRouteBattleBonus) {
    if (kind == kRouteBattleFinalBoss && opponent == kFinalBossOpponent) {
      owner_->Request(kSceneEnding, record.character, 0);
    } else if (kind == kRouteBattleBonus && opponent == kBonusOpponentFirst) {
      owner_->Request(kSceneEndRoll, 0, 0);
    } else if (kind == kRouteBattleBonus && opponent == kBonusOpponentSecond) {
      owner_->Request(kSceneEndRoll, 1, 0);
    }
    return;
  }
  ResetFlowState(context);
  owner_->Request(kSceneTitle, 0, 0);
}

void ArcadeFlow::GameOver(GameContext& context) {
  // A ranking place goes first, then an empty credit count, and otherwise the title with param 1;
  // the flow state is reset after the request in every case.
  if (context.HasRankingPlace() != 0) {
    owner_->Request(kSceneLocalRankingEvent, 4, 0);
  } else if (IsCreditEmpty() != 0) {
    owner_->Request(kSceneLogoMorbek, 0, 0);
  } else {
    owner_->Request(kSceneTitle, 1, 0);
  }
  ResetFlowState(context);
}

int32_t ArcadeFlow::StartLanWait() {
  const GameContext& context = GameContext::Instance();
  // Only a LAN game in the ordinary arcade mode waits; returning 0 lets the caller hand over at
  // once.
  if (context.lanPlay == 0 || context.gameMode != kGameModeArcade) return 0;
  if (LanMatch* match = MatchSession::Instance().GetMatch()) match->StartSearch();
  // The update task polls the search each frame, and the render task draws nothing.
  AddUpdateTask("ARCADE FLOW", &ArcadeFlow::LanWaitUpdate, kLanWaitUpdateGroup, 0);
  AddRenderTask("ARCADE FLOW", &NoRender, kLanWaitRenderGroup, 0);
  return 1;
}

// A cabinet whose session has no match (the link never came up) has nothing to wait for.
void ArcadeFlow::LanWaitUpdate(TaskHandle* handle) {
  ArcadeFlow* flow = static_cast<ArcadeFlow*>(GetTaskScene(handle));
  if (flow == nullptr) return;
  LanMatch* match = MatchSession::Instance().GetMatch();
  // Returns while the search is running; an ended search that is not matched is entered before the
  // hand-over, and the callback is then cleared so the hand-over runs once.
  if (match != nullptr && match->IsSearching() != 0) return;
  if (match != nullptr && match->GetState() != kLanMatchMatched) match->Enter();
  flow->HandOver();
  SetTaskHandleCallback(handle, nullptr);
}
