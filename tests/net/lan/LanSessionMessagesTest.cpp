/*
 * Tests the LAN session messages, mostly by round trips: a message is written into a BinaryStream
 * and its byte count checked, then the bytes are wrapped in a LanChannelMessage and read back
 * through ReadLanMessage. Other tests check field values, limits on counts and text blocks, and
 * that truncated input fails. The range checks IsMatchDataHonourable, IsPlayerRecordHonourable and
 * AreGameOptionsHonourable are probed the same way in each case: one sample that passes is spoiled
 * one field at a time. The helpers Written, ReadBack and SamplePlayer are shared by all of these
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/lan/LanSessionMessages.h"

namespace {

// Writes into a buffer of kLanMessageBufferSize bytes and expects Write to report 1. It then trims
// the vector to the stream's position, so the size it returns is exactly what the message puts on
// the wire.
std::vector<uint8_t> Written(const LanMessage& message) {
  std::vector<uint8_t> bytes(kLanMessageBufferSize);
  BinaryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()), BinaryStreamMode::kWrite);
  EXPECT_EQ(message.Write(stream), 1);
  bytes.resize(static_cast<size_t>(stream.GetPosition()));
  return bytes;
}

// Takes the bytes by value, so the LanChannelMessage points at this call's own copy, which lives
// until ReadLanMessage returns. Peer id and transport are both 0, and the result is
// ReadLanMessage's, which the tests expect to be 1 on success and 0 on failure.
int32_t ReadBack(LanMessage& message, std::vector<uint8_t> bytes) {
  return ReadLanMessage(message,
                        LanChannelMessage{0, static_cast<int32_t>(bytes.size()), bytes.data(), 0});
}

LanPlayerRecord SamplePlayer(int32_t character) {
  LanPlayerRecord r;
  r.preload = 1;
  r.SetWord(0, character);
  r.SetWord(1, 1);
  r.SetWord(2, 3);
  r.SetWord(3, 0);
  r.SetWord(4, 0);
  for (int32_t w = 5; w < 15; ++w) r.SetWord(w, -(1 << 16));
  r.SetWord(19, 1);
  r.SetWord(20, 0);
  return r;
}

// Variable parts grow by 32 bytes an entry: a peer list of two is a 44-byte head plus 2 × 32, and
// a master notice of three is a 40-byte head plus 3 × 32.
TEST(LanSessionMessages, SizesOnTheWire) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<uint8_t> bytes;
  };
  LanMasterNotice notice;
  notice.count = 3;
  LanPeerList list;
  list.count = 2;
  LanMatchDataMessage match;
  match.data.count = 2;
  const Case cases[] = {
      {"JoinRequest", 36, Written(LanJoinMessage(kJoinRequest))},
      {"JoinReply", 36, Written(LanJoinMessage(kJoinReply))},
      {"EntryNotice", 28, Written(LanEntryNotice())},
      {"PeerList of two", 44 + 64, Written(list)},
      {"MasterNotice of three", 40 + 96, Written(notice)},
      {"GroupNotice", 8, Written(LanValueMessage(kLanGroupRole, kGroupNotice))},
      {"HelloQuery", 8, Written(LanValueMessage(kLanGroupMatch, kHelloQuery))},
      {"PlayerEntry", 100, Written(LanPlayerEntry())},
      {"MatchData of two", 232, Written(match)},
      {"MatchFinished", 4, Written(LanMessage(kLanGroupMatch, kMatchFinished))},
      {"PeerInfoReply", 56, Written(LanPeerInfoReply())},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes.size(), c.size) << c.name;
}

// A JoinRequest written by hand from the catalogue: group 0, id 0, peer id of 127.0.0.3, group 2,
// match type 1, then the version block.
TEST(LanSessionMessages, ReadsAHandMadeJoinRequest) {
  // Five words, then 16 text bytes. The peer id bytes 7F 00 00 03 are compared as the uint32
  // 0x0300007F, and the fifth word, 16, is the length that the text block must carry.
  std::vector<uint8_t> bytes = {0, 0, 0, 0,  0x7F, 0, 0, 3,  2, 0, 0, 0,  1, 0, 0, 0,
                                16, 0, 0, 0, '1', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0};
  LanJoinMessage join(kJoinRequest);
  ASSERT_EQ(ReadBack(join, bytes), 1);
  EXPECT_EQ(join.GetGroup(), kLanGroupRole);
  EXPECT_EQ(join.GetId(), kJoinRequest);
  EXPECT_EQ(static_cast<uint32_t>(join.peerId), 0x0300007Fu);
  EXPECT_EQ(join.group, 2);
  EXPECT_EQ(join.matchType, 1);
  EXPECT_EQ(join.version.Matches(), 1);
  // Text begins at byte 20, so byte 22 is the third character, and the changed version no longer
  // matches.
  bytes[22] = '1';  // "1.1"
  LanJoinMessage other(kJoinRequest);
  ASSERT_EQ(ReadBack(other, bytes), 1);
  EXPECT_EQ(other.version.Matches(), 0);
}

// Matches compares only up to the first NUL, so a stray byte after the terminator of the default
// text leaves the version matching.
TEST(LanSessionMessages, TextAfterTheFirstNulDoesNotMatter) {
  LanVersion v;
  v.text[5] = 'x';
  EXPECT_EQ(v.Matches(), 1);
}

TEST(LanSessionMessages, MasterNoticeRoundTripsItsPeers) {
  LanMasterNotice notice;
  notice.peerId = 0x0200007F;
  notice.group = 4;
  notice.count = 2;
  notice.peers[0] = LanPeerInfo{0x0200007F, 0x0200007F, "alpha", 4};
  notice.peers[1] = LanPeerInfo{0x0300007F, 0x0300007F, "bravo", 1};
  LanMasterNotice back;
  ASSERT_EQ(ReadBack(back, Written(notice)), 1);
  EXPECT_EQ(back.count, 2);
  EXPECT_STREQ(back.peers[1].name, "bravo");
  EXPECT_EQ(back.peers[1].group, 1);
  EXPECT_EQ(back.peers[1].address, 0x0300007Fu);
  // An entry beyond the count reads as all zero.
  EXPECT_EQ(back.peers[2].peerId, 0);
  EXPECT_EQ(back.peers[2].address, 0u);
  EXPECT_EQ(back.peers[2].name[0], '\0');
}

TEST(LanSessionMessages, CountsAboveTheLimitsFail) {
  LanMasterNotice notice;
  std::vector<uint8_t> bytes = Written(notice);
  // The count sits in the last word of the 40-byte head; 9 makes the read fail and leaves the
  // count at 0.
  bytes[36] = 9;  // count word
  LanMasterNotice back;
  EXPECT_EQ(ReadBack(back, bytes), 0);
  EXPECT_EQ(back.count, 0);

  LanMatchDataMessage match;
  match.data.count = 2;
  bytes = Written(match);
  // Three players where the limit is two makes the whole read fail.
  bytes[8] = 3;  // the match data's player count
  LanMatchDataMessage matchBack;
  EXPECT_EQ(ReadBack(matchBack, bytes), 0);
}

TEST(LanSessionMessages, TruncatedMatchDataFails) {
  LanMatchDataMessage match;
  match.side = 1;
  match.data.count = 2;
  match.data.players[1] = SamplePlayer(5);
  std::vector<uint8_t> bytes = Written(match);
  // Cutting the last word makes the read fail. Reading the full bytes into the same object
  // afterwards succeeds, so a failed read does not keep the object from later use.
  bytes.resize(bytes.size() - 4);
  LanMatchDataMessage back;
  EXPECT_EQ(ReadBack(back, bytes), 0);
  bytes = Written(match);
  ASSERT_EQ(ReadBack(back, bytes), 1);
  EXPECT_EQ(back.side, 1);
  EXPECT_EQ(back.data.players[1].Word(0), 5);
}

TEST(LanSessionMessages, TextBlocksAreForcedToEndAndNeedLength16) {
  LanEntryNotice entry;
  // Fills the name with no terminator at all. On reading, the last byte is forced to NUL, giving
  // 15 characters.
  std::memset(entry.name, 'z', sizeof(entry.name));
  std::vector<uint8_t> bytes = Written(entry);
  LanEntryNotice back;
  ASSERT_EQ(ReadBack(back, bytes), 1);
  EXPECT_EQ(std::strlen(back.name), 15u);
  // Byte 4 is the text block's length word; any length other than 16 is refused.
  bytes[4] = 15;
  EXPECT_EQ(ReadBack(back, bytes), 0);
}

TEST(LanSessionMessages, PlayerRecordLeavesOutWord18) {
  BattlePlayerSetup player;
  player.Reset();
  player.characterId = 4;
  player.computerStrength = 7;
  player.entranceKind = 2;
  player.cardFlag = 1;
  LanPlayerRecord r;
  // FromSetup puts the character at word 0, the entrance kind 2 at raw index 18 and the card flag
  // 1 at raw index 19. Word(18) still reads 0, so the accessor's indices 19 and 20 reach those
  // two, as in the range test below.
  r.FromSetup(player, 1);
  EXPECT_EQ(r.Word(0), 4);
  EXPECT_EQ(r.Word(18), 0);
  EXPECT_EQ(r.words[18], 2);
  EXPECT_EQ(r.words[19], 1);
}

// Characters 0 and 18 sit at both ends of the character range, so the base data is honoured only
// if each end is allowed. Each case below spoils a copy, never the base.
TEST(LanSessionMessages, MatchDataIsHonouredOnlyInRange) {
  LanMatchData data;
  data.count = 2;
  data.stage = 3;
  data.music = 3;
  data.players[0] = SamplePlayer(0);
  data.players[1] = SamplePlayer(18);
  EXPECT_EQ(IsMatchDataHonourable(data), 1);
  struct Case {
    const char* name;
    void (*spoil)(LanMatchData&);
  };
  const Case cases[] = {
      {"one player", [](LanMatchData& d) { d.count = 1; }},
      {"stage 22", [](LanMatchData& d) { d.stage = 22; }},
      {"character 19", [](LanMatchData& d) { d.players[1].SetWord(0, 19); }},
      {"costume 2", [](LanMatchData& d) { d.players[0].SetWord(1, 2); }},
      {"colour 10", [](LanMatchData& d) { d.players[0].SetWord(2, 10); }},
      {"player kind 3", [](LanMatchData& d) { d.players[0].SetWord(3, 3); }},
      {"pad 2", [](LanMatchData& d) { d.players[0].SetWord(4, 2); }},
      {"negative gauge", [](LanMatchData& d) { d.players[0].SetWord(9, -5); }},
      {"battle mode 3", [](LanMatchData& d) { d.options.battleMode = 3; }},
      {"rounds 0", [](LanMatchData& d) { d.options.rounds = 0; }},
      {"game speed 3", [](LanMatchData& d) { d.options.gameSpeed = 3; }},
  };
  for (const Case& c : cases) {
    LanMatchData spoiled = data;
    c.spoil(spoiled);
    EXPECT_EQ(IsMatchDataHonourable(spoiled), 0) << c.name;
  }
}

// Every word a received player record is checked on, at each end of its range, one step inside
// and one step outside: 19 characters, 2 costumes, 10 colours, player kinds 0-2, 2 pads, the ten
// gauge words within 0..10000.0 or -1.0 (the character's own value), score, continues and win
// streak not negative, entrance kinds 0-3 and a card flag of 0 or 1.
TEST(LanSessionMessages, PlayerRecordRangeOfEveryCheckedWord) {
  // In 16.16, 1.0 is 65536 and 10000.0 is 655,360,000, which still fits in int32. The gauge mark
  // -1.0 is exactly -65536; one unit either side of it is refused.
  constexpr int32_t kOne = 1 << 16;
  constexpr int32_t kGaugeTop = 10000 * kOne;
  struct Case {
    int32_t word;
    int32_t value;
    int32_t honoured;
  };
  std::vector<Case> cases = {
      {0, 0, 1},   {0, 1, 1},   {0, 17, 1},  {0, 18, 1},  {0, -1, 0},  {0, 19, 0},
      {1, 0, 1},   {1, 1, 1},   {1, -1, 0},  {1, 2, 0},
      {2, 0, 1},   {2, 1, 1},   {2, 8, 1},   {2, 9, 1},   {2, -1, 0},  {2, 10, 0},
      {3, 0, 1},   {3, 1, 1},   {3, 2, 1},   {3, -1, 0},  {3, 3, 0},
      {4, 0, 1},   {4, 1, 1},   {4, -1, 0},  {4, 2, 0},
      {19, 0, 1},  {19, 1, 1},  {19, 2, 1},  {19, 3, 1},  {19, -1, 0}, {19, 4, 0},
      {20, 0, 1},  {20, 1, 1},  {20, -1, 0}, {20, 2, 0},
  };
  for (int32_t w = 5; w < 15; ++w) {
    cases.insert(cases.end(), {{w, 0, 1}, {w, 1, 1}, {w, kGaugeTop - 1, 1}, {w, kGaugeTop, 1},
                               {w, -1, 0}, {w, kGaugeTop + 1, 0}, {w, -kOne, 1},
                               {w, -kOne - 1, 0}, {w, -kOne + 1, 0}});
  }
  // Score, continues and win streak accept any value that is not negative, up to INT32_MAX.
  for (int32_t w = 15; w < 18; ++w) {
    cases.insert(cases.end(), {{w, 0, 1}, {w, 1, 1}, {w, INT32_MAX, 1}, {w, -1, 0}, {w, INT32_MIN, 0}});
  }
  ASSERT_EQ(IsPlayerRecordHonourable(SamplePlayer(4)), 1);
  for (const Case& c : cases) {
    LanPlayerRecord r = SamplePlayer(4);
    r.SetWord(c.word, c.value);
    EXPECT_EQ(IsPlayerRecordHonourable(r), c.honoured) << "word " << c.word << " = " << c.value;
  }
}

TEST(LanSessionMessages, FreshOptionsHoldTheDefaults) {
  const LanGameOptions o;
  // Write puts the nine option words in this order; 99 << 16 is a round time of 99.0. A 36-byte
  // buffer holds exactly nine words, so Write must fit within it.
  const int32_t expected[9] = {2, 99 << 16, 1, 1, 0, 2, 3, 3, 0};
  std::vector<uint8_t> bytes(36);
  BinaryStream s(bytes.data(), 36, BinaryStreamMode::kWrite);
  ASSERT_EQ(o.Write(s), 1);
  for (int i = 0; i < 9; ++i) {
    int32_t word = 0;
    std::memcpy(&word, bytes.data() + 4 * i, 4);
    EXPECT_EQ(word, expected[i]) << "field " << i + 1;
  }
}

}  // namespace

namespace {

// Each option at, inside and beyond the limits the operator's settings give it: DIFFICULTY
// 1/EASIEST..8/HARDEST (0-7), TIME SPEED and DAMAGE LEVEL four steps (0-3), GAME SPEED three
// (0-2), CPU ROUND and VS ROUND 1..7, WIN LIMIT none (0) up to 30, battle mode always 0, the round
// time 1..99 whole seconds (16.16) or the no-limit mark -2.0.
TEST(LanSessionMessages, GameOptionsAreHonouredOnlyWithinTheOperatorsLimits) {
  struct Case {
    const char* name;
    // A pointer to member lets one table drive every field: each case sets one field on fresh
    // options and leaves the others at their defaults.
    int32_t LanGameOptions::*field;
    int32_t value;
    int32_t honoured;
  };
  const Case cases[] = {
      {"difficulty -1", &LanGameOptions::difficulty, -1, 0},
      {"difficulty 0", &LanGameOptions::difficulty, 0, 1},
      {"difficulty 7", &LanGameOptions::difficulty, 7, 1},
      {"difficulty 8", &LanGameOptions::difficulty, 8, 0},
      {"round time 0", &LanGameOptions::roundTime, 0, 0},
      {"round time 1.0", &LanGameOptions::roundTime, 1 << 16, 1},
      {"round time 30.0", &LanGameOptions::roundTime, 30 << 16, 1},
      {"round time 99.0", &LanGameOptions::roundTime, 99 << 16, 1},
      {"round time 99.0 and a bit", &LanGameOptions::roundTime, (99 << 16) + 1, 0},
      {"no time limit", &LanGameOptions::roundTime, -(2 << 16), 1},
      {"round time -1.0", &LanGameOptions::roundTime, -(1 << 16), 0},
      {"time speed -1", &LanGameOptions::timeSpeed, -1, 0},
      {"time speed 3", &LanGameOptions::timeSpeed, 3, 1},
      {"time speed 4", &LanGameOptions::timeSpeed, 4, 0},
      {"damage level -1", &LanGameOptions::damageLevel, -1, 0},
      {"damage level 0", &LanGameOptions::damageLevel, 0, 1},
      {"damage level 3", &LanGameOptions::damageLevel, 3, 1},
      {"damage level 4", &LanGameOptions::damageLevel, 4, 0},
      {"battle mode 1", &LanGameOptions::battleMode, 1, 0},
      {"game speed -1", &LanGameOptions::gameSpeed, -1, 0},
      {"game speed 0", &LanGameOptions::gameSpeed, 0, 1},
      {"game speed 3", &LanGameOptions::gameSpeed, 3, 0},
      {"rounds 0", &LanGameOptions::rounds, 0, 0},
      {"rounds 1", &LanGameOptions::rounds, 1, 1},
      {"rounds 7", &LanGameOptions::rounds, 7, 1},
      {"rounds 8", &LanGameOptions::rounds, 8, 0},
      {"cpu rounds 0", &LanGameOptions::cpuRounds, 0, 0},
      {"cpu rounds 5", &LanGameOptions::cpuRounds, 5, 1},
      {"cpu rounds 8", &LanGameOptions::cpuRounds, 8, 0},
      {"win limit -1", &LanGameOptions::winLimit, -1, 0},
      {"win limit 0", &LanGameOptions::winLimit, 0, 1},
      {"win limit 30", &LanGameOptions::winLimit, 30, 1},
      {"win limit 31", &LanGameOptions::winLimit, 31, 0},
  };
  // Fresh options must pass first; otherwise a case that is meant to be honoured could fail
  // because of a different field.
  EXPECT_EQ(AreGameOptionsHonourable(LanGameOptions{}), 1) << "fresh options";
  for (const Case& c : cases) {
    LanGameOptions options;
    options.*c.field = c.value;
    EXPECT_EQ(AreGameOptionsHonourable(options), c.honoured) << c.name;
  }
}

}  // namespace
