/*
 * Routes the event battle mode through the session's GameContext. Start writes its step into the
 * context and picks a path. A new game decodes the first event record into rules, option blocks
 * and a statistic condition, and fills the setup builder. The after-battle step updates the
 * records, then sets up the next battle or chooses the result, game over or title. The closing
 * step picks the attract loop or the title. Each path requests exactly one scene, and HandOver
 * then passes control to it.
 */
#include "scene/flow/EventFlow.h"

#include <cstring>

#include "battle/BattleOptionDecoding.h"
#include "battle/BattleSetupBuilder.h"
#include "battle/hud/HudCockpitPart.h"
#include "core/Random.h"
#include "scene/EventData.h"
#include "scene/GameContext.h"
#include "scene/SceneHelpers.h"
#include "scene/SceneId.h"

namespace {

constexpr int32_t kEventDifficulty = 7;
constexpr int32_t kTitlePlain = 0;
constexpr int32_t kTitleFromWhite = 1;
constexpr int32_t kGameOverAfterEvent = 6;

// Null selects the shared EventData instance; only SetEventSource changes it.
EventDataSource* g_source = nullptr;

// The rule items of one side of an entry decoded into a whole option block
// (which 0 the player's, 1 the opponents'); the count is bounded by the seven places of the entry.
void DecodeRules(const uint8_t* entry, int32_t which, int32_t* options) {
  const int32_t offset = which == 0 ? event_entry::kPlayerRules : event_entry::kOpponentRules;
  // The count word sits four bytes before the items, e.g. at offset 96 for the player's items at
  // 100 and at 212 for the opponents' at 216.
  int32_t count = EventEntryWord(entry, offset - 4);
  if (count < 0) count = 0;
  // Clamped to 0 to kEventMaxRuleItems, so a stray count never asks the decoder for more items
  // than were copied.
  if (count > kEventMaxRuleItems) count = kEventMaxRuleItems;
  BattleOptionItem items[kEventMaxRuleItems];
  // The whole item array is copied whatever the count, so the entry must hold that many items'
  // bytes from the offset.
  std::memcpy(items, entry + offset, sizeof(items));
  DecodeBattleOptionItems(options, items, count);
}

}  // namespace

void EventFlow::SetEventSource(EventDataSource* source) { g_source = source; }

EventDataSource& EventFlow::EventSource() {
  return g_source != nullptr ? *g_source : EventData::Instance();
}

int32_t EventEntryWord(const uint8_t* entry, int32_t offset) {
  int32_t value = 0;
  // Copied bytewise, so the offset needs no alignment.
  std::memcpy(&value, entry + offset, sizeof(value));
  return value;
}

void ResetEventState() {
  GameContext& context = GameContext::Instance();
  context.eventStep = -1;
  // Any localSide other than 1 counts as side 0.
  const int32_t local = context.localSide == 1 ? 1 : 0;
  context.players[local].Reset();
  context.players[1 - local].Reset();
  if (context.battleSetup != nullptr) context.battleSetup->Reset();
}

void UpdateEventAfterBattle() {
  GameContext& context = GameContext::Instance();
  const int32_t local = context.localSide == 1 ? 1 : 0;
  context.players[local].UpdateAfterBattle(context.matchResult);
  context.players[1 - local].InitProfile();
}

int32_t IsEventConditionMet() {
  const GameContext& context = GameContext::Instance();
  const BattlePlayerSetup& own = context.matchResult.players[context.localSide == 1 ? 1 : 0].setup;
  return CheckStatisticCondition(own.statisticCondition, own.statistics) ? 1 : 0;
}

void EventFlow::Start() {
  ReportKind(kSceneKindGame);
  GameContext::Instance().eventStep = step_;
  switch (step_) {
    case 0: {
      // The mode select offers the event only with event data, but the data may have been
      // released since (a failed download): without a record the game leaves the mode.
      const uint8_t* entry = EventSource().GetEntry(0);
      if (entry != nullptr) {
        StartNewEvent(entry);
      } else {
        RequestScene(kSceneTitle, kTitlePlain);
        ResetEventState();
      }
      break;
    }
    case 1:
      AfterBattle();
      break;
    case 2:
      Leave();
      break;
    case 5:
      RequestScene(kSceneTitle, kTitleFromWhite);
      ResetEventState();
      break;
    default:
      RequestScene(kSceneTitle, kTitlePlain);
      ResetEventState();
      break;
  }
  HandOver();
}

void EventFlow::StartNewEvent(const uint8_t* entry) {
  GameContext& context = GameContext::Instance();
  ResetEventState();
  // The match result is cleared too, so the first battle's condition check starts from an empty
  // record.
  ResetMatchResult(context);
  int32_t playerOptions[kBattleOptionCount];
  int32_t opponentOptions[kBattleOptionCount];
  DecodeRules(entry, 0, playerOptions);
  DecodeRules(entry, 1, opponentOptions);
  EventCondition source;
  std::memcpy(&source, entry + event_entry::kCondition, sizeof(source));
  int32_t condition[5];
  DecodeEventCondition(source, condition);

  BattleSetupBuilder* builder = Builder();
  if (builder != nullptr) {
    const int32_t local = LocalSide(), other = OtherSide();
    // Only the low 16 bits of the word are used, sign-extended, e.g. a word whose low half is 90
    // gives 90 seconds whatever its high half holds.
    const int32_t seconds = static_cast<int16_t>(EventEntryWord(entry, event_entry::kRoundTime));
    SetSinglePlayerRules(*builder, context.gameMode, kEventDifficulty, FixedFromInt(seconds),
                         EventEntryWord(entry, event_entry::kRounds));
    PlayerSetup& r = context.players[local];
    // The local record is given kind 0 and the pad of its own side.
    r.playerKind = 0;
    r.padIndex = local;
    r.ApplyToBattle(*builder, local, kApplyResetOptions);
    r.ApplyOpponent(*builder, other, kApplyResetOptions);
    // The decoded blocks are set after the apply calls, so they replace whatever the reset-options
    // apply left.
    builder->SetOptions(local, playerOptions);
    builder->SetOptions(other, opponentOptions);
    builder->SetStatisticConditionBlock(local, condition);
    r.ApplyStage(*builder, kApplyResetOptions);
    builder->SetRandomSeed(RandomInt());
  }
  RequestScene(kSceneEventSelect, 0);
}

void EventFlow::AfterBattle() {
  UpdateEventAfterBattle();
  const PlayerSetup& r = GameContext::Instance().players[LocalSide()];
  // No arcade result after the update means the event goes on with another battle.
  if (r.arcadeResult == kArcadeResultNone) {
    SetUpNextBattle();
    return;
  }
  if (r.arcadeResult == kArcadeResultRouteCleared) {
    if (IsEventConditionMet() != 0) {
      RequestScene(kSceneEventResult, r.character);
    } else {
      RequestScene(kSceneGameOver, kGameOverAfterEvent);
    }
  } else {
    RequestScene(kSceneTitle, kTitlePlain);
  }
  // Reached on every decided end; the path that continues the event returns early and keeps its
  // state.
  ResetEventState();
}

// The option blocks and the condition record stay as the new game set them.
void EventFlow::SetUpNextBattle() {
  BattleSetupBuilder* builder = Builder();
  if (builder != nullptr) {
    const int32_t local = LocalSide(), other = OtherSide();
    const PlayerSetup& r = GameContext::Instance().players[local];
    // Requests are interleaved with the applies: common data first, then characters once both
    // sides are applied, then the stage.
    builder->RequestCommon();
    r.ApplyToBattle(*builder, local, kApplyNoEntrance);
    r.ApplyOpponent(*builder, other, 0);
    builder->RequestCharacters();
    r.ApplyStage(*builder, 0);
    builder->RequestStage();
    builder->SetRandomSeed(RandomInt());
  }
  RequestScene(kSceneEventLoading, 0);
}

// After the result or the game over: the attract loop when no credit is left, else the title.
void EventFlow::Leave() {
  if (IsCreditEmpty() != 0) {
    RequestScene(kSceneLogoMorbek, 0);
  } else {
    RequestScene(kSceneTitle, kTitleFromWhite);
  }
  ResetEventState();
}
