/*
 * Tests the client's message layer with no service running. It covers tag values and request
 * encoding, hand-built replies fed straight to HandleReply, status-text lookups, the C-style
 * client functions with no client open, and how the reader gathers pipe pieces. The fixture's
 * client names a pipe that does not exist, so only replies passed in by the test reach it. Every
 * event it dispatches lands in g_connectEvents through RecordConnectEvent, and SetUp empties that
 * list so each test sees only its own events.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysConnect.h"
#include "net/nesys/NesysRequest.h"
#include "net/nesys/NesysWire.h"
#include "platform/system/DebugOutput.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The test reads this right after each Handle call, so the events of one reply can be counted as
// soon as that call returns.
std::vector<std::pair<int32_t, int32_t>> g_connectEvents;  // (online, event)

int32_t RecordConnectEvent(int32_t online, int32_t event, int32_t) {
  g_connectEvents.emplace_back(online, event);
  return 0;
}

// A reply written out by hand: tag characters, little-endian total, then the body.
Bytes Reply(const char* tag, const Bytes& body) {
  // The total counts the 8 header bytes as well as the body: an empty body gives total 8, written
  // 8,0,0,0 after the tag, and a 119-byte body gives 127.
  Bytes out(tag, tag + 4);
  const uint32_t total = static_cast<uint32_t>(body.size() + 8);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

class NesysMessages : public ::testing::Test {
 protected:
  void SetUp() override { g_connectEvents.clear(); }
  bool Handle(const Bytes& reply) {
    return client_.HandleReply(reply.data(), static_cast<int32_t>(reply.size()));
  }
  // No service answers at this name, so nothing reaches the client except what a test hands it.
  nesys::NesysConnect client_{&RecordConnectEvent, "\\\\.\\pipe\\no-such-service"};
};

TEST(NesysWire, TagsAreTheirCharactersAsALittleEndianWord) {
  // The characters '-','c','.','.' are the bytes 0x2D,0x63,0x2E,0x2E, and read low byte first they
  // make 0x2E2E632D.
  EXPECT_EQ(nesys::Tag("-c.."), 0x2E2E632Du);
  EXPECT_NE(nesys::FindReplyRule(nesys::Tag("-v..")), nullptr);
  EXPECT_EQ(nesys::FindReplyRule(nesys::Tag("-x..")), nullptr);
}

TEST(NesysWire, RequestsCarryBigEndianPayloadsAfterALittleEndianHeader) {
  const nesys::Request ranking = nesys::RankingRequest(4, 1234);
  // The header's second word is the total, 16 (8 header + 8 payload), written low byte first. The
  // payload values 4 and 1234 are written high byte first: 00 00 00 04 and 00 00 04 D2.
  const Bytes expected = {14, 0, 0, 0, 16, 0, 0, 0, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0xD2};
  EXPECT_EQ(Bytes(ranking.Bytes(), ranking.Bytes() + ranking.Size()), expected);

  const nesys::Request load = nesys::CardLoadRequest("1234567890123456", 0);
  // 28 = 8 header + 4 bytes for the second argument + 16 card digits, so the digits start at
  // offset 12.
  ASSERT_EQ(load.Size(), 28);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(load.Bytes() + 12), 16), "1234567890123456");

  const nesys::Request value = nesys::CardValueRequest("1234567890123456", 0x01020304);
  ASSERT_EQ(value.Size(), 44);
  // The card number sits at offset 8 in a 32-byte field, so its 16 digits end at 23 and byte 24 is
  // padding. The value follows at 40, high byte first.
  EXPECT_EQ(value.Bytes()[8 + 16], 0);  // the number's field is zero-padded to 32 bytes
  EXPECT_EQ(Bytes(value.Bytes() + 40, value.Bytes() + 44), (Bytes{1, 2, 3, 4}));

  const nesys::Request create = nesys::CardCreateRequest("1234567890123456", 0, 0, "12", 2);
  // The last two bytes are the trailing text "12" of the given length 2.
  ASSERT_EQ(create.Size(), 50);
  EXPECT_EQ(create.Bytes()[48], '1');
  EXPECT_EQ(create.Bytes()[49], '2');

  const nesys::Request transfer = nesys::CardTransferRequest("1111111111111111", "2222222222222222");
  // 72 = 8 + 32 + 32: each card number has a 32-byte field, at offsets 8 and 40.
  ASSERT_EQ(transfer.Size(), 72);
  EXPECT_EQ(transfer.Bytes()[8], '1');
  EXPECT_EQ(transfer.Bytes()[40], '2');
}

TEST_F(NesysMessages, AFailedStatusReplyStoresItsDigits) {
  // Body: status 3, then 9 and 8, each as a big-endian word, then a stray byte. The status is
  // stored as its digit text, and the two values come back from the reply getters.
  ASSERT_TRUE(Handle(Reply("-c..", {0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 8, 'x'})));
  EXPECT_EQ(std::string(client_.GetResultText().text), "3");
  EXPECT_EQ(client_.GetReplyValue1(), 9);
  EXPECT_EQ(client_.GetReplyValue2(), 8);
  EXPECT_EQ(client_.GetStatusWords().resultFlag, 0);
  ASSERT_EQ(g_connectEvents.size(), 1u);
  EXPECT_EQ(g_connectEvents[0].second, 7);
}

TEST_F(NesysMessages, TheSmallestStartReplyIs119BytesAndReportsTwoEvents) {
  Bytes body(119, 0);
  // The location id in this body is read low byte first: 0xD2 + 0x04·256 = 1234.
  body[0] = 0xD2;  // location id 1234
  body[1] = 0x04;
  std::memcpy(body.data() + 4, "SHOP", 4);
  ASSERT_TRUE(Handle(Reply("-s..", body)));
  const int32_t locationId = client_.GetLocationRecord().locationId;  // packed record
  EXPECT_EQ(locationId, 1234);
  EXPECT_EQ(std::string(client_.GetLocationRecord().name), "SHOP");
  EXPECT_EQ(client_.GetStartEntryCount(), 0);
  EXPECT_EQ(client_.IsOnline(), 1);
  ASSERT_EQ(g_connectEvents.size(), 2u);
  EXPECT_EQ(g_connectEvents[0], std::make_pair(1, 1));
  EXPECT_EQ(g_connectEvents[1], std::make_pair(1, 3));
  // 118 bytes is one short of the 119 fixed bytes, so the reply is refused.
  EXPECT_FALSE(Handle(Reply("-s..", Bytes(118, 0))));  // too short: not dispatched
}

TEST_F(NesysMessages, StartEntriesAndDownloadEntriesAreBoundedByTheBody) {
  // The body is 119 fixed bytes + L text bytes + N entries of 1032. The text length sits at 108,
  // and the entry count at 114 + L. With L = 3 the count is at 117, the first entry at 122 and its
  // path at 130.
  Bytes start(119 + 3 + 1032, 0);
  start[108] = 3;  // a text of 3 bytes
  std::memcpy(start.data() + 113, "HI!", 3);
  start[114 + 3] = 1;  // one entry
  std::memcpy(start.data() + 119 + 3 + 8, "/news.png", 9);
  ASSERT_TRUE(Handle(Reply("-s..", start)));
  ASSERT_EQ(client_.GetStartEntryCount(), 1);
  EXPECT_EQ(std::string(client_.GetStartEntries()[0].path), "/news.png");

  // In a download list the count is byte 0 and entries of 2056 bytes start at 5, each with its
  // path at offset 8. The second entry therefore starts at 2061.
  Bytes list(5 + 2 * 2056, 0);
  list[0] = 2;
  std::memcpy(list.data() + 5 + 8, "/a_1", 4);
  std::memcpy(list.data() + 2061 + 8, "/b_2", 4);
  ASSERT_TRUE(Handle(Reply("-n..", list)));
  ASSERT_EQ(client_.GetDownloadCount(), 2);
  EXPECT_EQ(std::string(client_.GetDownloadEntries()[1].path), "/b_2");
  // Nine entries would need 5 + 9·2056 bytes. The reply is still handled, but the count read back
  // does not grow past the two the body holds.
  list[0] = 9;  // more than the body holds
  ASSERT_TRUE(Handle(Reply("-n..", list)));
  EXPECT_EQ(client_.GetDownloadCount(), 2);
}

// A session reply whose fields do not fit its length is out of step with the client: it brings
// no session (online stays 0, the location of an earlier session is dropped) and reports the
// client error in place of its events. The reason goes to the debug output once.
TEST_F(NesysMessages, ADamagedSessionReplyIsNoSessionAndReportsTheClientError) {
  // A start reply with L = 2 and N = 1: 119 + 2 + 1032 bytes.
  const auto start = [](uint32_t textLength, uint32_t count, size_t size) {
    // The text length is written as two bytes, low first. The count is always placed at 114 + 2,
    // which is the spot for L = 2, and the bounds check keeps short bodies from being written past
    // their end.
    Bytes body(size, 0);
    body[108] = static_cast<uint8_t>(textLength);
    body[109] = static_cast<uint8_t>(textLength >> 8);
    if (114 + 2 < size) body[114 + 2] = static_cast<uint8_t>(count);
    return body;
  };
  struct Case {
    const char* name;
    const char* tag;
    Bytes body;
    const char* reason;
  };
  // Every full-size case is 119 + 2 + 1032 = 1153 bytes. The length 0x4002 = 16386 reaches far
  // past that, and the "cut short" case is one byte under it.
  const Case cases[] = {
      {"start reply of 118 bytes", "-s..", Bytes(118, 0), "shorter than its fixed fields"},
      {"text length past the end", "-s..", start(0x4002, 1, 119 + 2 + 1032), "text length passes"},
      {"more entries than it holds", "-s..", start(2, 200, 119 + 2 + 1032), "entry count"},
      {"fewer entries than it holds", "-s..", start(2, 0, 119 + 2 + 1032), "entry count"},
      {"entries cut short", "-s..", start(2, 1, 119 + 2 + 1031), "entry count"},
      {"session reply of 103 bytes", "-t..", Bytes(103, 0), "location record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first sets up a good session with location 7, so the test can see the damaged
    // reply drop it.
    Bytes good(119, 0);
    good[0] = 7;  // location id 7
    ASSERT_TRUE(Handle(Reply("-s..", good)));
    ASSERT_EQ(client_.IsOnline(), 1);
    g_connectEvents.clear();
    platform::DebugCapture log;
    // The damaged reply is sent twice. Each time it reports event 255, but the reason is logged
    // only once, as checked below.
    EXPECT_FALSE(Handle(Reply(c.tag, c.body)));
    EXPECT_FALSE(Handle(Reply(c.tag, c.body)));
    EXPECT_EQ(client_.IsOnline(), 0);
    const int32_t locationId = client_.GetLocationRecord().locationId;
    EXPECT_EQ(locationId, 0);
    EXPECT_EQ(g_connectEvents, (std::vector<std::pair<int32_t, int32_t>>{{0, 255}, {0, 255}}));
    int32_t said = 0;
    for (const std::string& text : log.Texts()) said += text.find(c.reason) != std::string::npos;
    EXPECT_EQ(said, 1) << "the reason, once";
  }
}

TEST_F(NesysMessages, ANetworkConfigurationWithStatus0IsDroppedButStillReported) {
  // Status 1 as a big-endian word, then a 196-byte configuration with the address text at offset
  // 36.
  Bytes body = {0, 0, 0, 1};
  body.resize(4 + 196, 0);
  std::memcpy(body.data() + 4 + 36, "10.0.0.5", 8);
  ASSERT_TRUE(Handle(Reply("cn..", body)));
  ASSERT_NE(client_.GetNetworkConfig(), nullptr);
  EXPECT_EQ(std::string(client_.GetNetworkConfig()->ipAddress.text), "10.0.0.5");
  // Status 0 clears the stored configuration, yet event 20 is still dispatched.
  ASSERT_TRUE(Handle(Reply("cn..", {0, 0, 0, 0})));
  EXPECT_EQ(client_.GetNetworkConfig(), nullptr);
  EXPECT_EQ(g_connectEvents.back().second, 20);
}

TEST_F(NesysMessages, RepliesOfWrongLengthOrUnknownTagAreNotDispatched) {
  Bytes reply = Reply("-r..", {});
  // The header claims 9 bytes but only the 8-byte header arrives, so the lengths disagree and the
  // reply is refused.
  reply[4] = 9;  // says 9 bytes, has 8
  EXPECT_FALSE(Handle(reply));
  EXPECT_FALSE(Handle(Reply("zz..", {})));
  EXPECT_TRUE(g_connectEvents.empty());
}

TEST_F(NesysMessages, GlobalAddressKeepsThePreviousTextUnlessStatusIs1) {
  ASSERT_TRUE(Handle(Reply("pi..", {0, 0, 0, 1, '1', '.', '2', '.', '3', '.', '4'})));
  EXPECT_EQ(std::string(client_.GetGlobalAddress()), "1.2.3.4");
  // Status 2 leaves the text from the status-1 reply in place, but it records 2 in the status
  // words.
  ASSERT_TRUE(Handle(Reply("pi..", {0, 0, 0, 2, '9'})));
  EXPECT_EQ(std::string(client_.GetGlobalAddress()), "1.2.3.4");
  EXPECT_EQ(client_.GetStatusWords().globalAddressStatus, 2);
}

TEST(NesysStatusTexts, CodesAndTextsOfResultTexts) {
  EXPECT_EQ(std::string(NesysStatusTextOf("1")), "正常に処理は完了しました。");
  EXPECT_EQ(std::string(NesysStatusTextOf("2")), "2");
  EXPECT_EQ(std::string(NesysStatusTextOf("Down")), "Down");
  // "Down" maps to code 5, a digit string maps to its number, and null gives -1 with text "----".
  EXPECT_EQ(NesysStatusCodeOf("Down"), 5);
  EXPECT_EQ(NesysStatusCodeOf("23"), 23);
  EXPECT_EQ(NesysStatusCodeOf(nullptr), -1);
  EXPECT_EQ(std::string(NesysStatusTextOf(nullptr)), "----");
  // The second argument is the text's length: 3 for "-12", 5 for "(-12)", which has parentheses
  // around the number.
  EXPECT_EQ(NesysErrorCodeOf("-12", 3), -12);
  EXPECT_EQ(NesysErrorCodeOf("(-12)", 5), -12);
  EXPECT_EQ(NesysErrorCodeOf(nullptr, 0), 0);
}

TEST(NesysClientFunctions, WithoutAClientRequestsFailAndGettersGiveDefaults) {
  // With no client, SendStart and Open fail with -1, while the request functions return 0 and the
  // getters return fixed default texts.
  EXPECT_EQ(NesysClientSendStart(), -1);
  EXPECT_EQ(NesysClientRequestServiceVersion(), 0);
  EXPECT_EQ(NesysClientGetServiceVersion(), nullptr);
  EXPECT_EQ(std::string(NesysClientGetGlobalAddress()), "000.000.000.000");
  EXPECT_EQ(std::string(NesysClientGetMessageText()), "---");
  EXPECT_EQ(NesysClientIsOnline(), 0);
  EXPECT_EQ(NesysClientGetStartEntryCount(), -1);
  EXPECT_EQ(std::string(NesysClientGetLibraryVersion()), "1.16 2008/05/22");
  EXPECT_EQ(NesysClientOpen(nullptr), -1);
}

}  // namespace

namespace {
// Drops every event and returns 0, for a client whose events the test does not check.
int32_t IgnoreEvent(int32_t, int32_t, int32_t) { return 0; }
}  // namespace

// The reader's gathering: an empty piece (as a zero-length read hands over) changes nothing, a
// reply split over pieces is queued once whole, and a length below the header puts the stream
// out of step.
TEST(NesysPipeGathering, EmptyPiecesSplitRepliesAndABadLength) {
  nesys::NesysConnect client(&IgnoreEvent, "\\\\.\\pipe\\no-such-service");
  // A zero-length piece, as a read of nothing delivers, is accepted and changes nothing.
  EXPECT_TRUE(client.AppendPiece(nullptr, 0));
  const uint8_t reply[12] = {'-', 'r', '.', '.', 12, 0, 0, 0, 1, 2, 3, 4};
  // Five bytes give the tag and one length byte. Nothing is queued until all 12 bytes the header
  // names have arrived.
  EXPECT_TRUE(client.AppendPiece(reply, 5));
  EXPECT_EQ(client.QueuedReplies(), 0);
  EXPECT_TRUE(client.AppendPiece(reply + 5, 0));
  EXPECT_TRUE(client.AppendPiece(reply + 5, 7));
  EXPECT_EQ(client.QueuedReplies(), 1);
  EXPECT_TRUE(client.DispatchOne());
  EXPECT_FALSE(client.DispatchOne());
  // A total of 7 is smaller than the 8-byte header, so the stream is out of step and the piece is
  // rejected.
  const uint8_t bad[8] = {'-', 'r', '.', '.', 7, 0, 0, 0};
  EXPECT_FALSE(client.AppendPiece(bad, 8));
}
