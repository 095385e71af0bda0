/*
 * Runs the CardReaders singleton against a simulated JVS board with a switch and coin node and a
 * card-reader node. Each Frame waits for the link, polls JvsManager and then updates CardReaders,
 * so a request moves through the reader states over several frames until kDone. SetUp initializes
 * the manager, and TearDown stops reader 0 before shutting the manager down, since the reader and
 * the manager persist between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "arcade/card/CardReaders.h"
#include "arcade/jvs/JvsCardReaderDevice.h"
#include "arcade/jvs/JvsManager.h"
#include "arcade/jvs/JvsTestSupport.h"

namespace {

// Copies exactly 16 bytes with no terminator, so every caller passes a 16-character string.
SimJvsCardBlock Block(uint32_t header, const char* text) {
  SimJvsCardBlock block;
  block.header = header;
  std::memcpy(block.text, text, 16);
  return block;
}

class CardReadersTest : public ::testing::Test {
 protected:
  CardReadersTest() : bus_(MakeBoard()) {}
  // The card reader is the board's second node, index 1, which is why SetCard addresses node 1.
  static std::unique_ptr<SimJvsBoard> MakeBoard() {
    std::unique_ptr<SimJvsBoard> board(new SimJvsBoard());
    board->AddNode(SimJvsNode::SwitchCoinBoard());
    board->AddNode(SimJvsNode::CardReader());
    return board;
  }
  void SetUp() override { ASSERT_EQ(JvsManager::Initialize(), kOk); }
  void TearDown() override {
    readers_.Request(0, kCardStop);
    JvsManager::Shutdown();
  }
  // Polling comes before Update so CardReaders works on this frame's bus data.
  void Frame() {
    WaitLinkSettled();
    JvsManager::Poll();
    readers_.Update();
  }
  // Frames until the read is done (or a generous limit).
  void RunUntilDone() {
    // The 200-frame cap makes a stuck reader fail the following ASSERT rather than loop forever.
    for (int i = 0; i < 200 && readers_.State(0).state != CardReaderState::kDone; ++i) Frame();
  }
  // Blocks are not NUL-terminated, so the length 16 is passed explicitly.
  std::string BlockText(int k) const { return std::string(readers_.State(0).blocks[k], 16); }

  SimulatedBus bus_;
  CardReaders& readers_ = CardReaders::Instance();
};

// The kCardReadAndHold request also sets the device's hold-card output bit, checked at the end.
TEST_F(CardReadersTest, TwoKeyCardGivesBothBlocksAndItsKind) {
  bus_.Board().SetCard(1, true, {Block(0x11223344u, "2021000000000042"),
                                 Block(0x55667788u, "ABCDEFGHIJKLMNOP")});
  EXPECT_EQ(readers_.GetCardReaderCount(), 1);
  ASSERT_EQ(readers_.Request(0, kCardReadAndHold), 0);
  Frame();
  EXPECT_EQ(readers_.GetCardKind(0), kCardNone);  // still reading
  RunUntilDone();
  ASSERT_EQ(readers_.State(0).state, CardReaderState::kDone);
  EXPECT_EQ(readers_.State(0).keyCount, 2);
  EXPECT_EQ(BlockText(0), "2021000000000042");
  EXPECT_EQ(BlockText(1), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(readers_.GetCardKind(0), kCardGame);
  EXPECT_NE(JvsManager::GetCardReader(0)->GetOutputWanted() & JvsCardReaderDevice::kHoldCard, 0);
}

TEST_F(CardReadersTest, OneKeyCardIsDoneAfterOneBlock) {
  bus_.Board().SetCard(1, true, {Block(0x01020304u, "9900000000000001")});
  ASSERT_EQ(readers_.Request(0, kCardRead), 0);
  RunUntilDone();
  ASSERT_EQ(readers_.State(0).state, CardReaderState::kDone);
  EXPECT_EQ(BlockText(0), "9900000000000001");
  // After a one-key card, the unused second block reads as sixteen ASCII zeros.
  EXPECT_EQ(BlockText(1), "0000000000000000");
  EXPECT_EQ(readers_.GetCardKind(0), kCardTest);
}

// Block 1 from the two-key card must be cleared before the one-key read, not left behind.
TEST_F(CardReadersTest, AOneKeyCardReadRightAfterATwoKeyCardShowsNoOldBlock) {
  bus_.Board().SetCard(1, true, {Block(0x11223344u, "2021000000000042"),
                                 Block(0x55667788u, "ABCDEFGHIJKLMNOP")});
  ASSERT_EQ(readers_.Request(0, kCardRead), 0);
  RunUntilDone();
  ASSERT_EQ(BlockText(1), "ABCDEFGHIJKLMNOP");
  readers_.Request(0, kCardStop);
  bus_.Board().SetCard(1, true, {Block(0x01020304u, "9900000000000001")});
  ASSERT_EQ(readers_.Request(0, kCardRead), 0);
  RunUntilDone();
  ASSERT_EQ(readers_.State(0).state, CardReaderState::kDone);
  EXPECT_EQ(BlockText(0), "9900000000000001");
  EXPECT_EQ(BlockText(1), "0000000000000000");
}

TEST_F(CardReadersTest, PulledCardReturnsToTheStartAndClearsTheResult) {
  bus_.Board().SetCard(1, true, {Block(0x01020304u, "2021000000000042")});
  ASSERT_EQ(readers_.Request(0, kCardRead), 0);
  RunUntilDone();
  ASSERT_EQ(readers_.GetCardKind(0), kCardGame);
  bus_.Board().SetCard(1, false, {});
  // Six frames let the reader notice the empty slot and go back to kStart.
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(readers_.State(0).state, CardReaderState::kStart);
  EXPECT_EQ(BlockText(0), "0000000000000000");
  // The keys reset to 0xFF, the same unread mark that makes Kind report kCardNone.
  EXPECT_EQ(readers_.State(0).keys[0], 0xFF);
  EXPECT_EQ(readers_.GetCardKind(0), kCardNone);
}

// Only one reader exists, so indexes 1 and 2 fail, and request code 4 is outside the accepted
// commands.
TEST_F(CardReadersTest, MissingReaderAndBadRequests) {
  EXPECT_EQ(readers_.Request(1, kCardRead), -1);
  EXPECT_EQ(readers_.Request(2, kCardRead), -1);
  EXPECT_EQ(readers_.Request(0, 4), -1);
  EXPECT_EQ(readers_.GetCardKind(1), kCardNone);
}

TEST(CardKindTest, KindFromTheIdentifier) {
  struct Case {
    const char* id;
    CardKind kind;
  };
  const Case cases[] = {
      {"2000000000000000", kCardDevelop}, {"2010000000000000", kCardBeta},
      {"2020000000000000", kCardGame},    {"2030000000000000", kCardNone},
      {"9900000000000000", kCardTest},    {"1200000000000000", kCardOther},
  };
  // Zeroing the keys marks the card as read, so Kind depends only on the leading digits of block
  // 0.
  for (const Case& c : cases) {
    CardReaderState state;
    state.state = CardReaderState::kDone;
    std::memset(state.keys, 0, sizeof(state.keys));
    std::memcpy(state.blocks[0], c.id, 16);
    EXPECT_EQ(state.Kind(), c.kind) << c.id;
  }
  // Keys are left at their default here; the same game identifier then yields kCardNone.
  CardReaderState unread;
  unread.state = CardReaderState::kDone;
  std::memcpy(unread.blocks[0], "2020000000000000", 16);
  EXPECT_EQ(unread.Kind(), kCardNone);  // key 0 still 0xFFFFFFFF
}

}  // namespace
