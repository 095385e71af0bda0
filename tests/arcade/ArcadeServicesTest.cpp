/*
 * Checks that ArcadeServices' configuration reaches the credit manager and the session, and how a
 * coin becomes start requests, bookkeeping counters and a debug message. Each test gets fresh
 * bookkeeping, fake coin boards installed in the credit manager, cleared cabinet input and zeroed
 * start requests. TearDown unhooks the boards and restores the default config record and the saved
 * session config.
 */
#include <gtest/gtest.h>

#include "arcade/ArcadeServices.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "platform/system/DebugOutput.h"
#include "scene/SessionConfig.h"
#include "support/BackupFolder.h"

namespace {

// Two coin boards that each show one coin until asked to take it.
class CoinOnEachBoard : public CoinSlotSource {
 public:
  class Board : public CoinSlot {
   public:
    // The board shows its count until the credit manager asks for a decrement, which subtracts it,
    // so each coin is taken only once.
    uint16_t GetCoinWord() override { return coins; }
    int16_t GetCoinDecrementRequest() override { return 0; }
    int32_t RequestCoinDecrement(int16_t count) override {
      coins = static_cast<uint16_t>(coins - count);
      return 1;
    }
    uint16_t coins = 0;
  } boards[2];
  // Player 1 gets board 1; every other number falls back to board 0.
  CoinSlot* GetSlot(int32_t player) override { return &boards[player == 1 ? 1 : 0]; }
};

class ArcadeServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentSessionConfig();
    Bookkeeping::Instance().ResetState();
    CreditManager::Instance().SetCoinSlots(&slots_);
    CabinetInput::Instance().Clear();
    // requests_ points into ArcadeServices' start-request counters, which outlive each test, so
    // they are zeroed in both SetUp and TearDown.
    requests_[0] = requests_[1] = 0;
  }
  void TearDown() override {
    CreditManager::Instance().SetCoinSlots(nullptr);
    ArcadeServices::Config().CopyFrom(ConfigRecord());
    SetSessionConfig(saved_);
    requests_[0] = requests_[1] = 0;
  }
  void Coin(int player) {
    slots_.boards[player].coins = 1;
    // One coin shows on the board while the credit manager runs three updates.
    for (int frame = 0; frame < 3; ++frame) CreditManager::Instance().Update();
  }

  BackupFolder folder_;
  CoinOnEachBoard slots_;
  SessionConfig saved_;
  int32_t* requests_ = ArcadeServices::StartRequests();
};

TEST_F(ArcadeServicesTest, SettingsReachTheSessionAndTheCreditManager) {
  ArcadeServices::Config().coinsPerCredit = 3;
  ArcadeServices::Config().difficulty = 6;
  ArcadeServices::ApplyConfig();
  EXPECT_EQ(CreditManager::Instance().GetSettings().coinsPerCredit, 3);
  EXPECT_EQ(CurrentSessionConfig().difficulty, 6);
}

TEST_F(ArcadeServicesTest, SharedChuteCoinAsksBothSidesAndIsBookedAndReported) {
  platform::DebugCapture capture;
  ArcadeServices::ApplyConfig();
  // With the default configuration a coin in the 2P chute raises a start request on both sides,
  // counts once as a 2P coin and once as a credit, and is logged.
  Coin(1);
  EXPECT_EQ(requests_[0], 1);
  EXPECT_EQ(requests_[1], 1);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoins2P], 1u);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kCoinCredits], 1u);
  EXPECT_TRUE(capture.Contains("credit 2P coin: credits 1"));
}

TEST_F(ArcadeServicesTest, OwnChutesAskOnlyTheirSide) {
  // Chute mode 1 gives each side its own chute, so a 1P coin asks only side 0.
  ArcadeServices::Config().chuteMode = 1;
  ArcadeServices::ApplyConfig();
  Coin(0);
  EXPECT_EQ(requests_[0], 1);
  EXPECT_EQ(requests_[1], 0);
}

}  // namespace
