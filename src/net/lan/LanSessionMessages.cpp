/*
 * Serialises the session message payloads and checks received match data against the ranges a
 * battle setup accepts. Every Write and its Read handle the same fields in the same order, and
 * each stops with 0 at the first field that fails. Player records keep setup words 0 to 17, 19 and
 * 20 in a 20-word array, and Word and SetWord translate setup numbers to slots.
 * IsMatchDataHonourable, AreGameOptionsHonourable and IsPlayerRecordHonourable are the checks
 * LanMatch applies before it keeps or uses match data.
 */
#include "net/lan/LanSessionMessages.h"

#include <cstring>

#include "battle/chara/CharacterParamTable.h"
#include "scene/GameContext.h"

namespace {

// Stage ids 0..21 are valid; music ids may be -1..49.
constexpr int32_t kStageIdCount = 22;
constexpr int32_t kMusicIdLimit = 50;
constexpr int32_t kCostumeCount = 2;
constexpr int32_t kColourCount = 10;
constexpr int32_t kMaxRounds = 7;
constexpr int32_t kMaxWinLimit = 30;  // the largest WIN LIMIT the operator can set
constexpr int32_t kGaugeDefault = -(1 << 16);   // -1.0: the character's own value
// 10000.0 in the 16.16 form that kGaugeDefault uses; kNoTimeLimit is -2.0 in the same form.
constexpr int32_t kGaugeLimit = 10000 << 16;
constexpr int32_t kNoTimeLimit = -(2 << 16);

// A text block: the length word 16 and 16 bytes. A received block of any other length fails;
// the copy always ends in a NUL.
int32_t WriteText(BinaryStream& s, const char* text) { return s.WriteBytes16(text); }

// Fails when the bytes run out or the length is not 16. The last byte is replaced with NUL, so at
// most 15 characters survive.
int32_t ReadText(BinaryStream& s, char* text) {
  int32_t n = 0;
  const uint8_t* data = nullptr;
  if (!s.ReadBytes(n, data) || n != kLanTextBlock) return 0;
  std::memcpy(text, data, kLanTextBlock);
  text[kLanTextBlock - 1] = '\0';
  return 1;
}

int32_t WritePeers(BinaryStream& s, int32_t count, const LanPeerInfo* peers) {
  if (!s.WriteInt32(count)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!peers[i].Write(s)) return 0;
  }
  return 1;
}

// A count above 8 fails; entries the message does not hold stay all zero.
int32_t ReadPeers(BinaryStream& s, int32_t* count, LanPeerInfo* peers) {
  if (!s.ReadInt32(*count)) return 0;
  // Example: a count of 9 or -1 is set to 0 and the read fails before any entry is read.
  if (*count < 0 || *count > kLanMaxPeers) {
    *count = 0;
    return 0;
  }
  for (int32_t i = 0; i < *count; ++i) {
    if (!peers[i].Read(s)) return 0;
  }
  return 1;
}

// Both bounds are inclusive.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

int32_t LanVersion::Matches() const {
  const LanVersion local;
  // A default-constructed LanVersion holds the local text, so this compares the received text with
  // it, up to 16 bytes.
  return std::strncmp(text, local.text, kLanTextBlock) == 0;
}

int32_t LanVersion::Write(BinaryStream& s) const { return WriteText(s, text); }
int32_t LanVersion::Read(BinaryStream& s) { return ReadText(s, text); }

int32_t LanPeerInfo::Write(BinaryStream& s) const {
  return s.WriteInt32(peerId) && s.WriteInt32(static_cast<int32_t>(address)) &&
         WriteText(s, name) && s.WriteInt32(group);
}

int32_t LanPeerInfo::Read(BinaryStream& s) {
  int32_t a = 0;
  if (!s.ReadInt32(peerId) || !s.ReadInt32(a)) return 0;
  // The address travels as the signed bit pattern of its 32 bits, and the cast back restores the
  // same value.
  address = static_cast<uint32_t>(a);
  return ReadText(s, name) && s.ReadInt32(group);
}

void LanGameOptions::FromContext(const GameContext& context) {
  difficulty = context.difficulty;
  roundTime = context.roundTime;
  timeSpeed = context.timeSpeed;
  damageLevel = context.damageLevel;
  // Always 0, which AreGameOptionsHonourable requires.
  battleMode = 0;
  gameSpeed = context.gameSpeed;
  rounds = context.versusRounds;
  cpuRounds = context.cpuRounds;
  winLimit = context.winLimit;
}

int32_t LanGameOptions::Write(BinaryStream& s) const {
  return s.WriteInt32(difficulty) && s.WriteInt32(roundTime) && s.WriteInt32(timeSpeed) &&
         s.WriteInt32(damageLevel) && s.WriteInt32(battleMode) && s.WriteInt32(gameSpeed) &&
         s.WriteInt32(rounds) && s.WriteInt32(cpuRounds) && s.WriteInt32(winLimit);
}

int32_t LanGameOptions::Read(BinaryStream& s) {
  return s.ReadInt32(difficulty) && s.ReadInt32(roundTime) && s.ReadInt32(timeSpeed) &&
         s.ReadInt32(damageLevel) && s.ReadInt32(battleMode) && s.ReadInt32(gameSpeed) &&
         s.ReadInt32(rounds) && s.ReadInt32(cpuRounds) && s.ReadInt32(winLimit);
}

// Word 18 (the computer strength) is not carried.
void LanPlayerRecord::FromSetup(const BattlePlayerSetup& player, int32_t preloadFlag) {
  int32_t all[21];
  std::memcpy(all, &player, sizeof(all));
  preload = preloadFlag;
  std::memcpy(words, all, 18 * sizeof(int32_t));
  // Setup words 19 and 20 go to slots 18 and 19.
  words[18] = all[19];
  words[19] = all[20];
}

int32_t LanPlayerRecord::Word(int32_t setupWord) const {
  if (setupWord >= 0 && setupWord < 18) return words[setupWord];
  // Example: Word(19) reads slot 18. Word(18) and numbers outside 0..20 give 0.
  if (setupWord == 19 || setupWord == 20) return words[setupWord - 1];
  return 0;
}

void LanPlayerRecord::SetWord(int32_t setupWord, int32_t value) {
  if (setupWord >= 0 && setupWord < 18) words[setupWord] = value;
  // Setup word 18 and out-of-range numbers are ignored.
  if (setupWord == 19 || setupWord == 20) words[setupWord - 1] = value;
}

int32_t LanPlayerRecord::Write(BinaryStream& s) const {
  if (!s.WriteInt32(preload)) return 0;
  for (int32_t w : words) {
    if (!s.WriteInt32(w)) return 0;
  }
  return 1;
}

int32_t LanPlayerRecord::Read(BinaryStream& s) {
  if (!s.ReadInt32(preload)) return 0;
  for (int32_t& w : words) {
    if (!s.ReadInt32(w)) return 0;
  }
  return 1;
}

int32_t LanMatchData::Write(BinaryStream& s) const {
  if (!(s.WriteInt32(count) && s.WriteInt32(stage) && s.WriteInt32(music) &&
        s.WriteInt32(battleIndex) && s.WriteInt32(seed) && options.Write(s))) {
    return 0;
  }
  // Only the first count players are written, never more than the array holds.
  for (int32_t i = 0; i < count && i < kLanMaxMatchPlayers; ++i) {
    if (!players[i].Write(s)) return 0;
  }
  return 1;
}

int32_t LanMatchData::Read(BinaryStream& s) {
  if (!s.ReadInt32(count)) return 0;
  // The count is checked before any player is read, and reset to 0 when out of range. Players past
  // count keep their previous values.
  if (count < 0 || count > kLanMaxMatchPlayers) {
    count = 0;
    return 0;
  }
  if (!(s.ReadInt32(stage) && s.ReadInt32(music) && s.ReadInt32(battleIndex) &&
        s.ReadInt32(seed) && options.Read(s))) {
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!players[i].Read(s)) return 0;
  }
  return 1;
}

int32_t IsPlayerRecordHonourable(const LanPlayerRecord& r) {
  if (!InRange(r.Word(0), 0, kRosterSize - 1)) return 0;
  if (!InRange(r.Word(1), 0, kCostumeCount - 1)) return 0;
  if (!InRange(r.Word(2), 0, kColourCount - 1)) return 0;
  if (!InRange(r.Word(3), 0, 2)) return 0;
  if (!InRange(r.Word(4), 0, kBattleMaxPlayers - 1)) return 0;
  for (int32_t w = 5; w < 15; ++w) {
    const int32_t gauge = r.Word(w);
    if (gauge != kGaugeDefault && !InRange(gauge, 0, kGaugeLimit)) return 0;
  }
  // Words 15 to 17 (carried score, continues, win streak in ApplyToBattleSetup) need only be
  // nonnegative. Word 18 always reads 0 and is not checked.
  for (int32_t w = 15; w < 18; ++w) {
    if (r.Word(w) < 0) return 0;
  }
  return InRange(r.Word(19), 0, 3) && InRange(r.Word(20), 0, 1);
}

// The limits of the operator's game options; the round time is whole seconds up to 99 or no
// limit at all.
int32_t AreGameOptionsHonourable(const LanGameOptions& o) {
  // Seconds in 16.16: for example 60 s is 60 << 16 = 3932160; values from 1 to 99 seconds pass.
  const bool timeOk = o.roundTime == kNoTimeLimit || InRange(o.roundTime, 1 << 16, 99 << 16);
  return timeOk && InRange(o.difficulty, 0, 7) && InRange(o.timeSpeed, 0, 3) &&
         InRange(o.damageLevel, 0, 3) && o.battleMode == 0 && InRange(o.gameSpeed, 0, 2) &&
         InRange(o.rounds, 1, kMaxRounds) && InRange(o.cpuRounds, 1, kMaxRounds) &&
         InRange(o.winLimit, 0, kMaxWinLimit);
}

int32_t IsMatchDataHonourable(const LanMatchData& d) {
  if (d.count != kLanMaxMatchPlayers) return 0;
  if (!InRange(d.stage, 0, kStageIdCount - 1) || !InRange(d.music, -1, kMusicIdLimit - 1)) return 0;
  if (d.battleIndex != 0 || !AreGameOptionsHonourable(d.options)) return 0;
  // Every record of the array is checked, which with count equal to the maximum is every player
  // written.
  for (const LanPlayerRecord& player : d.players) {
    if (!IsPlayerRecordHonourable(player)) return 0;
  }
  return 1;
}

int32_t LanJoinMessage::WritePayload(BinaryStream& s) const {
  return s.WriteInt32(peerId) && s.WriteInt32(group) && s.WriteInt32(matchType) && version.Write(s);
}

int32_t LanJoinMessage::ReadPayload(BinaryStream& s) {
  return s.ReadInt32(peerId) && s.ReadInt32(group) && s.ReadInt32(matchType) && version.Read(s);
}

int32_t LanMasterNotice::WritePayload(BinaryStream& s) const {
  // A master notice is a join payload followed by the peer list.
  return LanJoinMessage::WritePayload(s) && WritePeers(s, count, peers);
}

int32_t LanMasterNotice::ReadPayload(BinaryStream& s) {
  return LanJoinMessage::ReadPayload(s) && ReadPeers(s, &count, peers);
}

int32_t LanEntryNotice::WritePayload(BinaryStream& s) const {
  return WriteText(s, name) && s.WriteInt32(group);
}

int32_t LanEntryNotice::ReadPayload(BinaryStream& s) {
  return ReadText(s, name) && s.ReadInt32(group);
}

int32_t LanPeerList::WritePayload(BinaryStream& s) const {
  return options.Write(s) && WritePeers(s, count, peers);
}

int32_t LanPeerList::ReadPayload(BinaryStream& s) {
  return options.Read(s) && ReadPeers(s, &count, peers);
}

int32_t LanPlayerEntry::WritePayload(BinaryStream& s) const {
  return s.WriteInt32(side) && s.WriteInt32(stage) && s.WriteInt32(music) && player.Write(s);
}

int32_t LanPlayerEntry::ReadPayload(BinaryStream& s) {
  return s.ReadInt32(side) && s.ReadInt32(stage) && s.ReadInt32(music) && player.Read(s);
}

int32_t LanMatchDataMessage::WritePayload(BinaryStream& s) const {
  return s.WriteInt32(side) && data.Write(s);
}

int32_t LanMatchDataMessage::ReadPayload(BinaryStream& s) {
  return s.ReadInt32(side) && data.Read(s);
}

int32_t LanPeerInfoReply::WritePayload(BinaryStream& s) const {
  return s.WriteInt32(value) && s.WriteInt32(group) && s.WriteInt32(zero) &&
         s.WriteInt32(isMaster) && s.WriteInt32(matchType) && peer.Write(s);
}

int32_t LanPeerInfoReply::ReadPayload(BinaryStream& s) {
  return s.ReadInt32(value) && s.ReadInt32(group) && s.ReadInt32(zero) &&
         s.ReadInt32(isMaster) && s.ReadInt32(matchType) && peer.Read(s);
}
