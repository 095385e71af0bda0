/*
 * Carries out the master side of the role negotiation on the session channel. MatchRole filters
 * incoming ids, answers peer-info requests once the role is established, and judges whether a join
 * or master message fits this cabinet's version, match type and group. MatchMaster::Start
 * registers two update tasks, join and notify, whose callbacks find the role through their task
 * data. The join task opens a window of 630 frames; while it runs, join requests are ignored and a
 * compatible competing master ends both roles. The notify task broadcasts the member list every
 * 300 frames, and entry notices are answered with the peer list and game options.
 */
#include "net/lan/MatchRole.h"

#include <cstring>

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "scene/GameContext.h"

MatchRole::MatchRole(int32_t groupId) : groupId_(groupId) {}

// Both task slots hold this role's pointer in their task data, so both are released here.
MatchRole::~MatchRole() {
  EndTask(0);
  EndTask(1);
}

void MatchRole::Dispatch(int16_t id, const LanChannelMessage& message) {
  // Ids outside 0..kLanMaxHandledId are dropped; a PeerInfoRequest is answered here and then still
  // passed to OnMessage.
  if (id < 0 || id > kLanMaxHandledId) return;
  if (id == kPeerInfoRequest) AnswerPeerInfo(message);
  OnMessage(id, message);
}

// Replies only once the role is established and the host is connected, echoing the request's
// value; the reply is broadcast, with the name copied as its whole 16-byte block.
void MatchRole::AnswerPeerInfo(const LanChannelMessage& message) {
  LanConnection* host = Host();
  if (result_ != kRoleEstablished || host == nullptr) return;
  LanValueMessage request(kLanGroupRole, kPeerInfoRequest);
  ReadLanMessage(request, message);
  LanPeerInfoReply reply;
  reply.value = request.value;
  reply.group = groupId_;
  reply.isMaster = IsSlave() ? 0 : 1;
  reply.matchType = MatchType();
  reply.peer.peerId = static_cast<int32_t>(*host->GetId());
  reply.peer.address = host->GetAddress()->address;
  std::memcpy(reply.peer.name, host->GetName(), sizeof(reply.peer.name));
  Send(reply, kLanBroadcastPeer);
}

int32_t MatchRole::IsCompatible(const LanJoinMessage& message) const {
  // The group counts only for kLanInGroup: with that type, group 3 against our 2 gives 0, while
  // any other type accepts every group.
  if (!message.version.Matches() || message.matchType != MatchType()) return 0;
  return MatchType() != kLanInGroup || message.group == groupId_;
}

int32_t MatchRole::MatchType() {
  const LanMatch* match = MatchSession::Instance().GetMatch();
  return match != nullptr ? match->GetMatchType() : 0;
}

LanConnection* MatchRole::Host() {
  LanConnection* host = NetworkSystem::Instance().GetHost();
  return host != nullptr && host->GetState() == kLanConnected ? host : nullptr;
}

LanPeerId MatchRole::OwnId() {
  LanConnection* host = Host();
  return host != nullptr ? *host->GetId() : 0;
}

void MatchRole::AddRoleTask(int32_t slot, const char* name, void (*callback)(TaskHandle*)) {
  TaskList* list = MatchSession::Instance().GetUpdateTaskList();
  // Does nothing without a task list or when the slot is taken; the task data's first pointer is
  // set to this role for the callback.
  if (list == nullptr || tasks_[slot] != nullptr) return;
  if (list->AddTask(&tasks_[slot], kKeyRoleTask, kSessionTaskGroup, 0) == nullptr) return;
  list->SetTaskName(&tasks_[slot], name);
  list->SetTaskCallback(&tasks_[slot], callback);
  if (void** data = static_cast<void**>(list->GetTaskData(&tasks_[slot]))) *data = this;
}

void MatchRole::EndTask(int32_t slot) { ReleaseTaskHandle(&tasks_[slot]); }

int32_t MatchRole::Send(const LanMessage& message, LanPeerId target) const {
  return SendLanMessage(message, LanChannelTable::Instance().GetChannel(kLanChannelSession),
                        target);
}

int32_t MatchRole::FillPeers(LanPeerInfo* peers) {
  const MatchSession& session = MatchSession::Instance();
  const int32_t count = session.GetMemberCount();
  // More than 8 members gives 0 and writes nothing. Every counted member must have a connection,
  // since its id and address are read without a check.
  if (count > kLanMaxPeers) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const MatchMember* member = session.GetMember(i);
    const LanConnection* c = member->GetConnection();
    peers[i].peerId = static_cast<int32_t>(*c->GetId());
    peers[i].address = c->GetAddress()->address;
    std::memcpy(peers[i].name, c->GetName(), sizeof(peers[i].name));
    peers[i].name[kLanTextBlock - 1] = '\0';
    peers[i].group = member->GetGroup();
  }
  return count;
}

MatchMember* MatchRole::Member(LanPeerId id) { return MatchSession::Instance().FindMember(&id); }

// Master.

namespace {

constexpr int32_t kMasterWindowFrames = 630;
// Frames between master notices, five seconds at 60 frames a second.
constexpr int32_t kNoticeFrames = 300;

void MasterJoinTask(TaskHandle* handle);
void MasterNotifyTask(TaskHandle* handle);

}  // namespace

int32_t MatchMaster::Start() {
  // Repeated calls during the window return 1; once a role has been decided, its result is
  // returned and nothing restarts.
  if (state_ == 1) return 1;
  if (result_ != kRoleNone) return result_;
  state_ = 1;
  joinCounter_ = -1;
  notifyCounter_ = 0;
  AddRoleTask(0, "PROTOCOL JOIN", &MasterJoinTask);
  AddRoleTask(1, "PROTOCOL NOTIFY MASTER", &MasterNotifyTask);
  return 1;
}

// A window of about 10.5 s in which the master only listens for a competing master.
void MatchMaster::RunJoin() {
  // A joinCounter_ of -1 marks the first run: the role counts as established at once and the
  // window starts.
  if (joinCounter_ < 0) {
    result_ = kRoleEstablished;
    joinCounter_ = kMasterWindowFrames;
    return;
  }
  if (joinCounter_ > 0) --joinCounter_;
  // Once the counter reaches 0, the check repeats each frame until a connected host exists.
  if (joinCounter_ == 0 && Host() != nullptr) {
    state_ = 0;
    masterId_ = OwnId();
    EndTask(0);
  }
}

void MatchMaster::RunNotify() {
  // Starting at 0, the first run sends. Then 300 is counted down once per run, this one included,
  // so the next notice goes 300 runs later.
  if (notifyCounter_ < 1 && Host() != nullptr) {
    LanMasterNotice notice;
    notice.peerId = static_cast<int32_t>(OwnId());
    notice.group = groupId_;
    notice.matchType = MatchType();
    notice.count = FillPeers(notice.peers);
    Send(notice, kLanBroadcastPeer);
    notifyCounter_ = kNoticeFrames;
  }
  --notifyCounter_;
}

void MatchMaster::OnMessage(int16_t id, const LanChannelMessage& message) {
  switch (id) {
    case kJoinRequest:
      OnJoinRequest(message);
      break;
    case kEntryNotice:
      OnEntryNotice(message);
      break;
    case kMasterNotice:
      OnMasterNotice(message);
      break;
    default:
      break;
  }
}

void MatchMaster::OnJoinRequest(const LanChannelMessage& message) {
  // A state_ of 1 means the window is still open, so requests wait until it closes.
  if (state_ != 0 || result_ != kRoleEstablished || Host() == nullptr) return;
  if (MatchSession::Instance().GetMatch() == nullptr) return;
  LanJoinMessage request(kJoinRequest);
  ReadLanMessage(request, message);
  // Our own echoed request and incompatible requests are dropped; the reply is broadcast.
  if (static_cast<LanPeerId>(request.peerId) == OwnId() || !IsCompatible(request)) return;
  LanJoinMessage reply(kJoinReply);
  reply.peerId = static_cast<int32_t>(OwnId());
  reply.group = groupId_;
  reply.matchType = MatchType();
  Send(reply, kLanBroadcastPeer);
}

void MatchMaster::OnEntryNotice(const LanChannelMessage& message) {
  // Unknown peers are ignored; the peer list and the context's options go only to the sender.
  MatchMember* member = Member(message.peerId);
  if (member == nullptr) return;
  LanEntryNotice entry;
  ReadLanMessage(entry, message);
  member->SetName(entry.name);
  member->SetGroup(entry.group);
  LanPeerList list;
  list.options.FromContext(GameContext::Instance());
  list.count = FillPeers(list.peers);
  Send(list, message.peerId);
}

// Within the window a second compatible master ends both: neither can be the group's master. One
// last notice tells the other master, which may have missed the earlier ones.
void MatchMaster::OnMasterNotice(const LanChannelMessage& message) {
  LanMasterNotice notice;
  ReadLanMessage(notice, message);
  if (static_cast<LanPeerId>(notice.peerId) == OwnId() || !IsCompatible(notice)) return;
  // Notices after the window, once the join task has ended, leave this master in place.
  if (!IsTaskRunning(0)) return;
  // A zero counter makes RunNotify send at once.
  notifyCounter_ = 0;
  RunNotify();
  state_ = 0;
  result_ = kRoleAnotherMaster;
  masterId_ = 0;
  EndTask(0);
  EndTask(1);
}

namespace {

void MasterJoinTask(TaskHandle* handle) {
  // The first pointer of the data holds the role set by AddRoleTask; null data skips the run.
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr) static_cast<MatchMaster*>(static_cast<MatchRole*>(*data))->RunJoin();
}

void MasterNotifyTask(TaskHandle* handle) {
  void** data = static_cast<void**>(GetTaskHandleData(handle));
  if (data != nullptr) static_cast<MatchMaster*>(static_cast<MatchRole*>(*data))->RunNotify();
}

}  // namespace
