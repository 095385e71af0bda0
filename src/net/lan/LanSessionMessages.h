#pragma once
// The catalogue of the messages cabinets exchange on channel 1 and the records inside them.
// Fields are int32 little-endian; texts are 16-byte blocks behind a length word of 16. A fresh
// message holds zeros, empty texts, the fresh game options and the version "1.0", which is
// what the fields keep when a read stops early.
#include <cstdint>

#include "battle/BattleSetup.h"
#include "net/lan/LanMessage.h"

class GameContext;

// Group 0: the master and slave roles.
enum LanRoleMessageId : int16_t {
  kJoinRequest = 0,
  kJoinReply = 1,
  kEntryNotice = 2,
  kPeerList = 3,
  kMasterNotice = 4,
  kGroupNotice = 5,
  kPeerInfoRequest = 6,
};
// Group 1: the match negotiation.
enum LanMatchMessageId : int16_t {
  kHelloQuery = 0,
  kEntryState = 1,
  kMatchRequest = 2,
  kMatchReply = 3,
  kPlayerEntry = 4,
  kMatchData = 5,
  kMatchFinished = 6,
};
// Group 2: information for outside tools.
constexpr int16_t kPeerInfoReply = 255;

constexpr int32_t kLanTextBlock = 16;
constexpr int32_t kLanMaxPeers = 8;
constexpr int32_t kLanMaxMatchPlayers = 2;

// The protocol version text; a received one is accepted when it equals the local one up to the
// first NUL.
struct LanVersion {
  char text[kLanTextBlock] = {'1', '.', '0'};
  int32_t Matches() const;
  int32_t Write(BinaryStream& s) const;
  int32_t Read(BinaryStream& s);
};

// A cabinet as the member lists describe it.
struct LanPeerInfo {
  int32_t peerId = 0;
  uint32_t address = 0;  // network byte order
  char name[kLanTextBlock] = {};
  int32_t group = 0;
  int32_t Write(BinaryStream& s) const;
  int32_t Read(BinaryStream& s);
};

// The game options a master hands to its slaves and a match carries.
struct LanGameOptions {
  int32_t difficulty = 2;
  int32_t roundTime = 99 << 16;  // 16.16
  int32_t timeSpeed = 1;
  int32_t damageLevel = 1;
  int32_t battleMode = 0;
  int32_t gameSpeed = 2;
  int32_t rounds = 3;
  int32_t cpuRounds = 3;
  int32_t winLimit = 0;
  // Held beside the record and never sent.
  int32_t unsent[5] = {6, 0, 0, 1, 0};

  void FromContext(const GameContext& context);
  int32_t Write(BinaryStream& s) const;
  int32_t Read(BinaryStream& s);
};

// One player of a match: words 0-17, 19 and 20 of its BattlePlayerSetup and whether the
// receiver should request the player's character data at once.
struct LanPlayerRecord {
  static constexpr int32_t kWordCount = 20;
  int32_t preload = 0;
  int32_t words[kWordCount] = {};  // words 0..17, then 19 and 20

  void FromSetup(const BattlePlayerSetup& player, int32_t preloadFlag);
  int32_t Word(int32_t setupWord) const;  // by BattlePlayerSetup word index; 0 for word 18
  void SetWord(int32_t setupWord, int32_t value);
  int32_t Write(BinaryStream& s) const;
  int32_t Read(BinaryStream& s);
};

// The complete description of a LAN match.
struct LanMatchData {
  int32_t count = 0;
  int32_t stage = 0;
  int32_t music = 0;
  int32_t battleIndex = 0;
  int32_t seed = 0;
  LanGameOptions options;
  LanPlayerRecord players[kLanMaxMatchPlayers];

  int32_t Write(BinaryStream& s) const;
  // Fails for a count above 2.
  int32_t Read(BinaryStream& s);
};

// 1 when every word can go into a battle setup: known character, costume, colour, player kind,
// pad and gauges.
int32_t IsPlayerRecordHonourable(const LanPlayerRecord& record);
// 1 when every option lies where the operator's settings can put it.
int32_t AreGameOptionsHonourable(const LanGameOptions& options);
// 1 when the match can be honoured: two players, known stage and music, options in range.
int32_t IsMatchDataHonourable(const LanMatchData& data);

// JoinRequest and JoinReply.
class LanJoinMessage : public LanMessage {
 public:
  explicit LanJoinMessage(int16_t id) : LanMessage(kLanGroupRole, id) {}
  int32_t peerId = 0;
  int32_t group = 0;
  int32_t matchType = 0;
  LanVersion version;

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

class LanMasterNotice : public LanJoinMessage {
 public:
  LanMasterNotice() : LanJoinMessage(kMasterNotice) {}
  int32_t count = 0;
  LanPeerInfo peers[kLanMaxPeers];

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

class LanEntryNotice : public LanMessage {
 public:
  LanEntryNotice() : LanMessage(kLanGroupRole, kEntryNotice) {}
  char name[kLanTextBlock] = {};
  int32_t group = 0;

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

class LanPeerList : public LanMessage {
 public:
  LanPeerList() : LanMessage(kLanGroupRole, kPeerList) {}
  LanGameOptions options;
  int32_t count = 0;
  LanPeerInfo peers[kLanMaxPeers];

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

// The messages of one int32: GroupNotice, PeerInfoRequest, HelloQuery, EntryState,
// MatchRequest, MatchReply.
class LanValueMessage : public LanMessage {
 public:
  LanValueMessage(int16_t group, int16_t id, int32_t v = 0) : LanMessage(group, id), value(v) {}
  int32_t value;

 protected:
  int32_t WritePayload(BinaryStream& s) const override { return s.WriteInt32(value); }
  int32_t ReadPayload(BinaryStream& s) override { return s.ReadInt32(value); }
};

class LanPlayerEntry : public LanMessage {
 public:
  LanPlayerEntry() : LanMessage(kLanGroupMatch, kPlayerEntry) {}
  int32_t side = 0;
  int32_t stage = 0;
  int32_t music = 0;
  LanPlayerRecord player;

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

class LanMatchDataMessage : public LanMessage {
 public:
  LanMatchDataMessage() : LanMessage(kLanGroupMatch, kMatchData) {}
  int32_t side = 0;  // the side the receiver is to play
  LanMatchData data;

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};

class LanPeerInfoReply : public LanMessage {
 public:
  LanPeerInfoReply() : LanMessage(kLanGroupInfo, kPeerInfoReply) {}
  int32_t value = 0;
  int32_t group = 0;
  int32_t zero = 0;
  int32_t isMaster = 0;
  int32_t matchType = 0;
  LanPeerInfo peer;

 protected:
  int32_t WritePayload(BinaryStream& s) const override;
  int32_t ReadPayload(BinaryStream& s) override;
};
