/*
 * Keeps one LAN session for the program. Init creates the eight member records and registers the
 * session as a connection listener. Start opens the listener and the session channel, creates the
 * role and the match, and adds two tasks to the caller's update list. Each reported connection
 * takes a free record and is appended to members_; each disconnection tells the match and the role
 * before the record is reset and the array is closed up. The receive task routes each session
 * message by its header group to handlers_, and the check task pauses the scene and shows the
 * error line while the opponent is lost. Stop undoes Start, and Release undoes Init.
 */
#include "net/lan/MatchSession.h"

#include <cstring>

#include "core/TaskHandle.h"
#include "core/TaskList.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/LanMessage.h"
#include "net/lan/MatchRole.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/ProgramEnding.h"
#include "scene/GameContext.h"

namespace {

constexpr char16_t kErrorEnglish[] = u"COMMUNICATION ERROR! Call staff.";
constexpr char16_t kErrorJapanese[] =
    u"\u901a\u4fe1\u30a8\u30e9\u30fc\u304c\u767a\u751f\u3057\u307e\u3057\u305f\u3002"
    u"\u30b9\u30bf\u30c3\u30d5\u3092\u304a\u547c\u3073\u4e0b\u3055\u3044\u3002";
// Region value that selects the English error line; every other region shows the other text.
constexpr int32_t kRegionEnglish = 1;

}  // namespace

// Function-local static: it is built on the first call and shared by every caller afterwards.
MatchSession& MatchSession::Instance() {
  static MatchSession session;
  return session;
}

MatchSession::~MatchSession() {
  // When the program is ending mid-run, the destructor skips Release, so there is no Stop, no
  // delete and no listener removal.
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  Release();
}

void MatchSession::Init() {
  // Only empty slots get a new record, so a repeated Init keeps the existing records and their
  // state.
  for (MatchMember*& record : records_) {
    if (record == nullptr) record = new MatchMember();
  }
  NetworkSystem::Instance().AddListener(this);
}

void MatchSession::Release() {
  // Stop runs first so the members are disconnected and reset while their records still exist.
  Stop();
  for (MatchMember*& record : records_) {
    delete record;
    record = nullptr;
  }
  memberCount_ = 0;
  NetworkSystem::Instance().RemoveListener(this);
}

void MatchSession::Start(const MatchSessionParams& params) {
  // While a role exists a second Start does nothing; Stop must run before another Start.
  if (role_ != nullptr || params.updateList == nullptr) return;
  LanConnection* host = NetworkSystem::Instance().OpenListener(LanPort(), LanPort());
  // Without a connected host nothing is stored or created, so a later call can simply retry.
  if (host == nullptr || host->GetState() != kLanConnected) return;
  updateList_ = params.updateList;
  renderList_ = params.renderList;
  // This finds the host only if OnConnected already added it; a host reported later gets its group
  // in OnConnected, because role_ is set by then.
  if (MatchMember* self = GetHostMember()) self->SetGroup(params.groupId);
  LanChannelTable::Instance().OpenChannel(kLanChannelSession);
  if (params.peerType == kLanPeerMaster) {
    role_ = new MatchMaster(params.groupId);
  } else {
    role_ = new MatchSlave(params.groupId);
  }
  // The handlers_ index is the header group that ReceiveMessages dispatches on; a null slot drops
  // that group's messages.
  handlers_[kLanGroupRole] = role_;
  match_ = new LanMatch(params.matchType);
  handlers_[kLanGroupMatch] = match_;
  paused_ = 0;
  // The receive task has attribute 0, and the check task has attribute 4, which keeps it running
  // when CheckOpponent pauses the rest of the scene.
  AddSessionTask(&recvTask_, kKeyRecvMessage, 0, "RECV MESSAGE", &RecvMessageTask);
  AddSessionTask(&checkTask_, kKeyCheckOpponent, kCheckOpponentAttribute, "CHK OPPONENT CNX",
                 &CheckOpponentTask);
}

TaskHandle MatchSession::AddSessionTask(TaskHandle* handle, uint32_t key, uint32_t attribute,
                                   const char* name, void (*callback)(TaskHandle*)) {
  TaskHandle task = updateList_->AddTask(handle, key, kSessionTaskGroup, attribute);
  if (task == nullptr) return nullptr;
  updateList_->SetTaskName(handle, name);
  updateList_->SetTaskCallback(handle, callback);
  // The task's data slot gets the session pointer that RecvMessageTask and CheckOpponentTask read
  // back; if there is no data slot, the callbacks do nothing.
  if (void** data = static_cast<void**>(updateList_->GetTaskData(handle))) *data = this;
  return task;
}

void MatchSession::Stop() {
  if (role_ == nullptr) return;
  updateList_ = nullptr;
  renderList_ = nullptr;
  ReleaseTaskHandle(&recvTask_);
  ReleaseTaskHandle(&checkTask_);
  // The sink is called only when an error line is actually showing.
  if (messageLine_[0] != u'\0') SetMessageLine(u"");
  delete role_;
  role_ = nullptr;
  delete match_;
  match_ = nullptr;
  LanChannelTable::Instance().CloseChannel(kLanChannelSession);
  // Every member, the host's included, is disconnected and reset; the records stay allocated for
  // the next Start.
  for (int32_t i = 0; i < memberCount_; ++i) {
    NetworkSystem::Instance().DisconnectPeer(members_[i]->GetPeerId());
    members_[i]->Reset();
  }
  memberCount_ = 0;
  for (LanMessageHandler*& handler : handlers_) handler = nullptr;
}

// Linear search over the active members; a null id or an unknown id gives null.
MatchMember* MatchSession::FindMember(const LanPeerId* peerId) const {
  if (peerId == nullptr) return nullptr;
  for (int32_t i = 0; i < memberCount_; ++i) {
    if (members_[i]->GetPeerId() == *peerId) return members_[i];
  }
  return nullptr;
}

MatchMember* MatchSession::GetHostMember() const {
  LanConnection* host = NetworkSystem::Instance().GetHost();
  for (int32_t i = 0; i < memberCount_; ++i) {
    if (members_[i]->GetConnection() == host) return members_[i];
  }
  return nullptr;
}

void MatchSession::OnConnected(LanConnection* connection) {
  // With eight members a new connection gets no record and stays untracked.
  if (memberCount_ >= kMaxMembers) return;
  for (MatchMember* record : records_) {
    // A record is free when it has no connection; free records are taken in array order.
    if (record == nullptr || record->GetConnection() != nullptr) continue;
    record->SetConnection(connection);
    members_[memberCount_++] = record;
    if (connection->IsHost() && role_ != nullptr) record->SetGroup(role_->GetGroupId());
    return;
  }
}

void MatchSession::OnDisconnected(LanConnection* connection) {
  for (int32_t i = 0; i < memberCount_; ++i) {
    MatchMember* member = members_[i];
    if (member->GetConnection() != connection) continue;
    // The match, then the role, are told before Reset, so both still see the member's peer id;
    // MatchSlave compares that id with its master.
    if (match_ != nullptr) match_->OnMemberLost(member);
    if (role_ != nullptr) role_->OnMemberLost(member);
    member->Reset();
    RemoveMember(i);
    return;
  }
}

void MatchSession::RemoveMember(int32_t index) {
  // Later members move down one place and keep their order: with 3 members and index 0, members 1
  // and 2 become 0 and 1, and slot 2 becomes null.
  for (int32_t i = index; i + 1 < memberCount_; ++i) members_[i] = members_[i + 1];
  members_[--memberCount_] = nullptr;
}

// A message shorter than its header carries no group and is dropped.
void MatchSession::ReceiveMessages() {
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelSession);
  if (channel == nullptr) return;
  LanChannelMessage message{};
  while (channel->HasMessage() && channel->Receive(&message)) {
    LanMessage header(0, 0);
    // The stream reads the received bytes in place and in read mode only.
    BinaryStream stream(const_cast<uint8_t*>(message.data), message.size, BinaryStreamMode::kRead);
    if (!header.ReadHeader(stream)) continue;
    const int16_t group = header.GetGroup();
    // Messages are skipped if their group is outside 0..kLanGroupInfo, their group has no handler,
    // or their id is outside 0..kLanMaxHandledId.
    if (group < 0 || group > kLanGroupInfo || handlers_[group] == nullptr) continue;
    if (header.GetId() < 0 || header.GetId() > kLanMaxHandledId) continue;
    handlers_[group]->Dispatch(header.GetId(), message);
  }
}

void MatchSession::CheckOpponent() {
  // It acts only while the match reports the opponent lost; in every other state it returns at
  // once.
  if (match_ == nullptr || match_->GetState() != kLanMatchOpponentLost) return;
  // The pause and the debug line happen once per loss; later frames only count and refresh the
  // message.
  if (!paused_ && updateList_ != nullptr) {
    // Everything of the scene stops except this task, which carries attribute 4.
    updateList_->PauseTasks(kScenePauseGroups, kCheckOpponentAttribute,
                            TaskMatchMode::kNotAllAttributes, false);
    paused_ = 1;
    lostFrames_ = 0;
    platform::OutputDebugString("LAN: the opponent is lost: communication error\n");
  }
  // Without a hook the count never advances. lostFrames_ is 1 on the pausing call, so calls 1 to
  // 300 show the error and call 301 goes on.
  if (goOn_ != nullptr && ++lostFrames_ > kLostOpponentFrames) {
    GoOnWithoutOpponent();
    return;
  }
  // The line is written each frame, so the sink receives it every frame.
  const bool english = GameContext::Instance().region == kRegionEnglish;
  SetMessageLine(english ? kErrorEnglish : kErrorJapanese);
}

// The match is over for good: the session's own tasks run again, the error line goes, and the
// scenes take the cabinet on (its own game or the attract loop).
void MatchSession::GoOnWithoutOpponent() {
  // The match is reset first so the next CheckOpponent no longer sees a lost opponent.
  match_->Reset();
  if (updateList_ != nullptr) {
    updateList_->ResumeTasks(kSessionTaskGroup, 0, TaskMatchMode::kGroupOnly, false);
  }
  paused_ = 0;
  lostFrames_ = 0;
  SetMessageLine(u"");
  platform::OutputDebugString("LAN: going on without the opponent\n");
  // The hook runs last, after the session's state is cleared; goOn_ is non-null because
  // CheckOpponent checked it.
  goOn_();
}

void MatchSession::SetMessageLine(const char16_t* text) {
  size_t n = 0;
  while (text[n] != u'\0' && n + 1 < sizeof(messageLine_) / sizeof(char16_t)) ++n;
  std::memcpy(messageLine_, text, n * sizeof(char16_t));
  messageLine_[n] = u'\0';
  // The sink gets the session's buffer, not the caller's text.
  if (sink_ != nullptr) sink_(messageLine_);
}

void MatchSession::RecvMessageTask(TaskHandle* handle) {
  if (auto** data = static_cast<MatchSession**>(GetTaskHandleData(handle))) {
    (*data)->ReceiveMessages();
  }
}

void MatchSession::CheckOpponentTask(TaskHandle* handle) {
  if (auto** data = static_cast<MatchSession**>(GetTaskHandleData(handle))) {
    (*data)->CheckOpponent();
  }
}
