/*
 * Runs the matching side of a LAN session for one match type. Public calls (Enter, StartSearch,
 * RequestMatch, Finish) and incoming messages handled by Dispatch change one shared set of fields:
 * searching_, state_, the requester list and opponent_. A "MATCH" task then moves through four
 * steps, once per frame, reading those fields. The steps are: ask the first requester, wait for an
 * answer, send the own player entry, and wait for the match data. Only the cabinet with the lower
 * peer id builds the match data, so both cabinets end with the same data_, which
 * ApplyToBattleSetup turns into the battle setup.
 */
#include "net/lan/LanMatch.h"

#include "battle/BattleSetupBuilder.h"
#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/MatchRole.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"

namespace {

// The task callback. StartTask stores this object's pointer in the task data, and the callback
// sends each frame to it; when the task has no data, nothing runs.
void MatchTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr) static_cast<LanMatch*>(*data)->RunMatchTask();
}

// The peer id of the local host connection, or 0 when there is no host.
LanPeerId OwnPeerId() {
  const LanConnection* host = NetworkSystem::Instance().GetHost();
  return host != nullptr ? *host->GetId() : 0;
}

// The local role's group, or 0 without a role; it is the value sent with match requests made
// during a search.
int32_t OwnGroup() {
  const MatchRole* role = MatchSession::Instance().GetRole();
  return role != nullptr ? role->GetGroupId() : 0;
}

// The local side's player of the session's battle setup.
LanPlayerRecord LocalPlayer(int32_t side) {
  // Stays a default record when there is no battle setup, when side is outside 0..1, or when the
  // setup has no player on that side.
  LanPlayerRecord record;
  const GameContext& context = GameContext::Instance();
  if (context.battleSetup == nullptr || side < 0 || side > 1) return record;
  const BattleSetup& setup = context.battleSetup->GetSetup();
  if (side < setup.playerCount) {
    record.FromSetup(setup.players[side], context.players[side].routeGame);
  }
  return record;
}

}  // namespace

// Releases the task whose data points at this object.
LanMatch::~LanMatch() { EndTask(); }

void LanMatch::Enter() {
  entered_ = 1;
  Announce(1);
}

int32_t LanMatch::Leave() {
  entered_ = 0;
  Announce(0);
  // Leaving does not change state_; it only reports whether no match is in progress.
  return state_ == kLanMatchIdle || state_ == kLanMatchFinished;
}

// Leaves entered_, matchType_, data_ and the task alone; only the search and negotiation fields go
// back to their start values.
void LanMatch::Reset() {
  searching_ = 0;
  state_ = kLanMatchIdle;
  ownFinished_ = opponentFinished_ = 0;
  requesterCount_ = 0;
  opponent_ = 0;
  ownSide_ = 0;
  requesterSide_ = -1;
  entrySent_ = 0;
}

int32_t LanMatch::StartSearch() {
  if (searching_) return searching_;
  // A search is only started from idle; any other state is returned as a nonzero refusal.
  if (state_ != kLanMatchIdle) return state_;
  Reset();
  searching_ = 1;
  // The list is built at once, so that a request that arrives before the task's first frame is
  // already judged against it.
  BuildRequesterList();
  StartTask(kStepBuildList);
  return 0;
}

void LanMatch::RequestMatch(const LanPeerId* peerId) {
  MatchMember* member = MatchSession::Instance().FindMember(peerId);
  // Ignored when a search is already running, when the peer is not a session member, or when not
  // idle.
  if (searching_ || member == nullptr || state_ != kLanMatchIdle) return;
  Reset();
  searching_ = 1;
  // The request carries value 0, not the own group as a search sends. The list-building step is
  // skipped, and this one member is the only requester.
  Send(LanValueMessage(kLanGroupMatch, kMatchRequest, 0), *peerId);
  requesters_[0] = member;
  requesterCount_ = 1;
  // A direct request waits as long as a search would.
  matchWait_.Start(kMatchSearchFrames);
  StartTask(kStepWait);
}

void LanMatch::Finish() {
  if (state_ != kLanMatchMatched) return;
  ownFinished_ = 1;
  Send(LanMessage(kLanGroupMatch, kMatchFinished), opponent_);
  // Whichever finish report comes last, the own one here or the opponent's in OnMatchFinished,
  // moves the state to finished.
  if (opponentFinished_) state_ = kLanMatchFinished;
}

void LanMatch::OnMemberLost(MatchMember* member) {
  // Losing the opponent ends the match whatever the state was; the requester list is then cleaned
  // as well.
  if (opponent_ != 0 && member->GetPeerId() == opponent_) {
    state_ = kLanMatchOpponentLost;
    opponent_ = 0;
  }
  for (int32_t i = 0; i < requesterCount_; ++i) {
    if (requesters_[i] != member) continue;
    for (int32_t j = i; j + 1 < requesterCount_; ++j) requesters_[j] = requesters_[j + 1];
    --requesterCount_;
    // When the removed member was the one being asked, the next in line is asked at once, with
    // value 0.
    if (i == 0 && requesterCount_ > 0) AskFirstRequester(0);
    return;
  }
}

// EntryState to every other member; cross-group, members of the own group are skipped.
void LanMatch::Announce(int32_t value) {
  const MatchSession& session = MatchSession::Instance();
  const MatchMember* self = session.GetHostMember();
  const LanValueMessage message(kLanGroupMatch, kEntryState, value);
  for (int32_t i = 0; i < session.GetMemberCount(); ++i) {
    const MatchMember* member = session.GetMember(i);
    if (member == self) continue;
    if (matchType_ == kLanCrossGroup && session.GetRole() != nullptr &&
        member->GetGroup() == OwnGroup()) {
      continue;
    }
    Send(message, member->GetPeerId());
  }
}

void LanMatch::StartTask(int32_t step) {
  // The step is set even when the task already exists, so a running task carries on at the new
  // step. Without a task list, or when AddTask fails, no task runs.
  step_ = step;
  TaskList* list = MatchSession::Instance().GetUpdateTaskList();
  if (list == nullptr || task_ != nullptr) return;
  if (list->AddTask(&task_, kKeyMatchTask, kSessionTaskGroup, 0) == nullptr) return;
  list->SetTaskName(&task_, "MATCH");
  list->SetTaskCallback(&task_, &MatchTask);
  if (void** data = static_cast<void**>(list->GetTaskData(&task_))) *data = this;
}

void LanMatch::EndTask() { ReleaseTaskHandle(&task_); }

void LanMatch::RunMatchTask() {
  switch (step_) {
    case kStepBuildList:
      // With no requesters, or once a request from another cabinet has been accepted, nobody is
      // asked and the wait step ends the search on its next frame.
      if (requesterCount_ > 0 && state_ == kLanMatchIdle) AskFirstRequester(OwnGroup());
      matchWait_.Start(kMatchSearchFrames);
      step_ = kStepWait;
      return;
    case kStepWait:
      // Accept clears requesterCount_, so after an acceptance this step goes on at once. Otherwise
      // it waits until the frame count runs out, and with an empty list it does not wait at all.
      if (requesterCount_ > 0 && !matchWait_.CountFrame()) return;
      if (state_ == kLanMatchNegotiating) {
        step_ = kStepSendEntry;
        return;
      }
      searching_ = 0;
      EndTask();
      return;
    case kStepSendEntry:
      SendPlayerEntry();
      entrySent_ = 1;
      matchWait_.Start(kMatchSearchFrames);
      step_ = kStepWaitData;
      return;
    case kStepWaitData:
      if (state_ == kLanMatchMatched) {
        searching_ = 0;
        EndTask();
      } else if (state_ != kLanMatchNegotiating || matchWait_.CountFrame()) {
        // The opponent went away or refused the match: no opponent.
        if (state_ == kLanMatchNegotiating) Refuse();
        searching_ = 0;
        EndTask();
      }
      return;
    default:
      return;
  }
}

void LanMatch::BuildRequesterList() {
  const MatchSession& session = MatchSession::Instance();
  requesterCount_ = 0;
  // At most 8 members are taken. The host member and members whose entered flag is clear are
  // skipped.
  for (int32_t i = 0; i < session.GetMemberCount() && requesterCount_ < 8; ++i) {
    MatchMember* member = session.GetMember(i);
    if (!member->GetEntered() || member == session.GetHostMember()) continue;
    // Insertion in ascending peer id (unsigned).
    int32_t at = requesterCount_++;
    // Example: entered peer ids 30, 10, 20 give the list 10, 20, 30, so the lowest id is asked
    // first.
    while (at > 0 && requesters_[at - 1]->GetPeerId() > member->GetPeerId()) {
      requesters_[at] = requesters_[at - 1];
      --at;
    }
    requesters_[at] = member;
  }
}

void LanMatch::AskFirstRequester(int32_t value) {
  Send(LanValueMessage(kLanGroupMatch, kMatchRequest, value), FirstRequester());
}

void LanMatch::DropFirstRequester() {
  for (int32_t j = 0; j + 1 < requesterCount_; ++j) requesters_[j] = requesters_[j + 1];
  // On an empty list nothing changes.
  if (requesterCount_ > 0) --requesterCount_;
}

LanPeerId LanMatch::FirstRequester() const {
  return requesterCount_ > 0 ? requesters_[0]->GetPeerId() : 0;
}

void LanMatch::Accept(LanPeerId peer) {
  state_ = kLanMatchNegotiating;
  opponent_ = peer;
  // Clearing the list ends the wait step. Leave clears entered_, so further requests from other
  // cabinets are refused, and it tells the other members.
  requesterCount_ = 0;
  Leave();
}

// A match that cannot be honoured: back to idle without an opponent.
void LanMatch::Refuse() {
  state_ = kLanMatchIdle;
  opponent_ = 0;
  requesterSide_ = -1;
}

// Fields are left at their defaults when the local side is not 0 or 1, when there is no current
// route battle, or when there is no battle setup.
void LanMatch::SendPlayerEntry() {
  const GameContext& context = GameContext::Instance();
  const int32_t side = context.localSide;
  LanPlayerEntry entry;
  entry.side = side;
  if (side == 0 || side == 1) {
    if (const RouteBattle* battle = context.players[side].route.CurrentBattle()) {
      entry.stage = battle->stage;
    }
  }
  if (context.battleSetup != nullptr) entry.music = context.battleSetup->GetMusicId();
  entry.player = LocalPlayer(side);
  Send(entry, opponent_);
}

int32_t LanMatch::Send(const LanMessage& message, LanPeerId target) const {
  // Goes over the session channel: by broadcast when target is kLanBroadcastPeer, else over the
  // target's stream.
  return SendLanMessage(message, LanChannelTable::Instance().GetChannel(kLanChannelSession),
                        target);
}

void LanMatch::Dispatch(int16_t id, const LanChannelMessage& message) {
  // Messages from cabinets that are not session members are dropped before any handler runs.
  if (MatchSession::Instance().FindMember(&message.peerId) == nullptr) return;
  switch (id) {
    case kHelloQuery: OnHelloQuery(message); break;
    case kEntryState: OnEntryState(message); break;
    case kMatchRequest: OnMatchRequest(message); break;
    case kMatchReply: OnMatchReply(message); break;
    case kPlayerEntry: OnPlayerEntry(message); break;
    case kMatchData: OnMatchData(message); break;
    case kMatchFinished: OnMatchFinished(message); break;
    default: break;
  }
}

void LanMatch::OnHelloQuery(const LanChannelMessage& message) {
  LanValueMessage query(kLanGroupMatch, kHelloQuery);
  ReadLanMessage(query, message);
  int32_t answer = 0;
  // Cross-group answers 1 only when entered, a role exists and the asker's group differs from the
  // own one. In-group answers with the entered flag, and any other match type answers 0.
  if (matchType_ == kLanCrossGroup) {
    answer = entered_ && MatchSession::Instance().GetRole() != nullptr && query.value != OwnGroup();
  } else if (matchType_ == kLanInGroup) {
    answer = entered_;
  }
  Send(LanValueMessage(kLanGroupMatch, kEntryState, answer), message.peerId);
}

void LanMatch::OnEntryState(const LanChannelMessage& message) {
  LanValueMessage state(kLanGroupMatch, kEntryState);
  ReadLanMessage(state, message);
  if (MatchMember* member = MatchSession::Instance().FindMember(&message.peerId)) {
    member->SetEntered(state.value);
  }
}

void LanMatch::OnMatchRequest(const LanChannelMessage& message) {
  // A request is taken when idle and not searching, or while searching when it comes from the
  // cabinet being asked (both asked each other). Either way, only while entered.
  const bool idle = !searching_ && state_ == kLanMatchIdle;
  const bool asked = searching_ && state_ == kLanMatchIdle && requesterCount_ > 0 &&
                     FirstRequester() == message.peerId;
  const int32_t accepted = entered_ && (idle || asked);
  if (accepted) Accept(message.peerId);
  Send(LanValueMessage(kLanGroupMatch, kMatchReply, accepted), message.peerId);
}

void LanMatch::OnMatchReply(const LanChannelMessage& message) {
  // Only the answer of the cabinet currently being asked counts, and only during an idle search.
  if (state_ != kLanMatchIdle || !searching_ || FirstRequester() != message.peerId) return;
  LanValueMessage reply(kLanGroupMatch, kMatchReply);
  ReadLanMessage(reply, message);
  if (reply.value) {
    Accept(message.peerId);
    return;
  }
  DropFirstRequester();
  // When the list runs empty, nobody is asked; the wait step then sees no requesters and ends the
  // search.
  if (requesterCount_ > 0) AskFirstRequester(OwnGroup());
}

// When both cabinets asked each other, both send a PlayerEntry; only the one with the lower peer
// id builds the match, so that both end with the same match data.
void LanMatch::OnPlayerEntry(const LanChannelMessage& message) {
  if (state_ != kLanMatchNegotiating || message.peerId != opponent_) return;
  // Example: own id 7 with opponent 3 returns here, so 3 builds the match and 7 waits for its
  // match data. A cabinet that has not sent an entry always builds.
  if (entrySent_ && OwnPeerId() > opponent_) return;
  LanPlayerEntry entry;
  if (!ReadLanMessage(entry, message) || !IsPlayerRecordHonourable(entry.player)) {
    Refuse();
    return;
  }
  // The own side is 1 only when the local side is 1, else 0; the opponent is given the other side.
  const int32_t side = GameContext::Instance().localSide == 1 ? 1 : 0;
  LanMatchDataMessage reply;
  BuildMatchData(entry, side, &reply.data);
  if (!IsMatchDataHonourable(reply.data)) {
    Refuse();
    return;
  }
  reply.side = 1 - side;
  Send(reply, message.peerId);
  ownSide_ = side;
  data_ = reply.data;
  state_ = kLanMatchMatched;
  // requesterSide_ is the side of the cabinet whose entry was used, here the opponent's.
  requesterSide_ = 1 - side;
}

void LanMatch::OnMatchData(const LanChannelMessage& message) {
  if (state_ != kLanMatchNegotiating || message.peerId != opponent_) return;
  LanMatchDataMessage match;
  if (!ReadLanMessage(match, message) || (match.side != 0 && match.side != 1) ||
      !IsMatchDataHonourable(match.data)) {
    Refuse();
    return;
  }
  // The side comes from the builder. Since this cabinet sent the entry, its side is also
  // requesterSide_.
  ownSide_ = match.side;
  data_ = match.data;
  state_ = kLanMatchMatched;
  requesterSide_ = match.side;
}

void LanMatch::OnMatchFinished(const LanChannelMessage& message) {
  if (state_ != kLanMatchMatched || message.peerId != opponent_) return;
  opponentFinished_ = 1;
  if (ownFinished_) state_ = kLanMatchFinished;
}

void BuildMatchData(const LanPlayerEntry& entry, int32_t ownSide, LanMatchData* out) {
  const GameContext& context = GameContext::Instance();
  *out = LanMatchData{};
  if (context.battleSetup != nullptr) {
    const BattleSetup& setup = context.battleSetup->GetSetup();
    // A setup with 3 or more players gives count 0, which IsMatchDataHonourable refuses. Without a
    // setup, count, stage, music and seed stay at their defaults.
    out->count = setup.playerCount < 3 ? setup.playerCount : 0;
    out->stage = setup.stageId;
    out->music = setup.musicId;
    out->seed = setup.randomSeed;
  }
  out->battleIndex = 0;
  out->options.FromContext(context);
  out->players[ownSide] = LocalPlayer(ownSide);
  LanPlayerRecord& other = out->players[1 - ownSide];
  other = entry.player;
  const LanPlayerRecord& own = out->players[ownSide];
  // When character, costume and colour are all equal, the other colour becomes (own + 1) % 2,
  // which is 0 or 1 and never the own colour. For example, own colour 4 gives 0.
  if (other.Word(0) == own.Word(0) && other.Word(1) == own.Word(1) &&
      other.Word(2) == own.Word(2)) {
    other.SetWord(2, (own.Word(2) + 1) % 2);
  }
}

int32_t LanMatch::ApplyToBattleSetup(BattleSetupBuilder* builder, int32_t* ownSide) {
  if (state_ != kLanMatchMatched || builder == nullptr) return 0;
  // Checked again, because SetState and the setters can change state_ without new data.
  if (!IsMatchDataHonourable(data_)) return 0;
  if (ownSide != nullptr) *ownSide = ownSide_;
  const LanMatchData& d = data_;
  builder->Reset();  // every player block starts fresh
  builder->SetPlayerCount(d.count);
  builder->SetStage(d.stage);
  builder->SetMusicId(d.music);
  builder->SetBattleNumber(d.battleIndex);
  builder->SetRandomSeed(d.seed);
  builder->SetDifficulty(d.options.difficulty);
  builder->SetRoundTime(d.options.roundTime);
  builder->SetTimerSpeedIndex(d.options.timeSpeed);
  builder->SetCommonWord(d.options.damageLevel);
  builder->SetBattleMode(d.options.battleMode);
  builder->SetGameSpeedIndex(d.options.gameSpeed);
  builder->SetRounds(d.options.rounds);
  for (int32_t i = 0; i < d.count; ++i) {
    const LanPlayerRecord& p = d.players[i];
    // Setup words 3, 4 and 18 are not applied; words 5 to 14 become gauge words 0 to 9.
    builder->SetCharacterId(i, p.Word(0));
    builder->SetCostume(i, p.Word(1));
    builder->SetColour(i, p.Word(2));
    for (int32_t w = 5; w < 15; ++w) builder->SetGaugeWord(i, w - 5, p.Word(w));
    builder->SetCarriedScore(i, p.Word(15));
    builder->SetContinues(i, p.Word(16));
    builder->SetWinStreak(i, p.Word(17));
    builder->SetEntranceKind(i, p.Word(19));
    builder->SetCardFlag(i, p.Word(20));
    if (p.preload) builder->RequestCharacter(i);
  }
  // Other counts get the player blocks only. For two players, the own side is a local player (kind
  // 0) and the other side is kind 1.
  if (d.count != 2) return 1;
  for (int32_t i = 0; i < 2; ++i) {
    builder->SetPlayerKind(i, i == ownSide_ ? 0 : 1);
    builder->SetPadIndex(i, 0);
  }
  builder->SetBattleMode(0);
  builder->SetLanFlag(1);
  builder->SetReplayMode(0);
  builder->RequestCommon();
  // challengerSide is the side of the cabinet that sent its player entry.
  GameContext::Instance().challengerSide = requesterSide_;
  return 1;
}
