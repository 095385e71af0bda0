#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysConnect.h"
#include "net/nesys/NesysRequest.h"
#include "tests/net/nesys/NesysServiceFixture.h"

namespace {

std::mutex g_lock;
std::vector<std::pair<int32_t, int32_t>> g_events;  // (online, event), from the dispatcher

int32_t RecordDispatchedEvent(int32_t online, int32_t event, int32_t) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_events.emplace_back(online, event);
  return 0;
}

class NesysClientTest : public NesysServiceFixture {
 protected:
  void SetUp() override {
    NesysServiceFixture::SetUp();
    std::lock_guard<std::mutex> hold(g_lock);
    g_events.clear();
  }
  void TearDown() override {
    NesysClientClose();
    NesysServiceFixture::TearDown();
  }

  std::vector<std::pair<int32_t, int32_t>> Events() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_events;
  }
  // Takes events as the adapter would: each one released once seen, so the next reply follows.
  std::vector<int32_t> TakeEvents(size_t count) {
    std::vector<int32_t> taken;
    WaitFor([&] { return taken.size() >= count; }, [&] {
      std::lock_guard<std::mutex> hold(g_lock);
      for (const auto& event : g_events) {
        taken.push_back(event.second);
        NesysClientReleaseEvent();
      }
      g_events.clear();
    });
    return taken;
  }
};

TEST_F(NesysClientTest, WithoutAServiceTheOpenReportsEvent255AndRequestsFail) {
  EXPECT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0], std::make_pair(0, 255));
  EXPECT_EQ(NesysClientSendStart(), 0);
  EXPECT_EQ(NesysClientIsOnline(), 0);
}

TEST_F(NesysClientTest, OnlyTheFourthFailedWriteInARowRaisesEvent255) {
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  const size_t afterOpen = Events().size();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NesysClientSendStart(), 0);
  EXPECT_EQ(Events().size(), afterOpen);
  EXPECT_EQ(NesysClientSendStart(), 0);
  ASSERT_EQ(Events().size(), afterOpen + 1);
  EXPECT_EQ(Events().back(), std::make_pair(0, 255));
}

TEST_F(NesysClientTest, AServiceStartedAfterTheGameIsReachedByTheNextRequest) {
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  TakeEvents(1);
  ASSERT_TRUE(StartService());
  EXPECT_EQ(NesysClientSendStart(), 1);
  const std::vector<int32_t> events = TakeEvents(4);
  EXPECT_EQ(events, (std::vector<int32_t>{1, 3, 6, 22}));
  EXPECT_EQ(NesysClientIsOnline(), 1);
  EXPECT_EQ(NesysClientGetDownloadCount(), 2);
}

TEST_F(NesysClientTest, SplitAndCoalescedRepliesAreEachDispatchedWhole) {
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "split" : "coalesced");
    SimNesysService::Misbehaviour mode;
    mode.split = split;
    mode.coalesce = !split;
    service_.SetMisbehaviour(mode);
    ASSERT_TRUE(StartService());
    ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
    EXPECT_EQ(TakeEvents(4), (std::vector<int32_t>{1, 3, 6, 22}));
    nesys::LocationRecord location;
    NesysClientGetLocationRecord(&location);
    const int32_t locationId = location.locationId;
    EXPECT_EQ(locationId, 1234);
    NesysClientClose();
    service_.Stop();
    std::lock_guard<std::mutex> hold(g_lock);
    g_events.clear();
  }
}

// A damaged start reply on the client's own road, through the pipe, its reader and its
// dispatcher. The service writes the damaged start reply, its ready reply and its download list
// at once, so the ready reply already waits in the client's queue when the dispatcher takes the
// start reply. The damaged session ends the connection with the client error, and the replies
// queued behind it are dropped: the ready reply would tell the adapter that the service is
// ready and bring the cabinet online without a session. The next start request, to the mended
// service, finds a whole session.
TEST_F(NesysClientTest, TheRepliesQueuedBehindADamagedStartReplyAreDropped) {
  SimNesysService::Misbehaviour damaged;
  damaged.damagedStart = true;
  damaged.coalesce = true;
  service_.SetMisbehaviour(damaged);
  ASSERT_TRUE(StartService());
  nesys::NesysConnect client(&RecordDispatchedEvent);
  // Events are taken as the adapter takes them: each one released once seen.
  std::vector<int32_t> taken;
  const auto take = [&] {
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& event : g_events) {
      taken.push_back(event.second);
      client.ReleaseEvent();
    }
    g_events.clear();
  };
  ASSERT_EQ(client.Open(), 1);
  // The client error, then the dispatcher through every reply that was queued behind it.
  ASSERT_TRUE(WaitFor(
      [&] { return !taken.empty() && client.QueuedReplies() == 0 && client.HeldEvents() == 0; },
      take));
  EXPECT_EQ(client.IsOnline(), 0);

  service_.SetMisbehaviour(SimNesysService::Misbehaviour{});
  EXPECT_EQ(client.Send(nesys::Request(nesys::kRequestStart)), 1);
  const auto sessionTaken = [&] {
    const auto start = std::find(taken.begin(), taken.end(), 1);
    return std::find(start, taken.end(), 22) != taken.end();
  };
  ASSERT_TRUE(WaitFor(sessionTaken, take)) << ::testing::PrintToString(taken);
  // Nothing of the damaged session's connection came between its client error and the next
  // session's start event.
  EXPECT_EQ(taken, (std::vector<int32_t>{255, 1, 3, 6, 22}));
  EXPECT_EQ(client.IsOnline(), 1);
  const int32_t locationId = client.GetLocationRecord().locationId;  // a packed record's field
  EXPECT_EQ(locationId, 1234);
}

// A session started anew (the game after the test menu, a retry) is not online on the strength of
// the last one: here its service reads the start request and answers nothing.
TEST_F(NesysClientTest, ANewSessionIsNotOnlineBeforeItsOwnReadyReply) {
  ASSERT_TRUE(StartService());
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  ASSERT_EQ(TakeEvents(4), (std::vector<int32_t>{1, 3, 6, 22}));
  ASSERT_EQ(NesysClientIsOnline(), 1);
  SimNesysService::Misbehaviour silent;
  silent.silent = true;
  service_.SetMisbehaviour(silent);
  EXPECT_EQ(NesysClientSendStart(), 1);
  EXPECT_EQ(NesysClientIsOnline(), 0);
}

TEST_F(NesysClientTest, ARequestWrittenWhileRepliesWaitLosesNone) {
  ASSERT_TRUE(StartService());
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  // Nothing is released: the replies queue up behind the first event.
  ASSERT_TRUE(WaitFor([] { return NesysClientIsOnline() == 1; }));
  EXPECT_EQ(NesysClientRequestServiceVersion(), 1);
  EXPECT_EQ(TakeEvents(5), (std::vector<int32_t>{1, 3, 6, 22, 14}));
  EXPECT_EQ(std::string(NesysClientGetServiceVersion()), "vxnesys 1.0");
}

TEST_F(NesysClientTest, ABadLengthOrAClosedPipeEndsOfflineAndTheNextRequestReconnects) {
  SimNesysService::Misbehaviour mode;
  mode.badLength = true;
  service_.SetMisbehaviour(mode);
  ASSERT_TRUE(StartService());
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  EXPECT_EQ(TakeEvents(1), (std::vector<int32_t>{255}));
  EXPECT_EQ(NesysClientIsOnline(), 0);
  EXPECT_EQ(NesysClientSendStart(), 1);
  EXPECT_EQ(TakeEvents(4), (std::vector<int32_t>{1, 3, 6, 22}));

  mode = SimNesysService::Misbehaviour{};
  mode.disconnectOnRequest = true;
  service_.SetMisbehaviour(mode);
  EXPECT_EQ(NesysClientRequestGlobalAddress(), 1);
  EXPECT_EQ(TakeEvents(1), (std::vector<int32_t>{255}));
  EXPECT_EQ(NesysClientIsOnline(), 0);
}

TEST_F(NesysClientTest, RtQueriesAreBoundedAndReportModeTakesOnly0Or1) {
  ASSERT_TRUE(StartService());
  ASSERT_EQ(NesysClientOpen(&RecordDispatchedEvent), 1);
  TakeEvents(4);
  EXPECT_EQ(NesysClientRequestRt(""), 0);
  EXPECT_EQ(NesysClientRequestRt(std::string(33, 'a').c_str()), 0);
  EXPECT_EQ(NesysClientReportMode(2), 0);
  EXPECT_EQ(NesysClientReportMode(1), 1);
  EXPECT_EQ(NesysClientRequestRt(std::string(32, 'a').c_str()), 1);
  EXPECT_EQ(TakeEvents(1), (std::vector<int32_t>{18}));
  ASSERT_NE(NesysClientGetRtData(), nullptr);
  EXPECT_EQ(std::string(NesysClientGetRtData()->addressA.text), "198.51.100.20");
  EXPECT_TRUE(WaitFor([&] { return service_.RequestsSeen(3) == 1; }));
}

}  // namespace
