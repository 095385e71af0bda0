/*
 * Implements the slave role. Start or Reconnect adds the PROTOCOL task, which advances RunProtocol
 * through step_ one frame at a time. A fresh start broadcasts JoinRequests until OnJoinReply
 * records a compatible master, then connects to it, sends an EntryNotice and waits for its peer
 * list. OnPeerList connects to each listed cabinet, copies the game options and moves to the wait
 * for those links; after that each peer gets a hello and the result becomes established. A
 * reconnect drops every link, waits for the network to go idle and connects straight to the master
 * named by a MasterNotice. CheckReconnect runs a second task that re-links one lost peer.
 */
#include "net/lan/MatchRole.h"

#include <cstring>

#include "battle/BattleSetupBuilder.h"
#include "core/TaskHandle.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"

namespace {

// Length of one search cycle; counter_ restarts at this value when it runs out.
constexpr int32_t kSearchFrames = 960;
constexpr int32_t kJoinEveryFrames = 60;
// Frames (and their time at 60 a second, see PeerWait) the master may take to send its list.
constexpr int32_t kListWaitFrames = 300;

// The task data holds the role as a MatchRole pointer; only this file's MatchSlave methods
// register these two callbacks, so the cast yields the slave.
MatchSlave* SlaveOf(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  return data != nullptr ? static_cast<MatchSlave*>(static_cast<MatchRole*>(*data)) : nullptr;
}

void ProtocolTask(TaskHandle* handle) {
  if (MatchSlave* slave = SlaveOf(handle)) slave->RunProtocol();
}

void ReconnectTask(TaskHandle* handle) {
  if (MatchSlave* slave = SlaveOf(handle)) slave->RunReconnectPeer();
}

// Parameters for connecting to one address, with the LAN port on both ends and no socket yet.
LanConnectParams ParamsFor(uint32_t address) {
  LanConnectParams params{0, platform::kInvalidSocket, {}, LanPort(), LanPort()};
  params.address.Set(address);
  return params;
}

}  // namespace

// A role starts once: once a result exists, Start only returns it.
int32_t MatchSlave::Start() {
  if (state_ == 1) return 1;
  if (result_ != kRoleNone) return result_;
  StartProtocol(0);
  return 1;
}

int32_t MatchSlave::Reconnect() {
  if (state_ == 1) return 1;
  // Reconnect runs only after a MasterNotice has set kRoleMasterBack; otherwise it returns the
  // current result, for example 2 while the master is still lost.
  if (result_ != kRoleMasterBack) return result_;
  StartProtocol(1);
  return 1;
}

void MatchSlave::StartProtocol(int32_t reconnect) {
  state_ = 1;
  reconnectMode_ = reconnect;
  step_ = kStepInit;
  AddRoleTask(0, "PROTOCOL", &ProtocolTask);
}

void MatchSlave::OnMemberLost(MatchMember* member) {
  // Only the current master's loss counts, and nothing changes while no master is known; the
  // cleared id is set again by a later MasterNotice.
  if (member->GetPeerId() != masterId_ || masterId_ == 0) return;
  result_ = kRoleMasterLost;
  masterId_ = 0;
}

void MatchSlave::RunProtocol() {
  switch (step_) {
    case kStepInit:
      // In reconnect mode OnMasterNotice has already set masterId_, so the search is skipped and
      // connecting waits until every old link has closed.
      if (reconnectMode_) {
        NetworkSystem::Instance().DisconnectAll();
        step_ = kStepWaitIdle;
        return;
      }
      // GetResult reports master-not-found during the search; FinishProtocol replaces it.
      result_ = kRoleMasterNotFound;
      masterId_ = 0;
      counter_ = kSearchFrames;
      step_ = kStepSearch;
      Search();
      return;
    case kStepWaitIdle:
      if (NetworkSystem::Instance().IsIdle()) step_ = kStepConnect;
      return;
    case kStepSearch:
      Search();
      return;
    case kStepConnect:
      ConnectMaster();
      return;
    case kStepWaitList:
      // CountFrame reports the end of the 300-frame wait. A reconnect that times out ends as
      // master lost, so a later MasterNotice can make it master back and allow another Reconnect.
      if (listWait_.CountFrame()) {
        FinishProtocol(reconnectMode_ ? kRoleMasterLost : kRoleMasterNotFound);
      }
      return;
    case kStepWaitPeers:
      WaitForPeers();
      return;
    default:
      return;
  }
}

// A JoinRequest at once and then every 60 frames until a master answers; the search never
// gives up.
void MatchSlave::Search() {
  // OnJoinReply sets masterId_ between frames, and the connect happens on the next frame.
  if (masterId_ != 0) {
    step_ = kStepConnect;
    return;
  }
  // counter_ starts at 960, a multiple of 60, so requests go out at 960, 900, and so on down to
  // 60. After 1 the counter resets to 960, which sends again, keeping a 60-frame spacing.
  if (counter_ % kJoinEveryFrames == 0 && Host() != nullptr &&
      MatchSession::Instance().GetMatch() != nullptr) {
    LanJoinMessage request(kJoinRequest);
    request.peerId = static_cast<int32_t>(OwnId());
    request.group = groupId_;
    request.matchType = MatchType();
    // Broadcast, since the master's address is not yet known.
    Send(request, kLanBroadcastPeer);
  }
  if (--counter_ <= 0) counter_ = kSearchFrames;
}

// The EntryNotice waits in the stream's batch until the connection completes.
void MatchSlave::ConnectMaster() {
  if (Host() == nullptr) return;
  NetworkSystem::Instance().ConnectPeer(ParamsFor(masterId_));
  LanEntryNotice entry;
  // Copies the full fixed size of the name field from the host's name.
  std::memcpy(entry.name, Host()->GetName(), sizeof(entry.name));
  entry.group = groupId_;
  Send(entry, masterId_);
  // Clears the table so entries from an earlier list do not count in WaitForPeers.
  for (PeerEntry& peer : peers_) peer = PeerEntry{0, 0};
  listWait_.Start(kListWaitFrames);
  step_ = kStepWaitList;
}

void MatchSlave::WaitForPeers() {
  // Every listed peer, the own host included, needs a member whose link is connected; while any is
  // missing or not connected, the step repeats next frame.
  for (const PeerEntry& peer : peers_) {
    if (peer.peerId == 0) continue;
    const MatchMember* member = Member(peer.peerId);
    if (member == nullptr || member->GetConnection()->GetState() != kLanConnected) return;
  }
  for (const PeerEntry& peer : peers_) {
    if (peer.peerId == 0) continue;
    // The hello goes in the match group to every listed peer, including the master and this
    // cabinet.
    Send(LanValueMessage(kLanGroupMatch, kHelloQuery, groupId_), peer.peerId);
    if (MatchMember* member = Member(peer.peerId)) member->SetGroup(peer.group);
  }
  FinishProtocol(kRoleEstablished);
}

void MatchSlave::FinishProtocol(int32_t result) {
  // State and result are set before the task ends, so a caller polling GetState sees the final
  // result.
  state_ = 0;
  result_ = result;
  EndTask(0);
}

void MatchSlave::RunReconnectPeer() {
  LanConnection* connection = NetworkSystem::Instance().FindConnection(&reconnectPeer_);
  // The task ends at once when the link is gone or freed.
  if (connection == nullptr || connection->GetState() == kLanFree) {
    EndTask(1);
    return;
  }
  if (connection->GetState() == kLanConnecting) return;
  // Only on a connected link does the member get the notice's group and the peer learn this
  // cabinet's group; every other state ends the task without sending.
  if (connection->GetState() == kLanConnected) {
    if (MatchMember* member = Member(reconnectPeer_)) member->SetGroup(reconnectGroup_);
    Send(LanValueMessage(kLanGroupRole, kGroupNotice, groupId_), reconnectPeer_);
  }
  EndTask(1);
}

void MatchSlave::OnMessage(int16_t id, const LanChannelMessage& message) {
  switch (id) {
    case kJoinReply:
      OnJoinReply(message);
      break;
    case kEntryNotice: {
      LanEntryNotice entry;
      ReadLanMessage(entry, message);
      // message.peerId is the sender; senders without a member are ignored.
      if (MatchMember* member = Member(message.peerId)) {
        member->SetName(entry.name);
        member->SetGroup(entry.group);
      }
      break;
    }
    case kPeerList:
      OnPeerList(message);
      break;
    case kMasterNotice:
      OnMasterNotice(message);
      break;
    case kGroupNotice: {
      LanValueMessage notice(kLanGroupRole, kGroupNotice);
      ReadLanMessage(notice, message);
      if (MatchMember* member = Member(message.peerId)) member->SetGroup(notice.value);
      break;
    }
    default:
      break;
  }
}

void MatchSlave::OnJoinReply(const LanChannelMessage& message) {
  // Replies count only while the PROTOCOL task runs and a match exists.
  if (!IsTaskRunning(0) || MatchSession::Instance().GetMatch() == nullptr) return;
  LanJoinMessage reply(kJoinReply);
  ReadLanMessage(reply, message);
  if (!IsCompatible(reply)) return;
  const LanPeerId master = static_cast<LanPeerId>(reply.peerId);
  // The first compatible reply fixes the master; repeated replies from that master change nothing.
  if (masterId_ == 0) {
    masterId_ = master;
  } else if (masterId_ != master) {
    FinishProtocol(kRoleAnotherMaster);  // two masters answered
  }
}

// Only the master's list is taken: the addresses in it are connected to. A list whose options
// no operator could have set is refused whole: they would go into every battle of this cabinet.
void MatchSlave::OnPeerList(const LanChannelMessage& message) {
  if (Host() == nullptr || message.peerId == 0 || message.peerId != masterId_) return;
  LanPeerList list;
  ReadLanMessage(list, message);
  if (!AreGameOptionsHonourable(list.options)) return;
  const LanPeerId own = OwnId();
  NetworkSystem& network = NetworkSystem::Instance();
  for (int32_t i = 0; i < list.count; ++i) {
    const LanPeerInfo& info = list.peers[i];
    // The own address maps to the host connection, so no connection is made to self.
    LanConnection* connection =
        info.address == own ? Host() : network.ConnectPeer(ParamsFor(info.address));
    if (connection == nullptr) continue;
    if (!connection->IsHost()) connection->SetName(info.name);
    // Entry i follows the list's order; a cabinet whose connect fails leaves its entry at zero,
    // and WaitForPeers skips it.
    peers_[i] = PeerEntry{*connection->GetId(), info.group};
    // The master and this cabinet already know it, so the EntryNotice goes only to the other
    // cabinets.
    if (*connection->GetId() != own && *connection->GetId() != masterId_) {
      LanEntryNotice entry;
      std::memcpy(entry.name, Host()->GetName(), sizeof(entry.name));
      entry.group = groupId_;
      Send(entry, *connection->GetId());
    }
  }
  GameContext& context = GameContext::Instance();
  context.difficulty = list.options.difficulty;
  context.roundTime = list.options.roundTime;
  context.timeSpeed = list.options.timeSpeed;
  context.damageLevel = list.options.damageLevel;
  context.gameSpeed = list.options.gameSpeed;
  context.versusRounds = list.options.rounds;
  context.cpuRounds = list.options.cpuRounds;
  context.winLimit = list.options.winLimit;
  context.continuePlay = 1;
  // The options reach the battle setup only when one exists; otherwise only the context holds
  // them.
  if (context.battleSetup != nullptr) context.ApplyGameOptions();
  // A list that arrives outside the wait still updates the options and connections but leaves the
  // step unchanged.
  if (IsTaskRunning(0) && step_ == kStepWaitList) step_ = kStepWaitPeers;
}

void MatchSlave::OnMasterNotice(const LanChannelMessage& message) {
  if (MatchSession::Instance().GetMatch() == nullptr) return;
  LanMasterNotice notice;
  ReadLanMessage(notice, message);
  if (!IsCompatible(notice)) return;
  // After a loss, a compatible notice names the master and enables Reconnect; while the result is
  // master back, further notices are ignored until Reconnect runs.
  if (result_ == kRoleMasterLost) {
    masterId_ = static_cast<LanPeerId>(notice.peerId);
    result_ = kRoleMasterBack;
  } else if (result_ != kRoleMasterBack) {
    CheckReconnect(notice);
  }
}

// After a break the cabinet with the higher address reconnects to the lower, one per notice.
void MatchSlave::CheckReconnect(const LanMasterNotice& notice) {
  // One reconnect at a time: while task 1 runs, notices add nothing.
  if (IsTaskRunning(1)) return;
  const LanPeerId own = OwnId();
  for (int32_t i = 0; i < notice.count; ++i) {
    const LanPeerInfo& info = notice.peers[i];
    const LanPeerId id = static_cast<LanPeerId>(info.peerId);
    // Skips empty entries, cabinets that are already members and addresses not below the own one;
    // with own 20 and listed 10 and 30, only 10 is connected.
    if (id == 0 || Member(id) != nullptr || !(info.address < own)) continue;
    // A failed connect ends the check for this notice; the next notice tries again.
    if (NetworkSystem::Instance().ConnectPeer(ParamsFor(info.address)) == nullptr) return;
    // Stored for RunReconnectPeer, which looks the connection up by this id each frame.
    reconnectPeer_ = info.address;
    reconnectGroup_ = info.group;
    AddRoleTask(1, "RECNT SLAVE", &ReconnectTask);
    return;
  }
}
