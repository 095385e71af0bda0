/*
 * Drives the NesysAdapter singleton against the simulated service of NesysServiceFixture. Each
 * test starts the adapter with a Listener that records every callback, then advances it by calling
 * Update inside WaitFor until a condition holds. Results are read from the listener's records, the
 * service's request counters and the card profiles it stores. Misbehaviour settings make the
 * service refuse a session, stay silent or damage its start reply. The last tests go through
 * NesysConnection and NesysNetCardService, whose effects show on the same adapter's state and card
 * service.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysConnection.h"
#include "net/nesys/NesysNetCardService.h"
#include "net/nesys/NesysRankingChain.h"
#include "platform/system/DebugOutput.h"
#include "tests/net/nesys/NesysServiceFixture.h"

namespace {

// Remembers what the adapter told it.
class Listener : public NesysEventListener {
 public:
  void OnSession(const NesysSessionRecord& record) override { sessions.push_back(record.kind); }
  void OnCardLoaded(const NesysCardRequest& request) override { loaded.push_back(request); }
  void OnCardCreated(const NesysCardRequest& request) override { created.push_back(request); }
  void OnCardResultSaved(const NesysCardRequest& request) override { saved.push_back(request); }
  void OnCardTransferred(const NesysCardRequest& request) override { moved.push_back(request); }
  void OnCardValue(const NesysCardRequest& request) override { values.push_back(request); }
  // Only the path of the latest news entry is kept.
  void OnNewsEntry(const NesysContentEntry& entry) override { news = entry.path; }
  // Session kinds in arrival order: an accepted session gives 0, refusals give other kinds.
  std::vector<int32_t> sessions;
  std::vector<NesysCardRequest> loaded, created, saved, moved, values;
  std::string news;
};

// Fills both halves of the card number through Assign.
CardId Card(const char* digits) {
  CardId card;
  card.Assign(digits);
  return card;
}

class NesysAdapterTest : public NesysServiceFixture {
 protected:
  // The refused-session test repeats Start and AddListener itself after each Shutdown, mirroring
  // this setup.
  void SetUp() override {
    NesysServiceFixture::SetUp();
    ASSERT_EQ(adapter_.Start(), kOk);
    adapter_.AddListener(&listener_);
  }
  void TearDown() override {
    adapter_.Shutdown();
    NesysServiceFixture::TearDown();
  }
  // Runs one adapter Update per wait step and returns whether the condition became true.
  bool Until(const std::function<bool()>& done) {
    return WaitFor(done, [this] { adapter_.Update(); });
  }
  void GoOnline() {
    ASSERT_TRUE(StartService());
    adapter_.Connect();
    ASSERT_TRUE(Until([this] { return adapter_.GetState() == kNesysOnline; }));
  }

  NesysAdapter& adapter_ = NesysAdapter::Instance();
  Listener listener_;
};

TEST_F(NesysAdapterTest, ASessionBringsTheLocationTheNewsAndTheServiceVersion) {
  GoOnline();
  EXPECT_EQ(adapter_.GetLocationId(), 1234);
  EXPECT_EQ(std::string(adapter_.GetLocationName()), "VORLAX ARCADE NORTH");
  EXPECT_EQ(listener_.sessions, (std::vector<int32_t>{0}));
  // The news entry and the service version arrive after the session itself, so each needs its own
  // wait.
  EXPECT_TRUE(Until([this] { return listener_.news.find("news_") != std::string::npos; }));
  EXPECT_TRUE(Until([this] { return std::string(adapter_.GetServiceVersion()) == "vxnesys 1.0"; }));
  // Connecting again while online does nothing.
  adapter_.Connect();
  EXPECT_EQ(adapter_.GetState(), kNesysOnline);
}

// With no service, Connect ends in kNesysError and all four card request slots are marked done
// with error 16. A new load is then refused with 1.
TEST_F(NesysAdapterTest, WithoutAServiceTheAdapterIsInErrorAndEveryCardSlotFailed) {
  adapter_.Connect();
  Until([this] { return adapter_.GetState() == kNesysError; });
  EXPECT_EQ(adapter_.GetState(), kNesysError);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(adapter_.GetCardService().GetRequest(i).state, kCardRequestDone);
    EXPECT_EQ(adapter_.GetCardService().GetRequest(i).error, 16);
  }
  EXPECT_EQ(adapter_.GetCardService().RequestLoad(Card("1234567890123456")), 1);
  // Disconnect from the error state: the terminate request cannot be written, so offline.
  adapter_.Disconnect();
  EXPECT_EQ(adapter_.GetState(), kNesysOffline);
}

TEST_F(NesysAdapterTest, ARefusedSessionMapsItsCodeAndGoesToError) {
  struct Case {
    const char* text;
    int32_t kind;
  };
  // The refusal text "(-4)" maps to session kind 5 and "-99" to kind 13, and both leave the
  // adapter in error.
  for (const Case& c : {Case{"(-4)", 5}, Case{"-99", 13}}) {
    SCOPED_TRACE(c.text);
    SimNesysService::Misbehaviour mode;
    mode.refuseSession = c.text;
    service_.SetMisbehaviour(mode);
    ASSERT_TRUE(StartService());
    adapter_.Connect();
    ASSERT_TRUE(Until([this] { return !listener_.sessions.empty(); }));
    EXPECT_EQ(listener_.sessions.back(), c.kind);
    EXPECT_EQ(adapter_.GetState(), kNesysError);
    listener_.sessions.clear();
    // Both sides are reset so that the next case starts a fresh session.
    adapter_.Shutdown();
    service_.Stop();
    ASSERT_EQ(adapter_.Start(), kOk);
    adapter_.AddListener(&listener_);
  }
}

// The silent service never answers, so Disconnect's terminating state lasts until the 600th Update
// after it. That Update turns the adapter offline and resets the location id to -1.
TEST_F(NesysAdapterTest, TerminatingWithoutAnAnswerReturnsOfflineAfter600Frames) {
  GoOnline();
  SimNesysService::Misbehaviour silent;
  silent.silent = true;
  service_.SetMisbehaviour(silent);
  adapter_.Disconnect();
  ASSERT_EQ(adapter_.GetState(), kNesysTerminating);
  adapter_.Disconnect();  // nothing in state 4
  for (int32_t frame = 1; frame < 600; ++frame) adapter_.Update();
  EXPECT_EQ(adapter_.GetState(), kNesysTerminating);
  adapter_.Update();
  EXPECT_EQ(adapter_.GetState(), kNesysOffline);
  EXPECT_EQ(adapter_.GetLocationId(), -1);
}

TEST_F(NesysAdapterTest, TheTerminateAnswerEndsTheSession) {
  GoOnline();
  adapter_.Disconnect();
  EXPECT_EQ(adapter_.GetState(), kNesysTerminating);
  EXPECT_TRUE(Until([this] { return adapter_.GetState() == kNesysOffline; })) << adapter_.GetState();
  // Request kind 17, the terminate request, reaches the service exactly once.
  EXPECT_EQ(service_.RequestsSeen(17), 1);
}

// No Update runs between the calls, so the 16-place event queue fills and only the seventeenth
// call returns nonzero.
TEST_F(NesysAdapterTest, SeventeenEventsBetweenTwoFramesLoseTheSeventeenth) {
  int32_t accepted = 0;
  for (int32_t i = 0; i < 17; ++i) {
    if (NesysAdapter::OnClientEvent(0, 24, 0) == 0) ++accepted;
  }
  EXPECT_EQ(accepted, 16);
}

// The table has 16 places and already holds the adapter's own listener and the test's. Only 14 of
// the 16 others fit, and adding the test's listener again does not raise the count. Removing
// others[0] shifts the later entries down, so others[1] moves to index 2.
TEST_F(NesysAdapterTest, ListenersAreKeptOnceAndAtMostSixteen) {
  std::vector<Listener> others(16);
  EXPECT_EQ(adapter_.AddListener(&listener_), 1);
  int32_t added = 0;
  for (Listener& other : others) added += adapter_.AddListener(&other);
  EXPECT_EQ(added, 14);  // the adapter's own and the test's take two places
  EXPECT_EQ(adapter_.GetListeners().count, 16);
  adapter_.RemoveListener(&others[0]);
  EXPECT_EQ(adapter_.GetListeners().count, 15);
  EXPECT_EQ(adapter_.GetListeners().listeners[2], &others[1]);
}

TEST_F(NesysAdapterTest, CardsAreCreatedLoadedSavedValuedAndTransferred) {
  GoOnline();
  NesysCardService& cards = adapter_.GetCardService();
  const CardId card = Card("1000200030004000");
  // The 7 is the character stored in the new profile, which the created reply echoes.
  ASSERT_EQ(cards.RequestCreate(card, 7), 0);
  // A second request for another card waits behind the first.
  const CardId unknown = Card("9999888877776666");
  // A request for a second card while the first is pending is queued, not refused.
  ASSERT_EQ(cards.RequestLoad(unknown), 0);
  EXPECT_EQ(cards.FindRequest(unknown).state, kCardRequestQueued);
  ASSERT_TRUE(Until([&] { return listener_.created.size() == 1 && listener_.loaded.size() == 1; }));
  EXPECT_EQ(listener_.created[0].error, 0);
  EXPECT_EQ(listener_.created[0].profile.character, 7);
  EXPECT_EQ(listener_.created[0].profile.Flag(23), 1);
  EXPECT_EQ(listener_.loaded[0].error, 12);  // status 23: an unregistered card
  EXPECT_EQ(listener_.loaded[0].value1, 0);

  // ResetAll frees the request slots, so the same card can be requested again.
  cards.ResetAll();
  ASSERT_EQ(cards.RequestLoad(card), 0);
  ASSERT_TRUE(Until([&] { return listener_.loaded.size() == 2; }));
  EXPECT_EQ(listener_.loaded[1].error, 0);
  EXPECT_EQ(listener_.loaded[1].profile.character, 7);
  // The remaining uses of a card the service registered.
  EXPECT_EQ(listener_.loaded[1].value1, 50);
  EXPECT_EQ(listener_.loaded[1].value2, 50);

  // numbersA[2] and numbersB[7] are fields 6 and 16 of the saved result. The 1500 ends up in the
  // service's stored profile and comes back as number7.
  NesysPlayResult result;
  result.Clear();
  result.resultFlag = 1;
  result.numbersA[2] = 1500;  // field 6
  result.numbersB[7] = 4;     // field 16
  // A save key of -1 is refused with 1, and 3 is accepted with 0.
  EXPECT_EQ(cards.RequestSaveResult(card, -1, result), 1);
  ASSERT_EQ(cards.RequestSaveResult(card, 3, result), 0);
  ASSERT_TRUE(Until([&] { return listener_.saved.size() == 1; }));
  EXPECT_EQ(listener_.saved[0].profile.number11, 1);
  EXPECT_EQ(listener_.saved[0].profile.number7, 1500);
  EXPECT_EQ(listener_.saved[0].playResult.numbersA[0], 1234);  // the location id filled in
  EXPECT_NE(service_.CardProfile("1000200030004000").find(",1500,"), std::string::npos);

  // The amount given to RequestValue comes back in value1.
  ASSERT_EQ(cards.RequestValue(card, 25), 0);
  ASSERT_TRUE(Until([&] { return listener_.values.size() == 1; }));
  EXPECT_EQ(listener_.values[0].value1, 25);

  const CardId moved = Card("5000600070008000");
  // The profile of card moves to the number moved, which the service then stores and the reply
  // names.
  ASSERT_EQ(cards.RequestTransfer(moved, card), 0);
  ASSERT_TRUE(Until([&] { return listener_.moved.size() == 1; }));
  EXPECT_TRUE(listener_.moved[0].card.SameCard(moved));
  EXPECT_FALSE(service_.CardProfile("5000600070008000").empty());
}

// A load is refused with 1 while offline and for a number with a non-digit, and accepted with 0
// once online.
TEST_F(NesysAdapterTest, CardRequestsNeedAValidCardAndAnOnlineAdapter) {
  EXPECT_EQ(adapter_.GetCardService().RequestLoad(Card("1234567890123456")), 1);
  GoOnline();
  EXPECT_EQ(adapter_.GetCardService().RequestLoad(Card("12345678901234X6")), 1);
  EXPECT_EQ(adapter_.GetCardService().RequestLoad(Card("1234567890123456")), 0);
}

// The chain listens to the adapter and writes thresholds into rows, three rows of five. The test
// waits until all nine ranking flag bits are set and the chain's last request is 21, then checks
// the thresholds and ranking list 5.
TEST_F(NesysAdapterTest, TheRankingChainFetchesEveryListAndTheThresholds) {
  int32_t rows[3][5] = {};
  NesysRankingChain chain(adapter_, rows);
  adapter_.AddListener(&chain);
  GoOnline();
  const uint32_t all = 0x1 | 0x2 | 0x10 | 0x20 | 0x100 | 0x200 | 0x4000 | 0x10000 | 0x100000;
  ASSERT_TRUE(Until([&] { return (adapter_.GetRankingService().Flags() & all) == all; }));
  EXPECT_TRUE(Until([&] { return chain.LastRequested() == 21; }));
  EXPECT_EQ(rows[0][0], 0);
  EXPECT_EQ(rows[0][1], 36);
  EXPECT_EQ(rows[0][4], 78);
  EXPECT_EQ(rows[2][1], 40);
  const NesysRankingList* list = adapter_.GetRankingService().List(5);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 30);  // the simulated service's lists hold 30 ranks
  EXPECT_EQ(list->RecordsB()[0].base.a, 1);
  EXPECT_EQ(list->RecordsB()[1].previousRank, 1);
  adapter_.RemoveListener(&chain);
}

TEST_F(NesysAdapterTest, NetworkStatusRequestsWaitForTheirReply) {
  // RequestGlobalAddress returns 1 offline, 0 when it sends, and 2 while a reply is still awaited.
  // The record's state becomes 2 once the address arrives.
  EXPECT_EQ(adapter_.RequestGlobalAddress(), 1);  // offline
  GoOnline();
  EXPECT_EQ(adapter_.RequestGlobalAddress(), 0);
  EXPECT_EQ(adapter_.RequestGlobalAddress(), 2);
  ASSERT_TRUE(Until([&] { return adapter_.GetGlobalAddressRecord().state == 2; }));
  EXPECT_EQ(std::string(adapter_.GetGlobalAddressRecord().address.text), "203.0.113.7");
  EXPECT_EQ(adapter_.GetGlobalAddressRecord().address.address, 0x077100CBu);
}

// A service that answers the start request with a damaged start reply (a text length past its
// end) never brings the cabinet online, though its ready reply follows: each attempt ends in the
// client error with the connection closed, the reason is said once, and the cabinet keeps
// trying at its retry interval, so a service mended meanwhile is found. The frames pause a
// millisecond each, so that the client's threads (polling every 100 ms) are heard.
TEST_F(NesysAdapterTest, ADamagedStartReplyNeverCountsAsOnlineAndIsRetried) {
  SimNesysService::Misbehaviour damaged;
  damaged.damagedStart = true;
  service_.SetMisbehaviour(damaged);
  ASSERT_TRUE(StartService());
  platform::DebugCapture log;
  int32_t thresholds[3][5] = {};
  NesysConnection& connection = NesysConnection::Instance();
  connection.Start(thresholds);
  std::vector<int32_t> states;
  // Runs at most the given number of connection frames and stops early once done holds. It records
  // each change of adapter state, so the test can check that online was never reached.
  const auto runFrames = [&](int32_t frames, const std::function<bool()>& done) {
    for (int32_t frame = 0; frame < frames && !done(); ++frame) {
      connection.Update();
      if (states.empty() || states.back() != adapter_.GetState()) {
        states.push_back(adapter_.GetState());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // Two attempts are 600 frames in error and up to 600 closing apart; the second fails too.
  runFrames(3000, [&] { return service_.RequestsSeen(1) >= 2; });
  // After the second start request, this waits for that attempt to fail as well.
  runFrames(1000, [&] { return adapter_.GetState() == kNesysError; });
  EXPECT_GE(service_.RequestsSeen(1), 2) << "the start request, sent again";
  EXPECT_EQ(adapter_.GetState(), kNesysError);
  EXPECT_EQ(std::count(states.begin(), states.end(), kNesysOnline), 0);
  EXPECT_EQ(adapter_.GetLocationId(), -1);
  // Across both attempts the damage reason must appear in exactly one captured line.
  int32_t said = 0;
  for (const std::string& text : log.Texts()) {
    said += text.find("text length passes its end") != std::string::npos;
  }
  EXPECT_EQ(said, 1) << "the reason, once";

  // An empty Misbehaviour mends the service, and the connection's own retries reach it without
  // another Connect.
  service_.SetMisbehaviour(SimNesysService::Misbehaviour{});
  runFrames(4000, [&] { return adapter_.GetState() == kNesysOnline; });
  EXPECT_EQ(adapter_.GetState(), kNesysOnline) << "the mended service is found";
  EXPECT_EQ(adapter_.GetLocationId(), 1234);
  connection.Shutdown();
}

TEST_F(NesysAdapterTest, ASilentServiceLeavesTheAdapterConnectingWithoutHanging) {
  SimNesysService::Misbehaviour silent;
  silent.silent = true;
  service_.SetMisbehaviour(silent);
  ASSERT_TRUE(StartService());
  adapter_.Connect();
  // Sixty frames with no answer leave the adapter connecting rather than in error. Stopping the
  // service then turns it to error.
  for (int32_t frame = 0; frame < 60; ++frame) adapter_.Update();
  EXPECT_EQ(adapter_.GetState(), kNesysConnecting);
  service_.Stop();
  EXPECT_TRUE(Until([this] { return adapter_.GetState() == kNesysError; }));
}

}  // namespace

namespace {

TEST_F(NesysAdapterTest, TheBattlesCardUpdateSavesAPlayResultAndAValue) {
  GoOnline();
  const CardId card = Card("1000200030004000");
  service_.AddCard("1000200030004000", "3,\"RIN\",\"\",0,0,0,100,0,2,5,6,0,\"\",0,0,0,0,0,0,0,0,0,1,0,0,0,1,0,0");
  // This service works through the adapter's card service: its Release frees the adapter's request
  // for the card, and its status comes from that request.
  NesysNetCardService cards;
  EXPECT_EQ(cards.IsOnline(), 1);
  NetPlayResult result{0, 1, 1, 0x9u, 4521.0f, 2400, 7, 12, 3};
  ASSERT_EQ(cards.QueuePlayResult(card, result), 0);
  int32_t error = -1;
  ASSERT_TRUE(Until([&] { return cards.GetStatus(card, &error) == kCardRequestDone; }));
  EXPECT_EQ(error, 0);
  // Flag 1 counts in number 11; battle points into number 7 and the class into number 9.
  EXPECT_EQ(service_.CardProfile("1000200030004000"),
            "3,\"RIN\",\"\",0,0,0,2400,0,7,5,7,0,\"\",0,0,0,0,0,0,0,0,0,1,0,0,0,1,0,0");
  cards.Release(card);
  // After Release the slot is free, so the value update that follows is accepted.
  EXPECT_EQ(adapter_.GetCardService().FindRequest(card).state, kCardRequestFree);
  ASSERT_EQ(cards.QueueValueUpdate(card, 1), 0);
  ASSERT_TRUE(Until([&] { return cards.GetStatus(card, &error) == kCardRequestDone; }));
  EXPECT_EQ(error, 0);
}

TEST(NesysNetCardService, PlayResultFieldsSitWhereTheServiceReadsThem) {
  // With {2, 1, 1, 0x1C9, 6000.0f, 1800, 14, 9, 4} the save key is 2 and the result flag 1. Fields
  // 5, 6, 7 and 9 hold 1, 1800, 9 and 0x1C9. Fields 10, 11 and 16 hold 6000 from the float, 4 and
  // 14.
  const NetPlayResult result{2, 1, 1, 0x1C9u, 6000.0f, 1800, 14, 9, 4};
  const NesysPlayResult play = MakeNesysPlayResult(result);
  EXPECT_EQ(play.saveKey, 2);
  EXPECT_EQ(play.resultFlag, 1);
  EXPECT_EQ(play.Field(5), 1);
  EXPECT_EQ(play.Field(6), 1800);
  EXPECT_EQ(play.Field(7), 9);   // the opponent's character
  EXPECT_EQ(play.Field(9), 0x1C9);
  EXPECT_EQ(play.Field(10), 6000);
  EXPECT_EQ(play.Field(11), 4);
  EXPECT_EQ(play.Field(16), 14);  // the player's class
}

}  // namespace
