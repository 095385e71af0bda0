/*
 * Drives each player's card update after a battle as a small state machine. Begin fills the
 * player's gCards slot, picks the first state and adds a "NET CARD" task whose data is the player
 * index. Each frame that task calls Step, which queues the play result, waits for it, optionally
 * queues and waits for a value update, then releases the card and finishes. The state is written
 * through the caller's pointer so the caller can follow progress. A refusal or error sets failed
 * and jumps to release, and the HUD notice shows done or failed at the end.
 */
#include "battle/modules/NetCardUpdate.h"

#include <cstring>

#include "battle/BattleEnvironment.h"
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanCardDigest.h"
#include "scene/GameContext.h"

namespace {

constexpr uint32_t kNetTaskGroup = 4;
constexpr uint32_t kNetTaskAttribute = 0x4000;
// GetStatus word for a finished request.
constexpr int32_t kStatusDone = 3;
// Queue answers: refused fails the update, busy retries next frame, and any other value counts as
// queued.
constexpr int32_t kRefused = 1;
constexpr int32_t kBusy = 2;
// The HUD's card notices: running, done, failed.
constexpr int32_t kNoticeRunning = 3;
constexpr int32_t kNoticeDone = 4;
constexpr int32_t kNoticeFailed = 5;

struct PlayerCard {
  // Both point at the caller's words. A null state marks an idle slot, which Step ignores.
  int32_t* state;
  int32_t* done;
  int32_t opponent;
  int32_t flag;
  int32_t kind;
  int32_t failed;
  CardId card;
  TaskHandle task;
};

NetCardService* gService = nullptr;
PlayerCard gCards[2] = {};

BattleEnvironment* Env() { return BattleSystem::Instance().GetEnvironment(); }

int32_t SideOf(int32_t player) { return Env()->GetPlayerSide(player) & 1; }

bool IsWinner(int32_t player) {
  return BattleSystem::Instance().GetBattleRecord()->matchWinner == player;
}

// The result kind and flag of the session's game kind; -1 when there is none.
int32_t ResultKind(int32_t player, int32_t* flag) {
  BattleSystem& battle = BattleSystem::Instance();
  if (battle.GetSetup() == nullptr) return -1;
  const int32_t gameKind = Env()->GetGameMode();
  if (gameKind == 0 || gameKind == 1) {
    if (battle.IsHumanVersus()) {
      *flag = 1;
      return 0;
    }
    *flag = battle.IsMatchLimitForced() || !IsWinner(player);
    return 1;
  }
  if (gameKind == 2 || gameKind == 3) {
    if (IsWinner(player) && battle.IsMatchLimitForced()) {
      *flag = 1;
      return gameKind;
    }
    *flag = !IsWinner(player);
    return 1;
  }
  return -1;
}

void SetState(int32_t player, int32_t state) { *gCards[player].state = state; }

void Fail(int32_t player) {
  // A failure still passes through release, so the card is released before done.
  gCards[player].failed = 1;
  SetState(player, NetCardUpdate::kCardRelease);
}

void NetCardTask(TaskHandle* handle) {
  const int32_t* data = static_cast<const int32_t*>(GetTaskHandleData(handle));
  // The task data holds the player index that Begin wrote.
  if (data != nullptr) NetCardUpdate::Step(*data);
}

NetPlayResult MakeResult(int32_t player) {
  BattleSystem& battle = BattleSystem::Instance();
  const BattlePlayerRecord& own = *battle.GetPlayerRecord(player);
  const BattlePlayerSetup* opponent = battle.GetPlayerSetup(gCards[player].opponent);
  NetPlayResult r{};
  r.kind = gCards[player].kind;
  r.flag = gCards[player].flag;
  r.won = IsWinner(player);
  // finishKinds is filled only for a winner and stays 0 otherwise.
  if (r.won) r.finishKinds = NetCardUpdate::PackFinishKinds(own.wonRounds, own.wonRounds[7]);
  // A clock of 45.5 gives 4550.
  r.battleTime = FixedToFloat(battle.GetClock()) * 100.0f;
  r.battlePoints = own.setup.battlePoints;
  r.playerClass = own.setup.playerClass;
  r.opponentCharacter = opponent != nullptr ? opponent->characterId : -1;
  r.opponentClass = opponent != nullptr ? opponent->playerClass : 0;
  return r;
}

// A human-versus result counts on the session's record of the player.
void CountResult(int32_t player) {
  BattleSystem& battle = BattleSystem::Instance();
  if (!battle.IsHumanVersus()) return;
  // The player's side, through its low bit, picks the session record slot.
  PlayerSetup& record = GameContext::Instance().players[SideOf(player)];
  if (IsWinner(player)) {
    ++record.cardWins;
  } else {
    ++record.cardLosses;
  }
  const BattlePlayerRecord& own = *battle.GetPlayerRecord(player);
  record.battlePoints = own.setup.battlePoints;
  record.playerClass = static_cast<int16_t>(own.setup.playerClass);
}

}  // namespace

void NetCardUpdate::SetService(NetCardService* service) { gService = service; }
NetCardService* NetCardUpdate::GetService() { return gService; }

void NetCardUpdate::ForgetTasks() {
  for (PlayerCard& card : gCards) card.task = nullptr;
}

uint32_t NetCardUpdate::PackFinishKinds(const int32_t* wonRounds, int32_t count) {
  static const int32_t kOrder[7] = {1, 3, 4, 5, 2, 7, 6};
  // For example, won rounds {1, 1, 3}: finish kind 1 in slot 0 counts 2, and kind 3 in slot 1
  // counts 1, shifted by 3 to give 8, so the packed value is 10.
  uint32_t packed = 0;
  for (int32_t slot = 0; slot < 7; ++slot) {
    uint32_t n = 0;
    for (int32_t r = 0; r < count && r < 7; ++r) {
      if (wonRounds[r] == kOrder[slot]) ++n;
    }
    // Three bits per slot, capped at 7, so the seven slots fill the low 21 bits.
    packed |= (n > 7 ? 7 : n) << (3 * slot);
  }
  return packed;
}

int32_t NetCardUpdate::IsSameCard(const char* own, const char* other, int32_t otherIsRemote) {
  char ownForm[kLanCardDigits];
  // A number from the other cabinet is a digest, so the own number is turned into a digest before
  // the kLanCardDigits bytes are compared.
  if (otherIsRemote) {
    MakeLanCardDigest(own, ownForm);
  } else {
    std::memcpy(ownForm, own, kLanCardDigits);
  }
  return std::memcmp(ownForm, other, kLanCardDigits) == 0;
}

int32_t NetCardUpdate::Begin(int32_t player, int32_t* state, int32_t* done) {
  PlayerCard& c = gCards[player];
  // The opponent is 1 - player, which holds only for players 0 and 1.
  c = PlayerCard{state, done, 1 - player, 0, -1, 0, {}, nullptr};
  *done = 1;
  BattleSystem& battle = BattleSystem::Instance();
  const BattlePlayerSetup* setup = battle.GetPlayerSetup(player);
  const bool oneCabinet = !Env()->IsLanSession();
  // With no setup, no card flag, or on a single cabinet the player of the non-local side, the
  // update is done at once and no task is added.
  if (setup == nullptr || setup->cardFlag == 0 ||
      (oneCabinet && SideOf(player) != Env()->GetLocalSide())) {
    *state = kCardDone;
    return kCardDone;
  }
  *state = kCardQueueResult;
  *done = 0;
  const GameContext& context = GameContext::Instance();
  const PlayerSetup& own = context.players[SideOf(player)];
  const PlayerSetup& other = context.players[SideOf(c.opponent)];
  c.card.Assign(own.cardId);
  // When both sides hold the same card, or when there is no result kind, no result is written and
  // the update goes straight to release.
  if (IsSameCard(own.cardId, other.cardId, oneCabinet ? 0 : 1)) *state = kCardRelease;
  c.kind = ResultKind(player, &c.flag);
  if (c.kind < 0) *state = kCardRelease;
  TaskList* list = battle.GetTaskList(0);
  if (list != nullptr && list->AddTask(&c.task, kKeyNetCard, kNetTaskGroup, kNetTaskAttribute)) {
    list->SetTaskName(&c.task, "NET CARD");
    list->SetTaskCallback(&c.task, &NetCardTask);
    if (int32_t* data = static_cast<int32_t*>(list->GetTaskData(&c.task))) *data = player;
  }
  // The running notice is shown only when a request state starts, not when the update begins at
  // release.
  if (*state >= kCardQueueResult && *state <= kCardWaitValue) {
    if (RoundJudge* judge = battle.GetRoundJudge()) judge->ControlIcons(kNoticeRunning, player, 0);
  }
  return *state;
}

void NetCardUpdate::Step(int32_t player) {
  // The mask keeps the index at 0 or 1.
  PlayerCard& c = gCards[player & 1];
  if (c.state == nullptr) return;
  BattleSystem& battle = BattleSystem::Instance();
  int32_t error = 0;
  switch (*c.state) {
    case kCardQueueResult: {
      const int32_t answer =
          gService != nullptr ? gService->QueuePlayResult(c.card, MakeResult(player)) : kRefused;
      if (answer == kRefused) Fail(player);
      if (answer != kRefused && answer != kBusy) SetState(player, kCardWaitResult);
      return;
    }
    case kCardWaitResult:
      if (gService == nullptr) return Fail(player);
      if (gService->GetStatus(c.card, &error) != kStatusDone) return;
      if (error != 0) return Fail(player);
      CountResult(player);
      SetState(player, kCardQueueValue);
      return;
    case kCardQueueValue: {
      if (c.flag == 0) return SetState(player, kCardRelease);
      // The pending-update counter is not kept by the session record: it counts as 1.
      if (IsWinner(player) && !battle.IsWinLimitReached()) return SetState(player, kCardRelease);
      const int32_t answer = gService != nullptr ? gService->QueueValueUpdate(c.card, 1) : kRefused;
      if (answer == kRefused) Fail(player);
      if (answer != kRefused && answer != kBusy) SetState(player, kCardWaitValue);
      return;
    }
    case kCardWaitValue:
      if (gService == nullptr) return Fail(player);
      if (gService->GetStatus(c.card, &error) != kStatusDone) return;
      if (error != 0) return Fail(player);
      SetState(player, kCardRelease);
      return;
    case kCardRelease: {
      const bool online = gService != nullptr && gService->IsOnline();
      const int32_t word = gService != nullptr ? gService->GetArcadeStateWord() : 0;
      // The reader display is kept only for a winner while online, with an arcade word of 0 or 1
      // and the win limit not reached. In every other case it is cleared.
      if (!online || (word != 0 && word != 1) || battle.IsWinLimitReached() || !IsWinner(player)) {
        if (gService != nullptr) gService->ClearReaderDisplay(SideOf(player));
      }
      if (gService != nullptr) gService->Release(c.card);
      SetState(player, kCardDone);
      return;
    }
    case kCardDone:
    default: {
      *c.done = 1;
      if (RoundJudge* judge = battle.GetRoundJudge()) {
        judge->ControlIconsHide(kNoticeRunning, player);
        judge->ControlIcons(c.failed ? kNoticeFailed : kNoticeDone, player, 0);
      }
      // With the state pointer set to null, later task calls return at once.
      ReleaseTaskHandle(&c.task);
      c.state = nullptr;
      return;
    }
  }
}
