#include "scene/challenger/ChallengerDetect.h"

#include "arcade/PlayerEntryState.h"
#include "arcade/credit/CreditManager.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "input/InputReader.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"
#include "scene/Scene.h"
#include "scene/SceneId.h"
#include "scene/SceneManagerBase.h"
#include "scene/challenger/ComIntrusion.h"
#include "scene/challenger/IntrusionNotice.h"
#include "sound/SoundMixer.h"

namespace {

constexpr uint32_t kStartButton = 0x400;
constexpr int32_t kFlowNewGame = 0;
constexpr int32_t kFlowChallenger = 2;
constexpr int32_t kFadeBlackWithSound = 3;
constexpr float kFadeSpeed = 1.0f / 60.0f;

LanMatch* SessionMatch() { return MatchSession::Instance().GetMatch(); }

ChallengerMatchSource gMatchSource = &SessionMatch;

struct Watcher {
  SceneManagerBase* manager = nullptr;
  TaskHandle task = nullptr;
  ChallengerCallback callback = nullptr;
  int32_t armed = 0;
};

Watcher& State() {
  static Watcher watcher;
  return watcher;
}

TaskList* Group(int32_t index) {
  SceneManagerBase* manager = State().manager;
  return manager != nullptr ? manager->GetTaskGroup(index) : nullptr;
}

void SetCallback(ChallengerCallback callback) {
  Watcher& watcher = State();
  watcher.callback = callback;
  SetTaskHandleCallback(&watcher.task, callback);
}

// Stops the running scene where it is: a scene started since the last pause stays frozen too.
void FreezeScene() {
  if (TaskList* updates = Group(0)) {
    updates->PauseTasks(kChallengerFreezeGroups, kSceneFreezeAttribute,
                        TaskMatchMode::kAnyAttribute, false);
  }
}

// A side back from its paid continue keeps its character and starts a fresh route with its
// counters kept.
void ReenterAfterContinue(PlayerSetup& player) {
  const int8_t character = player.character;
  player.InitProfile();
  player.character = character;
  player.score += 1;
  player.thirdCounter += 1;
  player.routeGame = 0;
  player.routeBuilt = 0;
  player.winCount = 0;
  player.keepCounters = 1;
}

bool IsInPlay(const EntrySide* side) {
  return side != nullptr && (side->state == kEntryPlaying || side->state == kEntryContinueOffer);
}

// The first side that passes CheckChallenger, side 0 first; -1 for none.
int32_t FindEnteringSide() {
  for (int32_t side = 0; side < 2; ++side) {
    if (CheckChallenger(side) != 0) return side;
  }
  return -1;
}

}  // namespace

void StartIntrusionDetect(SceneManagerBase* manager) {
  Watcher& watcher = State();
  if (manager == nullptr || watcher.task != nullptr) return;
  TaskList* updates = manager->GetTaskGroup(0);
  if (updates == nullptr) return;
  if (updates->AddTask(&watcher.task, kWatcherSortKey, 1, kWatcherAttribute) == nullptr) return;
  watcher.manager = manager;
  SetTaskHandleName(&watcher.task, "INTRUSION DETECT UPDATE");
  DisarmIntrusionDetect();
}

void ResetIntrusionDetect() {
  Watcher& watcher = State();
  watcher = Watcher{};
  DisarmIntrusionDetect();
  LoadIntrusionNotify();
}

void ShutdownIntrusionDetect() {
  ReleaseIntrusionNotify();
  DisarmIntrusionDetect();
  Watcher& watcher = State();
  if (watcher.task != nullptr) ReleaseTaskHandle(&watcher.task);
  watcher = Watcher{};
}

void ArmIntrusionDetect() {
  Watcher& watcher = State();
  if (watcher.task == nullptr) return;
  const GameContext& context = GameContext::Instance();
  if (context.lanPlay != 0 && context.lanIntrusionFlag != 0) return;
  if (context.gameMode != kGameModeArcade) return;
  if (context.lanPlay != 0) {
    SetCallback(&ChallengerDetect::UpdateLan);
  } else {
    SetCallback(&ChallengerDetect::UpdateLocal);
    if (SceneTaskData* data = GetSceneTaskData(&watcher.task)) data->words[0] = -1;
  }
  if (TaskList* updates = Group(0)) {
    updates->ResumeTasks(kChallengerFreezeGroups, kWatcherAttribute, TaskMatchMode::kAnyAttribute,
                         true);
  }
  watcher.armed = 1;
}

void DisarmIntrusionDetect() {
  Watcher& watcher = State();
  if (watcher.task == nullptr) return;
  SetCallback(nullptr);
  if (TaskList* updates = Group(0)) {
    updates->PauseTasks(kChallengerFreezeGroups, kWatcherAttribute, TaskMatchMode::kAnyAttribute,
                        false);
  }
  watcher.armed = 0;
}

// A side may enter when it is open and idle, in its continue count-down or at its game over.
// A side in its count-down enters once it has paid (it re-enters with its character). Any other
// side needs the other side in play, credit and a new press of START; the credit is taken only
// after everything else holds, and the side's record starts afresh.
int32_t CheckChallenger(int32_t side) {
  PlayerEntryState& entries = PlayerEntryState::Instance();
  if (side < 0 || side > 1 || entries.CanEnter(side) == 0) return 0;
  const EntrySide* own = entries.Side(side);
  const EntrySide* other = entries.Side(1 - side);
  PlayerSetup& player = GameContext::Instance().players[side];
  if (own->state == kEntryContinueOffer) {
    if (own->subState != kContinuePaid) return 0;
    ReenterAfterContinue(player);
    return 1;
  }
  if (!IsInPlay(other) || PlayerHasCredit(side) == 0) return 0;
  if ((InputReader(side).Press() & kStartButton) == 0) return 0;
  if (SpendPlayerCredit(side) == 0) return 0;
  player.Reset();
  return 1;
}

void ChallengerDetect::UpdateLocal(TaskHandle*) {
  const int32_t side = FindEnteringSide();
  if (side < 0) return;
  PlayerEntryState& entries = PlayerEntryState::Instance();
  GameContext& context = GameContext::Instance();
  SceneManagerBase* manager = State().manager;
  const EntrySide* own = entries.Side(side);
  const EntrySide* other = entries.Side(1 - side);
  if (own->state == kEntryContinueOffer && side == context.localSide) {
    // The local player paid for his continue: the battle's continue handling goes on.
    DisarmIntrusionDetect();
    return;
  }
  if (other->state == kEntryContinueOffer) {
    // The other player is counting down: the newcomer takes the game over as a new arcade game.
    entries.StartPlay(side);
    context.localSide = side;
    FreezeScene();
    manager->CancelNext();
    manager->Request(kSceneArcadeFlow, kFlowNewGame, 0);
    manager->FadeOut(kFadeBlackWithSound, kFadeSpeed, 1);
    DisarmIntrusionDetect();
    return;
  }
  if (own->state == kEntryContinueOffer) {
    entries.ContinuePlay(side);
  } else {
    entries.StartPlay(side);
  }
  context.challengerSide = side;
  FreezeScene();
  manager->HoldFade();
  ShowIntrusionNotify(Group(0), Group(1));
  SetCallback(&ChallengerDetect::WaitNotice);
}

void ChallengerDetect::UpdateLan(TaskHandle*) {
  GameContext& context = GameContext::Instance();
  if (context.lanPlay == 0 || context.lanIntrusionFlag != 0) return;
  const LanMatch* match = gMatchSource();
  if (match == nullptr || match->GetState() != kLanMatchMatched) return;
  FreezeScene();
  State().manager->HoldFade();
  context.lanIntrusionFlag = 1;
  StopComIntrusion();
  ShowIntrusionNotify(Group(0), Group(1));
  SetCallback(&ChallengerDetect::WaitNotice);
}

void ChallengerDetect::WaitNotice(TaskHandle*) {
  FreezeScene();
  if (GetIntrusionNotifyUpdateTask() != nullptr) return;
  SceneManagerBase* manager = State().manager;
  manager->CancelNext();
  manager->Request(kSceneArcadeFlow, kFlowChallenger, 0);
  manager->ActivateNext();
  DisarmIntrusionDetect();
}

// The LAN battle gave the player the side the match named (a challenger plays on the side its
// host left it), while the cabinet's panel stays the one that started the game; the new game
// puts the player back on that panel's side, as a start on the title does, so that the panel
// moves the player's own cursor and fighter.
void GoOnWithoutLanOpponent() {
  StopIntrusionNotify();
  DisarmIntrusionDetect();
  SceneManagerBase* manager = State().manager;
  if (manager == nullptr) return;
  // The battle was frozen in the middle of a round, its music and stage ambience still sounding.
  // Every voice stops here, as when a challenger's notice takes over a running scene: the next
  // scene's start releases the battle's data (the new game resets the battle setup) a frame
  // before the battle unloads and would stop its voices itself.
  SoundMixer::StopVoice(-1);
  GameContext& context = GameContext::Instance();
  context.lanIntrusionFlag = 0;
  const EntrySide* local = PlayerEntryState::Instance().Side(context.localSide);
  const bool inPlay =
      local != nullptr && (local->state == kEntryPlaying || local->state == kEntryContinueOffer);
  manager->CancelNext();
  if (inPlay) {
    context.localSide = context.startSide == 1 ? 1 : 0;
    manager->Request(kSceneArcadeFlow, kFlowNewGame, 0);
  } else {
    manager->Request(kSceneTitle, 0, 0);
  }
  manager->ActivateNext();
}

int32_t IsIntrusionDetectArmed() { return State().armed; }
int32_t IsIntrusionDetectInstalled() { return State().task != nullptr ? 1 : 0; }
TaskHandle GetIntrusionDetectTask() { return State().task; }
ChallengerCallback GetIntrusionDetectCallback() { return State().callback; }

void SetChallengerMatchSource(ChallengerMatchSource source) {
  gMatchSource = source != nullptr ? source : &SessionMatch;
}
