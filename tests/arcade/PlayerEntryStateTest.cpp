// The cabinet sides' lives through the player entry state, the bridge and the event handler:
// shared sides, the continue countdown, name entry, game over and their holds.
#include <gtest/gtest.h>

#include <string>

#include "arcade/ArcadeSystem.h"
#include "arcade/PlayerEntryState.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/BookkeepingPeriod.h"
#include "arcade/credit/CoinSlot.h"
#include "arcade/credit/CreditManager.h"
#include "arcade/input/CabinetInput.h"
#include "arcade/input/NameEntry.h"
#include "scene/GameContext.h"
#include "scene/LocalRankingTable.h"
#include "scene/RankingEntries.h"
#include "support/BackupFolder.h"

namespace {

// A handler whose players press what the test says.
class PressingHandler : public ArcadeEventHandler {
 public:
  uint32_t PressedButtons(int32_t side) const override { return pressed[side == 1 ? 1 : 0]; }
  uint32_t pressed[2] = {0, 0};
};

// Coin boards that hold a fixed number of coins (one per credit by default).
class CoinBoards : public CoinSlotSource {
 public:
  class Board : public CoinSlot {
   public:
    uint16_t GetCoinWord() override { return coins; }
    int16_t GetCoinDecrementRequest() override { return 0; }
    int32_t RequestCoinDecrement(int16_t count) override {
      coins = static_cast<uint16_t>(coins - count);
      return 1;
    }
    uint16_t coins = 0;
  } boards[2];
  CoinSlot* GetSlot(int32_t player) override { return &boards[player == 1 ? 1 : 0]; }
};

class EntryStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.Initialize();
    ASSERT_EQ(context_.CreateSession(), 1);
    context_.lanPlay = 0;
    Bookkeeping::Instance().ResetState();
    CreditManager::Instance().SetCoinSlots(&coins_);
    CreditManager::Instance().ApplySettings(CoinSettings{}, system_.GetListener());
    CabinetInput::Instance().Clear();
    bridge_ = new ArcadeBridge(&handler_);
    entry_.SetSceneKind(kSceneKindNone);
    entry_.Install(bridge_, 0);
    entry_.MoveToSceneKind(kSceneKindAttract);
    entry_.MoveToSceneKind(kSceneKindGame);
  }
  void TearDown() override {
    entry_.Release();
    entry_.SetSceneKind(kSceneKindNone);
    system_.ChangeMode(kArcadeBoot);
    // A name entry keeps its state until the next one starts: the next test starts from none.
    for (int32_t player = 0; player < 2; ++player) system_.GetNameEntry(player) = NameEntry();
    CreditManager::Instance().SetCoinSlots(nullptr);
    CreditManager::Instance().ApplySettings(CoinSettings{}, nullptr);
    context_.ReleaseSession();
    context_.Initialize();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) entry_.Update();
  }
  void GiveCredit(int player) {
    coins_.boards[player].coins = 1;
    for (int i = 0; i < 3; ++i) CreditManager::Instance().Update();
    system_.CoinFlags()[0] = system_.CoinFlags()[1] = 0;
  }
  static void SetName(char16_t* target, const char16_t* name) {
    for (int i = 0; i < kPlayerNameUnits; ++i) target[i] = 0;
    for (int i = 0; name[i] != 0; ++i) target[i] = name[i];
  }

  BackupFolder folder_;
  CoinBoards coins_;
  PressingHandler handler_;
  ArcadeBridge* bridge_ = nullptr;
  GameContext& context_ = GameContext::Instance();
  ArcadeSystem& system_ = ArcadeSystem::Instance();
  PlayerEntryState& entry_ = PlayerEntryState::Instance();
};

TEST_F(EntryStateTest, SharedSidesUseRecordZero) {
  entry_.Install(new ArcadeBridge(&handler_), 1);
  bridge_ = nullptr;
  entry_.SetSceneKind(kSceneKindNone);
  entry_.MoveToSceneKind(kSceneKindAttract);
  entry_.StartPlay(1);
  EXPECT_EQ(entry_.Side(0)->state, kEntryPlaying);
  EXPECT_EQ(entry_.Side(1), entry_.Side(0));
  EXPECT_EQ(entry_.CanEnter(1), 0);
  entry_.OfferContinue(1);
  EXPECT_EQ(entry_.CanEnter(1), 1);
  EXPECT_EQ(entry_.SetState(2, kEntryIdle), 0);  // sides above 1 are refused
}

TEST_F(EntryStateTest, ContinueCountdownRestartsOnACoinAndAButtonShortensIt) {
  entry_.StartPlay(0);
  entry_.OfferContinue(0);
  EXPECT_EQ(handler_.GetCountdown(0), 599);
  EXPECT_EQ(CreditManager::Instance().GetBlock(0).priceState, kPriceContinue);
  Frames(1);
  EXPECT_EQ(handler_.GetCountdown(0), 598);
  EXPECT_EQ(system_.GetContinueNumber(0), 9);
  Frames(100);
  EXPECT_EQ(handler_.GetCountdown(0), 498);

  system_.CoinFlags()[0] = 1;  // a coin restarts the countdown
  Frames(1);
  EXPECT_EQ(handler_.GetCountdown(0), 598);
  EXPECT_EQ(system_.CoinFlags()[0], 0);

  // At 5 seconds and 30 frames an attack button drops it to exactly 5 seconds.
  while (handler_.GetCountdown(0) > 330) Frames(1);
  handler_.pressed[0] = 0x10;
  Frames(1);
  EXPECT_EQ(handler_.GetCountdown(0), 300);
  EXPECT_EQ(entry_.Side(0)->continueFrames, 300);
  EXPECT_EQ(system_.GetContinueNumber(0), 5);

  // START without credit only counts down.
  handler_.pressed[0] = 0x400;
  Frames(1);
  EXPECT_EQ(handler_.GetCountdown(0), 299);
  EXPECT_EQ(entry_.Side(0)->subState, kContinueCounting);
}

TEST_F(EntryStateTest, StartWithCreditPaysTheContinue) {
  entry_.StartPlay(0);
  entry_.OfferContinue(0);
  GiveCredit(0);
  handler_.pressed[0] = 0x400;
  Frames(1);
  EXPECT_EQ(entry_.Side(0)->subState, kContinuePaid);
  EXPECT_EQ(CreditManager::Instance().HasCredit(0), 0);
  Frames(5);  // waits for the game flow
  EXPECT_EQ(entry_.Side(0)->state, kEntryContinueOffer);
  entry_.ContinuePlay(0);
  EXPECT_EQ(entry_.Side(0)->state, kEntryPlaying);
  EXPECT_EQ(CreditManager::Instance().GetBlock(0).priceState, kPriceStart);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kContinues], 1u);
}

TEST_F(EntryStateTest, TimeOverLeadsThroughNameEntryToGameOverAndTheRanking) {
  PlayerSetup& player = context_.players[0];
  player.character = 3;
  SetName(player.playerName, u"ACE");
  player.score = 41000;  // place 5 of the default score table
  entry_.StartPlay(0);
  entry_.OfferContinue(0);
  Frames(599);
  EXPECT_EQ(entry_.Side(0)->state, kEntryNameEntry);
  NameEntry& name = system_.GetNameEntry(0);
  EXPECT_NE(name.GetState(), kNameEntryIdle);
  EXPECT_EQ(std::string(name.GetRankText()), "6TH ");

  // The player turns the wheel from "A" to the end symbol and confirms.
  name.Update(0);
  name.Turn(-1);
  name.Update(kCabinetButton1);
  ASSERT_EQ(name.GetState(), kNameEntryConfirmed);
  Frames(119);
  EXPECT_EQ(entry_.Side(0)->state, kEntryNameEntry);  // the name stays for 120 frames
  Frames(1);
  EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);
  EXPECT_EQ(context_.scorePlace, 5);  // entered at the game over
  EXPECT_EQ(entry_.Side(1)->open, 0);  // nobody plays: the other side closes
  Frames(500);
  EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);  // no other player: the game over stays
}

// The name of a ranking table's first entry.
std::u16string FirstName(const LocalRankingTable& table) {
  const RankingEntry* entry = table.GetEntry(0);
  if (const auto* score = dynamic_cast<const ScoreEntry*>(entry)) return score->name;
  if (const auto* time = dynamic_cast<const TimeEntry*>(entry)) return time->name;
  return u"(none)";
}

// A result that takes the first place (place 0) of a ranking, without a card, goes to the name
// entry like any other place: the credit line reads "1ST" and the entered name heads the table.
TEST_F(EntryStateTest, AFirstPlaceGoesToNameEntryAsTheFirst) {
  struct Case {
    const char* what;
    int32_t score;
    Fixed remainingTime;  // a trial's time left (the time table); 0 for the score table
  };
  const Case cases[] = {
      {"the best score", 60000, 0},  // above the default table's 50000
      {"the best trial time", 100, (175 << 16) + (46 << 16) / 100},  // 175.46 s, above 0.20 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    entry_.MoveToSceneKind(kSceneKindAttract);
    entry_.MoveToSceneKind(kSceneKindGame);
    PlayerSetup& player = context_.players[0];
    SetName(player.playerName, u"");
    player.score = c.score;
    context_.matchResult.mode2RemainingTime = c.remainingTime;
    entry_.StartPlay(0);
    entry_.OfferContinue(0);
    entry_.EndContinue(0);
    ASSERT_EQ(entry_.Side(0)->state, kEntryNameEntry);
    NameEntry& name = system_.GetNameEntry(0);
    EXPECT_EQ(std::string(name.GetRankText()), "1ST ");
    name.Update(0);  // the arcade system's frames: the entry starts, then shows the wheel's
    name.Update(0);  // "A" at the cursor
    Frames(1);       // the side's display state follows its entry state
    system_.UpdateCreditLines();
    EXPECT_EQ(std::string(system_.GetCreditLine(0).promptText), "1ST A__ ");

    // ACE, then the end symbol; the name stays 120 frames before the game over enters it.
    for (int letter : {0, 2, 4}) {
      while (name.GetWheel() != 2 + letter) name.Turn(1);
      name.Select();
    }
    name.Update(kCabinetButton1);
    ASSERT_EQ(name.GetState(), kNameEntryConfirmed);
    Frames(120);
    EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);
    const bool trial = c.remainingTime != 0;
    EXPECT_EQ(trial ? context_.timePlace : context_.scorePlace, 0);
    EXPECT_EQ(FirstName(trial ? static_cast<const LocalRankingTable&>(context_.timeTable) : context_.scoreTable),
              u"\xFF21\xFF23\xFF25");  // the full-width "ACE"
  }
}

TEST_F(EntryStateTest, ACardHolderGoesStraightToGameOver) {
  std::string digits = "1234567890123456";
  for (int i = 0; i < 16; ++i) context_.players[0].cardId[i] = digits[i];
  context_.players[0].score = 99999;
  entry_.StartPlay(0);
  entry_.OfferContinue(0);
  entry_.EndContinue(0);
  EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);
  EXPECT_EQ(system_.GetNameEntry(0).GetState(), kNameEntryIdle);
}

TEST_F(EntryStateTest, NoRankingPlaceGoesStraightToGameOverAndTheOtherSidePlaysOn) {
  context_.players[0].score = 10;
  entry_.StartPlay(0);
  entry_.StartPlay(1);
  entry_.OfferContinue(0);
  entry_.EndContinue(0);
  EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);
  EXPECT_EQ(bridge_->GetGameOverHold(0), 240);
  Frames(239);
  EXPECT_EQ(entry_.Side(0)->state, kEntryGameOver);
  Frames(1);  // GAME OVER shown for 240 frames while 2P plays on
  EXPECT_EQ(entry_.Side(0)->state, kEntryIdle);
  EXPECT_EQ(entry_.Side(1)->state, kEntryPlaying);
}

TEST_F(EntryStateTest, AnAttractSceneEndsANameEntryAndAGameOver) {
  PlayerSetup& player = context_.players[0];
  SetName(player.playerName, u"OLD");
  player.score = 41000;
  entry_.StartPlay(0);
  entry_.OfferContinue(0);
  entry_.EndContinue(0);
  NameEntry& name = system_.GetNameEntry(0);
  name.Select();  // "A" is taken as the first letter
  entry_.StartPlay(1);
  entry_.OfferContinue(1);
  const std::string digits = "1234567890123456";
  for (int i = 0; i < 16; ++i) context_.players[1].cardId[i] = digits[i];
  entry_.EndContinue(1);
  ASSERT_EQ(entry_.Side(1)->state, kEntryGameOver);
  const uint32_t plays = Bookkeeping::Instance().Record().totals.counters[kPlaysStarted];

  entry_.MoveToSceneKind(kSceneKindAttract);
  EXPECT_EQ(std::u16string(player.playerName), u"\xFF21");  // the full-width "A"
  EXPECT_EQ(std::string(name.GetName()), "");
  EXPECT_EQ(entry_.Side(0)->state, kEntryIdle);
  EXPECT_EQ(entry_.Side(1)->state, kEntryIdle);
  EXPECT_EQ(entry_.Side(0)->open, 1);
  EXPECT_EQ(Bookkeeping::Instance().Record().totals.counters[kPlaysStarted], plays);
  EXPECT_EQ(bridge_->GetNameEntryHold(0), 0);
  EXPECT_EQ(bridge_->GetGameOverHold(1), 0);
}

TEST(EntryStateName, FullWidthForms) {
  char16_t out[8];
  ArcadeEventHandler::ToFullWidthName("AZ.", out, 8);
  EXPECT_EQ(std::u16string(out), u"\xFF21\xFF3A\xFF0E");
  ArcadeEventHandler::ToFullWidthName("a-1", out, 8);
  EXPECT_EQ(std::u16string(out), u"\x3000\x3000\x3000");
  ArcadeEventHandler::ToFullWidthName("ABCDEFGHIJ", out, 4);
  EXPECT_EQ(std::u16string(out), u"\xFF21\xFF22\xFF23");
}

TEST(EntryStateWithoutBridge, EveryOperationDoesNothing) {
  PlayerEntryState state;
  state.StartPlay(0);
  state.Update();
  EXPECT_EQ(state.Side(0)->state, kEntryClosed);
  EXPECT_EQ(state.SetState(0, kEntryIdle), 0);
  EXPECT_EQ(state.CanEnter(0), 0);
}

}  // namespace
