#pragma once
// Pairs two cabinets for a battle. A cabinet enters (telling the others), searches (asking the
// entered cabinets one after the other, lowest peer id first, whether they take it) and, once one
// accepts, sends its player; the opponent builds the complete match (stage, music, seed,
// options, both players), keeps it and sends it back, and both set up their battle from it. At
// the end both report that they finished. Messages come only from the cabinet the negotiation is
// with, and a match whose words do not fit a battle setup is refused.
#include <cstdint>

#include "core/Task.h"
#include "net/lan/LanMessageHandler.h"
#include "net/lan/LanSessionMessages.h"
#include "net/lan/PeerWait.h"

class BattleSetupBuilder;
class MatchMember;

enum LanMatchState : int32_t {
  kLanMatchIdle = 0,
  kLanMatchNegotiating = 1,
  kLanMatchMatched = 2,
  kLanMatchFinished = 3,
  kLanMatchOpponentLost = 4,
};

// Frames a search (and the wait for the opponent's match data) may take; the time they stand for
// at 60 frames a second must have passed too (see PeerWait).
constexpr int32_t kMatchSearchFrames = 600;

class LanMatch : public LanMessageHandler {
 public:
  explicit LanMatch(int32_t matchType) : matchType_(matchType) {}
  ~LanMatch() override;
  LanMatch(const LanMatch&) = delete;
  LanMatch& operator=(const LanMatch&) = delete;

  int32_t GetMatchType() const { return matchType_; }
  int32_t IsSearching() const { return searching_; }
  int32_t GetState() const { return state_; }
  const LanPeerId* GetOpponentId() const { return &opponent_; }
  // Only when matched: the battle setup from the shared match data, and the own side. 1 when
  // applied, 0 when not matched or the match cannot be honoured (nothing changes).
  int32_t ApplyToBattleSetup(BattleSetupBuilder* builder, int32_t* ownSide);
  int32_t IsEntered() const { return entered_; }
  int32_t GetRequesterSide() const { return requesterSide_; }
  void Enter();
  // 1 when idle or finished, else 0.
  int32_t Leave();
  void RequestMatch(const LanPeerId* peerId);
  // The searching flag when set, the state when not idle; else starts the search (0).
  int32_t StartSearch();
  void Finish();
  void Reset();
  void OnMemberLost(MatchMember* member);
  void SetSearching(int32_t searching) { searching_ = searching; }
  void SetState(int32_t state) { state_ = state; }
  void SetOpponent(const LanPeerId* peerId) { opponent_ = *peerId; }
  const LanMatchData& GetMatchData() const { return data_; }
  int32_t GetOwnSide() const { return ownSide_; }

  void Dispatch(int16_t id, const LanChannelMessage& message) override;
  // One frame of the "MATCH" task.
  void RunMatchTask();

 private:
  enum Step : int32_t { kStepBuildList = 0, kStepWait, kStepSendEntry, kStepWaitData };

  void Announce(int32_t value);
  void StartTask(int32_t step);
  void EndTask();
  void BuildRequesterList();
  void AskFirstRequester(int32_t value);
  void DropFirstRequester();
  LanPeerId FirstRequester() const;
  void Accept(LanPeerId peer);
  void Refuse();
  void SendPlayerEntry();
  int32_t Send(const LanMessage& message, LanPeerId target) const;

  void OnHelloQuery(const LanChannelMessage& message);
  void OnEntryState(const LanChannelMessage& message);
  void OnMatchRequest(const LanChannelMessage& message);
  void OnMatchReply(const LanChannelMessage& message);
  void OnPlayerEntry(const LanChannelMessage& message);
  void OnMatchData(const LanChannelMessage& message);
  void OnMatchFinished(const LanChannelMessage& message);

  int32_t matchType_;
  int32_t searching_ = 0;
  int32_t state_ = kLanMatchIdle;
  int32_t entered_ = 0;
  int32_t ownFinished_ = 0;
  int32_t opponentFinished_ = 0;
  MatchMember* requesters_[8] = {};
  int32_t requesterCount_ = 0;
  LanPeerId opponent_ = 0;
  TaskHandle task_ = nullptr;
  int32_t step_ = kStepBuildList;
  PeerWait matchWait_;  // for the requester's answer, then for the opponent's entry
  int32_t ownSide_ = 0;
  int32_t requesterSide_ = -1;
  int32_t entrySent_ = 0;
  LanMatchData data_;
};

// Builds the match data an opponent sends back for a received player entry: the local setup's
// count, stage, music and seed, the session's options, the local player on ownSide and the
// received player on the other side (its colour moved on when it would look like the local one).
void BuildMatchData(const LanPlayerEntry& entry, int32_t ownSide, LanMatchData* out);
