/*
 * Exercises the CreditManager singleton against fake coin boards and a listener that records every
 * callback. Each Frame polls both boards, feeds CabinetInput an empty input word and runs Update.
 * InsertCoins runs four frames so that the manager can read the count, request a decrement, and
 * see the board complete it. Apply sets both players' price state to kPriceStart because no coins
 * are taken without a price state. SetUp and TearDown attach and detach the boards and clear the
 * input, because both singletons outlive each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"

namespace {

// A coin board: coins dropped raise its count; a decrement request is taken on the next poll
// and the count goes down on the one after, as the bus does it.
class FakeBoard : public CoinSlot {
 public:
  // The coin count and the condition bits share one word, so a set condition such as 0x4000 shows
  // in the value the manager reads.
  uint16_t GetCoinWord() override { return static_cast<uint16_t>(count_ | condition_); }
  int16_t GetCoinDecrementRequest() override { return request_; }
  // Refuses a new request while one is pending or in flight or while a condition is set, which is
  // how the faulty-board test makes spending fail.
  int32_t RequestCoinDecrement(int16_t count) override {
    if (request_ != 0 || condition_ != 0) return 0;
    request_ = count;
    return 1;
  }
  void Drop(int coins) { count_ = static_cast<uint16_t>(count_ + coins); }
  // A two-poll handshake: a request of 2 becomes -2 with inFlight_ 2 on the first poll, and the
  // next poll subtracts 2 from the count and clears the request.
  void Poll() {
    if (request_ > 0) {
      inFlight_ = request_;
      request_ = static_cast<int16_t>(-request_);
    } else if (request_ < 0) {
      count_ = static_cast<uint16_t>(count_ - inFlight_);
      request_ = 0;
    }
  }
  uint16_t count_ = 0;
  uint16_t condition_ = 0;

 private:
  int16_t request_ = 0;
  int16_t inFlight_ = 0;
};

class FakeBoards : public CoinSlotSource {
 public:
  // Returns null for a player outside 0 and 1 or for an absent board, so the manager sees no slot.
  CoinSlot* GetSlot(int32_t player) override {
    if (player < 0 || player > 1 || !present[player]) return nullptr;
    return &boards[player];
  }
  FakeBoard boards[2];
  bool present[2] = {true, true};
};

struct Event {
  int32_t player, coins, credits, service;
  bool operator==(const Event& o) const {
    return player == o.player && coins == o.coins && credits == o.credits && service == o.service;
  }
};

class RecordingListener : public CoinEventListener {
 public:
  void OnCreditSpent(int32_t player) override { spent.push_back(player); }
  void OnCoinEvent(int32_t player, int32_t coins, int32_t credits, int32_t service) override {
    events.push_back({player, coins, credits, service});
  }
  void PlayCoinSound(int32_t level) override { sounds.push_back(level); }
  std::vector<int32_t> spent;
  std::vector<Event> events;
  std::vector<int32_t> sounds;
};

class CreditManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CabinetInput::Instance().Clear();
    credits_.SetCoinSlots(&boards_);
  }
  void TearDown() override {
    credits_.SetCoinSlots(nullptr);
    CabinetInput::Instance().Clear();
  }
  // Chute mode defaults to 0, where both players share the block that holds credits.
  void Apply(int16_t coins, int16_t creditsPerUnit, int16_t continuePrice, int16_t chute = 0) {
    CoinSettings settings;
    settings.chuteMode = chute;
    settings.coinsPerCredit = coins;
    settings.creditsPerCoinUnit = creditsPerUnit;
    settings.continuePrice = continuePrice;
    credits_.ApplySettings(settings, &listener_);
    credits_.SetPriceState(0, kPriceStart);
    credits_.SetPriceState(1, kPriceStart);
  }
  // Drops coins on a board and runs frames until the board has handed them over.
  void InsertCoins(int player, int coins) {
    boards_.boards[player].Drop(coins);
    for (int frame = 0; frame < 4; ++frame) Frame();
  }
  void Frame() {
    boards_.boards[0].Poll();
    boards_.boards[1].Poll();
    CabinetInput::Instance().Feed(0, 0);
    credits_.Update();
  }
  CreditStatus Status(int player) {
    CreditStatus status;
    credits_.GetCreditStatus(player, &status);
    return status;
  }

  CreditManager& credits_ = CreditManager::Instance();
  FakeBoards boards_;
  RecordingListener listener_;
};

// With one coin per credit the continue price is always 1. With one credit per unit it is capped
// at coinsPerCredit, so (3, 1, 5) gives 3. The other rows check the case where a coin unit buys
// several credits.
TEST_F(CreditManagerTest, EffectiveContinuePrice) {
  struct Case {
    int16_t coins, perUnit, price, expected;
  };
  const Case cases[] = {
      {1, 1, 5, 1},  // COIN 1: always 1
      {2, 1, 1, 1},  // kept
      {3, 1, 5, 3},  // a continue never costs more than a start
      {3, 1, 2, 2},
      {2, 3, 1, 2},  // credit units: the price of a start
      {4, 0, 2, 2},
  };
  for (const Case& c : cases) {
    Apply(c.coins, c.perUnit, c.price);
    EXPECT_EQ(credits_.GetSettings().continuePrice, c.expected)
        << c.coins << " " << c.perUnit << " " << c.price;
  }
}

// Sound level 1 marks a coin that has not yet made a credit; level 2 marks the coin that completes
// one.
TEST_F(CreditManagerTest, TwoCoinsOneCreditStartAndContinue) {
  Apply(2, 1, 1);
  InsertCoins(0, 1);
  CreditStatus status = Status(0);
  EXPECT_EQ(status.credits, 0);
  EXPECT_EQ(status.coins, 1);
  EXPECT_EQ(status.coinsNeeded, 2);
  EXPECT_EQ(credits_.HasCredit(0), 0);
  EXPECT_EQ(listener_.events, (std::vector<Event>{{0, 1, 0, 0}}));
  EXPECT_EQ(listener_.sounds, std::vector<int32_t>{1});
  InsertCoins(0, 1);
  EXPECT_EQ(Status(0).credits, 1);
  EXPECT_EQ(listener_.events.back(), (Event{0, 1, 1, 0}));
  EXPECT_EQ(listener_.sounds.back(), 2);
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  EXPECT_EQ(credits_.GetBlock(0).coins, 0);
  EXPECT_EQ(listener_.spent, std::vector<int32_t>{0});
  // During a continue offer one coin buys the continue.
  credits_.SetPriceState(0, kPriceContinue);
  InsertCoins(0, 1);
  EXPECT_EQ(Status(0).credits, 1);
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  EXPECT_EQ(credits_.GetBlock(0).coins, 0);
  EXPECT_EQ(credits_.SpendCredit(0), 0);
}

// Two coins turn into three credits in one step, the board is decremented back to 0, and one event
// reports all of it. The continue price is clamped to the start price of 2.
TEST_F(CreditManagerTest, TwoCoinsThreeCreditsTurnAtOnce) {
  Apply(2, 3, 1);
  EXPECT_EQ(credits_.GetSettings().continuePrice, 2);
  InsertCoins(1, 2);
  EXPECT_EQ(credits_.GetBlock(1).credits, 3);
  EXPECT_EQ(credits_.GetBlock(1).coins, 0);
  EXPECT_EQ(boards_.boards[1].count_, 0);
  EXPECT_EQ(listener_.events, (std::vector<Event>{{1, 2, 3, 0}}));
  // Chute mode 0: player 0 pays from the block that holds the credits.
  EXPECT_EQ(credits_.SelectPlayerBlock(0), 1);
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  EXPECT_EQ(credits_.GetBlock(1).credits, 2);
}

TEST_F(CreditManagerTest, ServiceCreditSoundsAndIsSpentFirst) {
  Apply(1, 1, 1);
  InsertCoins(0, 1);
  // Service credits count on a new press only; feeding the same bit again without a release adds
  // nothing.
  CabinetInput::Instance().Feed(kCabinetService, 0);
  credits_.Update();
  EXPECT_EQ(credits_.GetBlock(0).serviceCredits, 1);
  EXPECT_EQ(listener_.events.back(), (Event{0, 0, 0, 1}));
  EXPECT_EQ(listener_.sounds.back(), 2);
  CabinetInput::Instance().Feed(kCabinetService, 0);  // held, not a new press
  credits_.Update();
  EXPECT_EQ(credits_.GetBlock(0).serviceCredits, 1);
  // One coin credit plus one service credit make 2, and spending takes the service credit first,
  // leaving the coin.
  EXPECT_EQ(Status(0).credits, 2);
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  EXPECT_EQ(credits_.GetBlock(0).serviceCredits, 0);
  EXPECT_EQ(credits_.GetBlock(0).coins, 1);
}

// In chute mode 1 each player has its own block, so player 1's coin gives player 0 nothing.
TEST_F(CreditManagerTest, OwnBlocksPerPlayerWithChuteModeOne) {
  Apply(1, 1, 1, 1);
  InsertCoins(1, 1);
  EXPECT_EQ(credits_.HasCredit(0), 0);
  EXPECT_EQ(credits_.HasCredit(1), 1);
  EXPECT_EQ(credits_.SpendCredit(0), 0);
}

// kPriceNone leaves both coins on the board, ignores the service press and raises no event.
TEST_F(CreditManagerTest, NoPriceStateTakesNoCoinsAndCountsNoService) {
  Apply(1, 1, 1);
  credits_.SetPriceState(0, kPriceNone);
  boards_.boards[0].Drop(2);
  CabinetInput::Instance().Feed(kCabinetService, 0);
  credits_.Update();
  for (int frame = 0; frame < 4; ++frame) Frame();
  EXPECT_EQ(boards_.boards[0].count_, 2);
  EXPECT_EQ(credits_.GetBlock(0).serviceCredits, 0);
  EXPECT_TRUE(listener_.events.empty());
  CreditStatus status = Status(0);
  EXPECT_EQ(status.credits, 0);
  EXPECT_EQ(status.coinsNeeded, 1);
}

// A block holds at most 255 coins, so 45 of the 300 are carried over while the event still reports
// all 300. Spending one credit frees room, and the next frame moves one carried coin in: 255
// coins, 44 carried.
TEST_F(CreditManagerTest, CoinsBeyond255AreCarriedAndCountedWhole) {
  Apply(1, 1, 1);
  InsertCoins(0, 300);
  EXPECT_EQ(credits_.GetBlock(0).coins, 255);
  EXPECT_EQ(credits_.GetBlock(0).credits, 255);
  EXPECT_EQ(credits_.GetBlock(0).carriedCoins, 45);
  EXPECT_EQ(listener_.events, (std::vector<Event>{{0, 300, 255, 0}}));
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  Frame();
  EXPECT_EQ(credits_.GetBlock(0).coins, 255);
  EXPECT_EQ(credits_.GetBlock(0).carriedCoins, 44);
}

// At 2 credits a coin, 127 coins make 254 credits; a 128th would pass 255, so 73 coins wait. After
// two credits are spent, the next frame converts one more coin: 254 credits, 72 coins.
TEST_F(CreditManagerTest, CreditUnitsStopAt255WithoutLosingCoins) {
  Apply(1, 2, 1);
  InsertCoins(0, 200);
  EXPECT_EQ(credits_.GetBlock(0).credits, 254);
  EXPECT_EQ(credits_.GetBlock(0).coins, 73);  // 127 groups fit; the other coins wait
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  ASSERT_EQ(credits_.SpendCredit(0), 1);
  Frame();
  EXPECT_EQ(credits_.GetBlock(0).credits, 254);
  EXPECT_EQ(credits_.GetBlock(0).coins, 72);
}

// Free play makes every player 0 or 1 creditable without coins, rejects player 2, and a spend
// fires no OnCreditSpent.
TEST_F(CreditManagerTest, FreePlayAndFaultyBoards) {
  CoinSettings settings;
  settings.freePlay = 1;
  credits_.ApplySettings(settings, &listener_);
  EXPECT_EQ(credits_.HasCredit(0), 1);
  EXPECT_EQ(credits_.SpendCredit(1), 1);
  EXPECT_EQ(credits_.HasCredit(2), 0);
  EXPECT_EQ(credits_.Update(), 0);
  EXPECT_TRUE(listener_.spent.empty());

  Apply(1, 1, 1);
  InsertCoins(0, 1);
  // A set condition makes the board refuse decrements, so both the spend and the reset fail.
  boards_.boards[0].condition_ = 0x4000;  // coin jam
  EXPECT_EQ(credits_.SpendCredit(0), 0);
  EXPECT_EQ(credits_.ResetPlayer(0), 0);
  boards_.boards[0].condition_ = 0;
  // An absent board gives a null slot, and the spend fails.
  boards_.present[0] = false;
  EXPECT_EQ(credits_.SpendCredit(0), 0);
}

// Coins already on the board at Reset are consumed without giving a credit or an event.
TEST_F(CreditManagerTest, ResetConsumesCoinsShownWithoutCredit) {
  Apply(1, 1, 1);
  boards_.boards[0].Drop(3);
  credits_.Reset();
  credits_.SetPriceState(0, kPriceStart);
  for (int frame = 0; frame < 4; ++frame) Frame();
  EXPECT_EQ(boards_.boards[0].count_, 0);
  EXPECT_EQ(credits_.GetBlock(0).coins, 0);
  EXPECT_TRUE(listener_.events.empty());
}

}  // namespace
