#pragma once
// The set of cabinets that know each other: one member per live connection, the cabinet's role
// (master or slave), the LAN match that negotiates an opponent, the receive task that hands every
// session message of channel 1 to the handler of its group, and the watch over the opponent's
// connection during a match.
#include <cstdint>

#include "net/lan/LanMessageHandler.h"
#include "net/lan/MatchMember.h"
#include "net/lan/NetworkSystem.h"

class LanMatch;
class MatchRole;
class TaskList;
#include "core/Task.h"

enum LanPeerType : int32_t { kLanPeerMaster = 0, kLanPeerSlave = 1 };
enum LanMatchType : int32_t { kLanInGroup = 0, kLanCrossGroup = 1 };

struct MatchSessionParams {
  int32_t groupId;    // 0..7, shown as A..H
  int32_t peerType;   // LanPeerType
  int32_t matchType;  // LanMatchType
  // The task lists of the owner (the scene manager's update and render groups) that receive the
  // session's tasks; without an update list the session does not start.
  TaskList* updateList;
  TaskList* renderList;
};

// Task keys and masks of the session, its roles and its match.
constexpr uint32_t kKeyRecvMessage = 0x11000;
constexpr uint32_t kKeyCheckOpponent = 0x11500;
constexpr uint32_t kKeyRoleTask = 0x12000;
constexpr uint32_t kKeyMatchTask = 0x13000;
constexpr uint32_t kSessionTaskGroup = 8;
constexpr uint32_t kCheckOpponentAttribute = 4;
// What the lost-opponent check pauses: every group a scene's update may use.
constexpr uint32_t kScenePauseGroups = 0x1C4B;
// How long the communication error shows before the cabinet goes on without its opponent.
constexpr int32_t kLostOpponentFrames = 300;

constexpr int32_t kMaxMembers = 8;

class MatchSession : public LanConnectionListener {
 public:
  static MatchSession& Instance();

  MatchSession() = default;
  ~MatchSession() override;
  MatchSession(const MatchSession&) = delete;
  MatchSession& operator=(const MatchSession&) = delete;

  // The eight member records and the registration as a connection listener.
  virtual void Init();
  virtual void Release();
  // Listens on port 30000 and creates the role and the match; nothing when a role exists, no
  // update list is given, or the host has no address yet (the caller retries).
  virtual void Start(const MatchSessionParams& params);
  virtual void Stop();
  virtual MatchRole* GetRole() const { return role_; }
  virtual LanMatch* GetMatch() const { return match_; }
  virtual MatchMember* FindMember(const LanPeerId* peerId) const;
  virtual int32_t GetMemberCount() const { return memberCount_; }
  virtual MatchMember* GetMember(int32_t i) const {
    return i >= 0 && i < memberCount_ ? members_[i] : nullptr;
  }
  virtual TaskList* GetUpdateTaskList() const { return updateList_; }
  virtual TaskList* GetRenderTaskList() const { return renderList_; }

  void OnConnected(LanConnection* connection) override;
  void OnDisconnected(LanConnection* connection) override;
  const char* GetName() const override { return "Session"; }

  // The member of the host connection (the cabinet itself), or null.
  MatchMember* GetHostMember() const;
  // One "RECV MESSAGE" pass: every waiting message of channel 1 to its group's handler.
  void ReceiveMessages();
  // One "CHK OPPONENT CNX" pass.
  void CheckOpponent();
  // The communication error shown while the opponent is lost; empty otherwise.
  const char16_t* GetMessageLine() const { return messageLine_; }
  // Where the message line is shown (the arcade overlay); null: kept here only.
  using MessageLineSink = void (*)(const char16_t* text);
  void SetMessageLineSink(MessageLineSink sink) { sink_ = sink; }
  // What the cabinet does once the error has shown for kLostOpponentFrames (the scenes' way on);
  // null: the error stays until the operator steps in.
  using GoOnHook = void (*)();
  void SetGoOnHook(GoOnHook hook) { goOn_ = hook; }

 private:
  static void RecvMessageTask(TaskHandle* handle);
  static void CheckOpponentTask(TaskHandle* handle);
  TaskHandle AddSessionTask(TaskHandle* handle, uint32_t key, uint32_t attribute, const char* name,
                       void (*callback)(TaskHandle*));
  void SetMessageLine(const char16_t* text);
  void GoOnWithoutOpponent();
  void RemoveMember(int32_t index);

  LanMessageHandler* handlers_[3] = {};
  TaskHandle recvTask_ = nullptr;
  TaskHandle checkTask_ = nullptr;
  MatchRole* role_ = nullptr;
  LanMatch* match_ = nullptr;
  MatchMember* members_[kMaxMembers] = {};
  int32_t memberCount_ = 0;
  MatchMember* records_[kMaxMembers] = {};
  TaskList* updateList_ = nullptr;
  TaskList* renderList_ = nullptr;
  int32_t paused_ = 0;
  int32_t lostFrames_ = 0;
  GoOnHook goOn_ = nullptr;
  char16_t messageLine_[64] = {};
  MessageLineSink sink_ = nullptr;
};
