#include "battle/modules/NetInputSync.h"

#include <cstdio>
#include <cstring>

#include "battle/BattleStateHash.h"
#include "battle/BattleSystem.h"
#include "battle/modules/NetCardUpdate.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "platform/system/DebugOutput.h"

namespace {

NetInputSync::IntrusionHook gArm = nullptr;
NetInputSync::IntrusionHook gDisarm = nullptr;

constexpr int32_t kPlayerKindLocal = 0;
constexpr int32_t kPlayerKindRemote = 1;
constexpr int32_t kPlayerKindComputer = 2;
constexpr int32_t kHashEveryFrames = 60;
constexpr uint8_t kKindSignal = 0;
constexpr uint8_t kKindInput = 1;

LanMatch* CurrentMatch() { return MatchSession::Instance().GetMatch(); }

}  // namespace

BattleModule* CreateNetInputSync() { return new NetInputSync; }

void NetInputSync::SetIntrusionHooks(IntrusionHook arm, IntrusionHook disarm) {
  gArm = arm;
  gDisarm = disarm;
}

// Runs on the battle loader thread: it reads the setup and the match's opponent, and touches
// nothing the main thread uses; the channel opens at Start on the main thread.
void NetInputSync::Load(const BattleSetup* setup) {
  mode_ = setup != nullptr && setup->lanFlag == 1 ? 1 : 0;
  localMask_ = remoteMask_ = 0;
  bool human = false;
  const int32_t count = setup != nullptr ? setup->playerCount : 0;
  for (int32_t i = 0; i < count && i < kBattleMaxPlayers; ++i) {
    const int32_t kind = setup->players[i].playerKind;
    if (kind == kPlayerKindLocal) localMask_ |= 1u << i;
    if (kind == kPlayerKindRemote) remoteMask_ |= 1u << i;
    if (kind == kPlayerKindLocal || kind == kPlayerKindRemote) human = true;
  }
  if (!human) {
    for (int32_t i = 0; i < count && i < kBattleMaxPlayers; ++i) {
      if (setup->players[i].playerKind == kPlayerKindComputer) localMask_ |= 1u << i;
    }
  }
  allMask_ = localMask_ | remoteMask_;
  delay_ = 1;
  stallWait_.Start(kNetStallLimit);
  gaveUp_ = 0;
  startCount_ = 0;
  std::memset(signals_, 0, sizeof(signals_));
  if (mode_ == 1) {
    freshFlag_ = 0;
    if (const LanMatch* match = CurrentMatch()) opponent_ = *match->GetOpponentId();
  }
  for (int32_t i = 0; i < 2; ++i) {
    cardState_[i] = 0;
    cardDone_[i] = 1;
  }
  skipCheck_ = 0;
}

// The round's row is the count of starts since Load: both cabinets start the same rounds, while
// the judge's round index repeats for the rounds after the last one and would find the signals
// of an earlier round. The row after it is cleared for the next round; nothing of that round can
// have arrived yet, as the other cabinet cannot leave this round without this cabinet's signals.
void NetInputSync::Start(const RoundStartInfo*) {
  roundIndex_ = startCount_ % kRoundRows;
  ++startCount_;
  const int32_t next = (roundIndex_ + 1) % kRoundRows;
  signals_[next][0] = signals_[next][1] = signals_[next][2] = 0;
  ResetSync();
  stallWait_.Start(kNetStallLimit);
  if (mode_ == 1 && !channelOpen_) {
    LanChannelTable::Instance().OpenChannel(kLanChannelInput);
    channelOpen_ = 1;
  }
  TaskList* list = BattleSystem::Instance().GetTaskList(0);
  if (list != nullptr && list->AddTask(&mainTask_, kKeyNetMain, kNetTaskGroup,
                                       mode_ == 1 ? kNetTaskAttribute : kNetTaskAttribute | 1)) {
    list->SetTaskName(&mainTask_, "NET MAIN");
    list->SetTaskCallback(&mainTask_, &NetMainTask);
    if (void** data = static_cast<void**>(list->GetTaskData(&mainTask_))) *data = this;
  }
  if (mode_ == 1) {
    state_ = kSyncWaitStart;
    SendSignal(kSignalStart);
  } else {
    state_ = kSyncLocal;
  }
}

void NetInputSync::Stop() {
  if (TaskList* list = BattleSystem::Instance().GetTaskList(0)) {
    list->ReleaseTasksByMask(kNetTaskGroup, kNetTaskAttribute, TaskMatchMode::kAnyAttribute);
  }
  mainTask_ = nullptr;
  NetCardUpdate::ForgetTasks();
}

void NetInputSync::Unload() {
  if (mode_ == 1 && channelOpen_) LanChannelTable::Instance().CloseChannel(kLanChannelInput);
  channelOpen_ = 0;
  mode_ = -1;
}

uint32_t NetInputSync::GetPlayerInput(int32_t player) {
  return player == 0 || player == 1 ? agreed_[player] : 0;
}

void NetInputSync::SetLocalInput(int32_t player, uint32_t word) {
  if ((player == 0 || player == 1) && (localMask_ & (1u << player))) pending_[player] = word;
}

void NetInputSync::ResetSync() {
  appliedFrame_ = 0;
  sendFrame_ = delay_;
  for (InputRing& ring : rings_) {
    ClearRing(&ring);
    for (int32_t f = 0; f < delay_; ++f) StoreInput(&ring, f, 0);
  }
  pending_[0] = pending_[1] = 0;
  agreed_[0] = agreed_[1] = 0;
  skipCheck_ = 0;
}

void NetInputSync::ClearRing(InputRing* ring) {
  for (RingEntry& e : ring->entries) e = RingEntry{-1, 0};
  ring->head = ring->tail = 0;
}

// A frame already held is replaced; otherwise the entry goes at the tail and, when the tail meets
// the head, the oldest entry is dropped.
void NetInputSync::StoreInput(InputRing* ring, int32_t frame, uint32_t input) {
  for (int32_t i = ring->head; i != ring->tail; i = (i + 1) % kRingSize) {
    if (ring->entries[i].frame == frame) {
      ring->entries[i].input = input;
      return;
    }
  }
  ring->entries[ring->tail] = RingEntry{frame, input};
  ring->tail = (ring->tail + 1) % kRingSize;
  if (ring->tail == ring->head) ring->head = (ring->head + 1) % kRingSize;
}

bool NetInputSync::FindInput(const InputRing& ring, int32_t frame, uint32_t* input) {
  for (int32_t i = ring.head; i != ring.tail; i = (i + 1) % kRingSize) {
    if (ring.entries[i].frame == frame) {
      *input = ring.entries[i].input;
      return true;
    }
  }
  return false;
}

int32_t NetInputSync::TakeFrame() {
  uint32_t inputs[2] = {};
  if (!FindInput(rings_[0], appliedFrame_, &inputs[0]) ||
      !FindInput(rings_[1], appliedFrame_, &inputs[1])) {
    return 0;
  }
  agreed_[0] = inputs[0];
  agreed_[1] = inputs[1];
  ++appliedFrame_;
  return 1;
}

int32_t NetInputSync::SendMessage(const NetSyncMessage& message) {
  if (mode_ != 1) return 1;
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelInput);
  if (channel == nullptr) return 0;
  uint8_t bytes[sizeof(NetSyncMessage)];
  std::memcpy(bytes, &message, sizeof(bytes));
  const LanChannelMessage out{opponent_, static_cast<int32_t>(sizeof(bytes)), bytes, kLanTcp};
  if (channel->SendToPeer(out, 1) != 0) return 0;
  // Input leaves in the frame it was queued.
  NetworkSystem::Instance().Update();
  return 1;
}

void NetInputSync::SendSignal(int32_t signal) {
  bool all = true;
  for (int32_t i = 0; i < 2; ++i) {
    if (!(localMask_ & (1u << i))) continue;
    const NetSyncMessage m{static_cast<uint8_t>(i), static_cast<uint8_t>(roundIndex_), kKindSignal,
                           0, signal, 0};
    if (!SendMessage(m)) all = false;
  }
  if (all) signals_[roundIndex_][signal] |= localMask_;
}

// The send frame runs at most `delay` frames ahead. After a refused send the applied frame can
// catch up with it; the frame is then sent late rather than never.
void NetInputSync::SendInputs() {
  if (state_ != kSyncRunning || sendFrame_ > appliedFrame_ + delay_) return;
  bool all = true;
  for (int32_t i = 0; i < 2; ++i) {
    if (!(localMask_ & (1u << i))) continue;
    const NetSyncMessage m{static_cast<uint8_t>(i), static_cast<uint8_t>(roundIndex_), kKindInput,
                           0, sendFrame_, static_cast<int32_t>(pending_[i])};
    if (!SendMessage(m)) all = false;
  }
  if (!all) return;  // the send frame stays; the next frame tries again
  for (int32_t i = 0; i < 2; ++i) {
    if (localMask_ & (1u << i)) StoreInput(&rings_[i], sendFrame_, pending_[i]);
  }
  pending_[0] = pending_[1] = 0;
  ++sendFrame_;
}

// Only the opponent's messages count, and only for remote players.
void NetInputSync::Receive() {
  NetworkSystem::Instance().IsLinkUp();
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelInput);
  if (channel == nullptr) return;
  LanChannelMessage in{};
  while (channel->Receive(&in)) {
    if (in.peerId != opponent_) continue;
    NetSyncMessage m{};
    std::memcpy(&m, in.data, in.size < 12 ? static_cast<size_t>(in.size) : 12);
    if (m.player > 1 || !(remoteMask_ & (1u << m.player))) continue;
    if (m.kind == kKindSignal) {
      if (m.roundIndex < kRoundRows && m.value >= 0 && m.value <= kSignalSkip) {
        signals_[m.roundIndex][m.value] |= 1u << m.player;
      }
    } else if (m.kind == kKindInput && m.roundIndex == roundIndex_) {
      StoreInput(&rings_[m.player], m.value, static_cast<uint32_t>(m.input));
      // Inputs are sent only once both start signals were seen: the sender has started even
      // when its start signal reached this cabinet before the channel was open.
      signals_[roundIndex_][kSignalStart] |= 1u << m.player;
    }
  }
}

bool NetInputSync::HasAll(int32_t round, int32_t signal, uint32_t mask) const {
  if (round < 0 || round >= kRoundRows) return false;
  return (signals_[round][signal] & mask) == mask;
}

uint32_t NetInputSync::GetSignals(int32_t round, int32_t signal) const {
  if (round < 0 || round >= kRoundRows || signal < 0 || signal > 2) return 0;
  return signals_[round][signal];
}

// Every 60th lockstep frame of a LAN battle, a debug line with a digest of the battle as it
// stands before that frame plays. Both cabinets print the same line for the same round and
// frame, so comparing their logs shows whether (and from when) they went apart.
void NetInputSync::NoteStateHash() const {
  const int32_t frame = appliedFrame_ - 1;
  if (mode_ != 1 || frame % kHashEveryFrames != 0) return;
  char line[96];
  std::snprintf(line, sizeof(line), "LAN battle round %d frame %d state %08x\n", roundIndex_,
                frame, HashBattleState(BattleSystem::Instance()));
  platform::OutputDebugString(line);
}

// The round's last lockstep frame is the one at whose start the round flow has reached its end
// (the round result with the skip given, or the match's end): both cabinets find it at the same
// frame, and play every later frame of the round with that frame's inputs. The other cabinet's
// stop or next start is no end of its own: it may reach this cabinet while frames before the end
// still wait to be played here, with their inputs already in (a cabinet held up a moment while the
// other ran ahead); those frames play as they did there. Only when no more inputs of this round
// will come does the other cabinet's leaving end the round here.
int32_t NetInputSync::StepRunning() {
  if (!TakeFrame()) {
    const bool remoteStopped = (signals_[roundIndex_][kSignalStop] & remoteMask_) != 0;
    const bool nextStarted =
        (signals_[(roundIndex_ + 1) % kRoundRows][kSignalStart] & remoteMask_) != 0;
    if (!remoteStopped && !nextStarted) return 0;
  } else {
    NoteStateHash();
    const int32_t phase = BattleSystem::Instance().GetPhase();
    const bool skipGiven = (signals_[roundIndex_][kSignalSkip] & allMask_) != 0;
    const bool endOfRound = (phase == kPhaseRoundResult && skipGiven) ||
                            phase == kPhaseMatchWinner || phase == kPhaseMatchDrawOrLoss;
    if (!endOfRound) return 1;
  }
  state_ = kSyncStopping;
  SendSignal(kSignalStop);
  return 1;
}

void NetInputSync::StepFrame() {
  int32_t played = 0;
  switch (state_) {
    case kSyncLocal:
      for (int32_t i = 0; i < 2; ++i) StoreInput(&rings_[i], sendFrame_, pending_[i]);
      pending_[0] = pending_[1] = 0;
      ++sendFrame_;
      played = TakeFrame();
      break;
    case kSyncWaitStart:
      if (HasAll(roundIndex_, kSignalStart, allMask_)) {
        state_ = kSyncRunning;
      } else if (!HasAll(roundIndex_, kSignalStart, localMask_)) {
        SendSignal(kSignalStart);
      }
      break;
    case kSyncRunning:
      played = StepRunning();
      break;
    case kSyncStopping:
      if (!HasAll(roundIndex_, kSignalStop, localMask_)) SendSignal(kSignalStop);
      played = 1;
      break;
    default:
      return;
  }
  BattleSystem& battle = BattleSystem::Instance();
  if (played) {
    battle.ClearHaltFlags(kNetHaltFlag);
    stallWait_.Start(kNetStallLimit);
    gaveUp_ = 0;
    return;
  }
  battle.RaiseHaltFlags(kNetHaltFlag);
  CountStall();
}

void NetInputSync::CountStall() {
  if (!stallWait_.CountFrame() || gaveUp_) return;
  gaveUp_ = 1;
  NetworkSystem::Instance().DisconnectAll();
}

void NetInputSync::RunMain() {
  if (mode_ == 1) Receive();
  StepFrame();
}

void NetInputSync::NetMainTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr) static_cast<NetInputSync*>(*data)->RunMain();
}

void NetInputSync::ArmIntrusion() {
  if (gArm != nullptr) gArm();
}

void NetInputSync::DisarmIntrusion() {
  if (gDisarm != nullptr) gDisarm();
}

void NetInputSync::CloseLanMatch() {
  LanMatch* match = CurrentMatch();
  if (match == nullptr) return;
  match->Reset();
  match->Enter();
  match->StartSearch();
}

int32_t NetInputSync::IsLanMatchReady() {
  LanMatch* match = CurrentMatch();
  return match != nullptr ? match->Leave() : 1;
}

void NetInputSync::FinishLanMatch() {
  if (LanMatch* match = CurrentMatch()) match->Reset();
}

void NetInputSync::StartCardUpdate() {
  for (int32_t i = 0; i < 2; ++i) StartCard(i);
}

void NetInputSync::StartCard(int32_t player) {
  cardDone_[player] = 1;
  cardState_[player] = NetCardUpdate::Begin(player, &cardState_[player], &cardDone_[player]);
}

int32_t NetInputSync::IsCardUpdateDone() { return cardDone_[0] && cardDone_[1]; }

void NetInputSync::ClearSkip() {
  signals_[roundIndex_][kSignalSkip] = 0;
  skipCheck_ = 0;
}

// Both cabinets see the same agreed inputs, so both set the same skip bits on a link.
int32_t NetInputSync::CheckSkip() {
  if (skipCheck_ == 0) ArmSkipCheck();
  if (signals_[roundIndex_][kSignalSkip] & allMask_) {
    ClearSkip();
    return 1;
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (!(agreed_[i] & kSkipButton)) continue;
    if (mode_ == 1) {
      signals_[roundIndex_][kSignalSkip] |= 1u << i;
    } else {
      SendSignal(kSignalSkip);
      break;
    }
  }
  return 0;
}
