// The stall keep-alive's decisions, on a clock the test sets: the watcher's looks are taken by
// hand (its thread is not started), and the stream it writes to is one end of a socket pair
// whose other end the test reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "net/lan/LanStallKeepAlive.h"

namespace {

int64_t gNowMs = 0;
int64_t TestNow() { return gNowMs; }

class LanStallKeepAliveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
    gNowMs = 1000000;
    watcher_.SetClock(&TestNow);
    watcher_.Beat();
    LanStreamLine* line = watcher_.Line(3);
    platform::ScopedLock hold(line->Lock());
    line->handle = ends_[0];
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }

  // Moves the clock on in steps of 100 ms up to `ms` after the last beat, the watcher looking
  // at each step; `beating`: the main thread polls at each step too.
  void RunTo(int64_t ms, bool beating = false) {
    while (gNowMs + 100 <= beatAt_ + ms) {
      gNowMs += 100;
      if (beating) watcher_.Beat();
      watcher_.Watch();
    }
  }
  // What reached the other end since the last look.
  std::vector<uint8_t> Arrived() {
    std::vector<uint8_t> bytes;
    uint8_t buffer[64];
    for (ssize_t n; (n = read(ends_[1], buffer, sizeof(buffer))) > 0;) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

  int ends_[2] = {-1, -1};
  int64_t beatAt_ = 1000000;
  LanStallKeepAlive watcher_;
};

using Bytes = std::vector<uint8_t>;

TEST_F(LanStallKeepAliveTest, AStallOfASecondGetsOneEmptyPacketThenOneASecond) {
  RunTo(900);
  EXPECT_EQ(Arrived(), Bytes{}) << "0.9 s is no stall yet";
  RunTo(1500);
  EXPECT_EQ(Arrived(), (Bytes{0, 0})) << "one keep-alive (channel 0, no payload) by 1.5 s";
  RunTo(2500);
  EXPECT_EQ(Arrived(), (Bytes{0, 0})) << "and the next a second after it";
}

TEST_F(LanStallKeepAliveTest, AMainThreadThatPollsGetsNone) {
  RunTo(5000, true);
  EXPECT_EQ(Arrived(), Bytes{});
}

TEST_F(LanStallKeepAliveTest, AStallOfHalfAMinuteIsAHangAndGetsNoMore) {
  RunTo(29900);
  EXPECT_EQ(Arrived().size(), 2u * 29) << "one a second from the first second on";
  RunTo(40000);
  EXPECT_EQ(Arrived(), Bytes{}) << "after 30 s the peers may time out";
}

TEST_F(LanStallKeepAliveTest, AStreamLeftInsideAPacketGetsNone) {
  LanStreamLine* line = watcher_.Line(3);
  {
    platform::ScopedLock hold(line->Lock());
    line->insidePacket = true;  // a short send left a packet's tail unsent
  }
  RunTo(5000);
  EXPECT_EQ(Arrived(), Bytes{});
  {
    platform::ScopedLock hold(line->Lock());
    line->insidePacket = false;  // the tail went with the next send
  }
  RunTo(5100);
  EXPECT_EQ(Arrived(), (Bytes{0, 0}));
}

}  // namespace
