#pragma once
// The cabinet's role in its group. The master announces itself and the cabinets it knows; a
// slave finds the master by broadcast, connects to it, learns the game options and the cabinet
// list, and connects to every cabinet, so that each cabinet of a group ends with a stream to each
// other. Both answer information requests of outside tools. State 1 while start-up or
// reconnection runs; the result tells how it ended.
#include <cstdint>

#include "core/Task.h"
#include "net/lan/LanMessageHandler.h"
#include "net/lan/LanSessionMessages.h"
#include "net/lan/PeerWait.h"

class LanConnection;
class LanMessage;
class MatchMember;

enum MatchRoleResult : int32_t {
  kRoleNone = 0,
  kRoleEstablished = 1,
  kRoleMasterLost = 2,
  kRoleMasterBack = 3,
  kRoleMasterNotFound = 4,
  kRoleAnotherMaster = 5,
};

class MatchRole : public LanMessageHandler {
 public:
  explicit MatchRole(int32_t groupId);
  ~MatchRole() override;
  MatchRole(const MatchRole&) = delete;
  MatchRole& operator=(const MatchRole&) = delete;

  int32_t GetState() const { return state_; }
  int32_t GetResult() const { return result_; }
  int32_t GetGroupId() const { return groupId_; }
  // 1 when already running; the result when it is not 0 (a role starts once); else starts.
  virtual int32_t Start() = 0;
  virtual int32_t Reconnect() { return 0; }
  virtual int32_t IsSlave() const = 0;
  const LanPeerId* GetMasterId() const { return &masterId_; }
  virtual void OnMemberLost(MatchMember*) {}
  void SetState(int32_t state) { state_ = state; }
  void SetResult(int32_t result) { result_ = result; }
  void SetMasterId(const LanPeerId* id) { masterId_ = *id; }

  // The common entry (information requests) runs first, then the role's own.
  void Dispatch(int16_t id, const LanChannelMessage& message) override;

 protected:
  virtual void OnMessage(int16_t id, const LanChannelMessage& message) = 0;
  // Version "1.0", the own match type and, in-group, the own group.
  int32_t IsCompatible(const LanJoinMessage& message) const;
  // The match's type, 0 without a match.
  static int32_t MatchType();
  static LanPeerId OwnId();
  static LanConnection* Host();
  // A task of the session's update list with this role as its data.
  void AddRoleTask(int32_t slot, const char* name, void (*callback)(TaskHandle*));
  void EndTask(int32_t slot);
  int32_t IsTaskRunning(int32_t slot) const { return tasks_[slot] != nullptr; }
  int32_t Send(const LanMessage& message, LanPeerId target) const;
  // The active members as the lists describe them; the count is 0 above 8 members.
  static int32_t FillPeers(LanPeerInfo* peers);
  static MatchMember* Member(LanPeerId id);

  int32_t state_ = 0;
  int32_t result_ = kRoleNone;
  int32_t groupId_;
  LanPeerId masterId_ = 0;
  TaskHandle tasks_[2] = {};

 private:
  void AnswerPeerInfo(const LanChannelMessage& message);
};

class MatchMaster : public MatchRole {
 public:
  explicit MatchMaster(int32_t groupId) : MatchRole(groupId) {}
  int32_t Start() override;
  int32_t IsSlave() const override { return 0; }

  // One frame of each task.
  void RunJoin();
  void RunNotify();

 protected:
  void OnMessage(int16_t id, const LanChannelMessage& message) override;

 private:
  void OnJoinRequest(const LanChannelMessage& message);
  void OnEntryNotice(const LanChannelMessage& message);
  void OnMasterNotice(const LanChannelMessage& message);

  int32_t joinCounter_ = -1;  // -1 before the first frame
  int32_t notifyCounter_ = 0;
};

class MatchSlave : public MatchRole {
 public:
  struct PeerEntry {
    LanPeerId peerId;
    int32_t group;
  };

  explicit MatchSlave(int32_t groupId) : MatchRole(groupId) {}
  int32_t Start() override;
  int32_t Reconnect() override;
  int32_t IsSlave() const override { return 1; }
  void OnMemberLost(MatchMember* member) override;
  const PeerEntry* GetPeerTable() const { return peers_; }

  // One frame of each task.
  void RunProtocol();
  void RunReconnectPeer();

 protected:
  void OnMessage(int16_t id, const LanChannelMessage& message) override;

 private:
  enum Step : int32_t {
    kStepInit = 0,
    kStepDisconnect,
    kStepWaitIdle,
    kStepSearch,
    kStepConnect,
    kStepWaitList,
    kStepWaitPeers,
  };
  void StartProtocol(int32_t reconnect);
  void Search();
  void ConnectMaster();
  void WaitForPeers();
  void FinishProtocol(int32_t result);
  void OnJoinReply(const LanChannelMessage& message);
  void OnPeerList(const LanChannelMessage& message);
  void OnMasterNotice(const LanChannelMessage& message);
  void CheckReconnect(const LanMasterNotice& notice);

  PeerEntry peers_[8] = {};
  int32_t reconnectMode_ = 0;
  int32_t step_ = kStepInit;
  int32_t counter_ = 0;
  PeerWait listWait_;  // for the master's peer list, once connected to it
  LanPeerId reconnectPeer_ = 0;
  int32_t reconnectGroup_ = 0;
};
