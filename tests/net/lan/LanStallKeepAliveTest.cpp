// The stall keep-alive's decisions, on a clock the test sets: the watcher's looks are taken by
// hand (its thread is not started), and the stream it writes to is one end of a socket pair
// whose other end the test reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "ScriptedSocketCalls.h"
#include "net/lan/LanSocket.h"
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
  std::vector<uint8_t> Arrived() { return ArrivedAt(ends_[1]); }
  // What reached the non-blocking end `end` of another stream since the last look.
  static std::vector<uint8_t> ArrivedAt(int end) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[64];
    for (ssize_t n; (n = read(end, buffer, sizeof(buffer))) > 0;) {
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

// A keep-alive the stream took only in part (one byte, and then it would block): its other byte
// goes before anything else, so that the other cabinet still reads whole packets. Whoever writes
// next finishes it: the watcher at its next look, or the main thread's next batch, which follows
// it. A stream that refuses for longer than the watcher's second still owes that one byte: the
// keep-alives due meanwhile (at 2, 3 and 4 s) begin none over it, and once the stream takes
// bytes again the watcher's look finishes the owed one and then writes the keep-alive that is
// overdue by then.
TEST_F(LanStallKeepAliveTest, AKeepAliveTakenInPartIsFinishedBeforeAnythingElse) {
  struct Case {
    const char* name;
    int64_t refusedUntil;  // after the last beat; the first byte went at 1 s
    bool mainThreadFirst;
    Bytes then;  // what arrives after the keep-alive's first byte
  };
  const Case cases[] = {
      {"the watcher's next look", 1500, false, Bytes{0}},
      {"the main thread's next batch", 1500, true, Bytes{0, 0x61, 0x00, 7, 8, 9}},
      {"the watcher's look after 3.5 s refused", 4500, false, Bytes{0, 0, 0}},
      {"the main thread's batch after 3.5 s refused", 4500, true,
       Bytes{0, 0x61, 0x00, 7, 8, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LanTcpSocket stream;  // the main thread's side of the same stream
    ASSERT_EQ(stream.Adopt(dup(ends_[0])), 1);
    stream.SetLine(watcher_.Line(3));
    stream.OfferToWatcher();
    lantest::ScriptedSocketCalls calls;
    calls.ScriptSends({lantest::Take(1)});
    calls.RefuseSends(true);
    beatAt_ = gNowMs;
    watcher_.Beat();
    RunTo(k.refusedUntil);
    EXPECT_EQ(Arrived(), Bytes{0}) << "one byte of the keep-alive";
    calls.RefuseSends(false);
    if (k.mainThreadFirst) {
      const uint8_t payload[] = {7, 8, 9};
      ASSERT_EQ(stream.Queue(1, payload, 3), 0);
      EXPECT_EQ(stream.SendBatch(), 5);
    } else {
      RunTo(k.refusedUntil + 100);
    }
    EXPECT_EQ(Arrived(), k.then);
  }
}

// A byte of a keep-alive owed to a stream is owed to that stream only: when its link ends, the
// next stream on the same line (the next link of the same connection slot) owes nothing, and the
// first bytes it carries are its own, whole: the main thread's first batch, or the watcher's next
// keep-alive. The transport gives a slot's socket its line once; the socket is closed with its
// link and takes the next link's stream, whose first batch may leave before the stream is handed
// to the watcher (a batch that overflows while the link still connects). A line may also owe a
// byte to a stream that no socket of the line closed (one set on it by hand here): a socket given
// that line after it took its own stream is handed to the watcher owing nothing all the same.
TEST_F(LanStallKeepAliveTest, AByteOwedToAStreamIsNotWrittenToTheNextStreamOnTheLine) {
  enum class First { kBatchBeforeTheOffer, kBatch, kKeepAlive };
  struct Case {
    const char* name;
    bool slotSocket;  // the stream before was the slot's socket's; else it was set by hand
    First first;      // what the next stream carries first
    Bytes arrives;    // on the next stream
  };
  const Bytes batch = {0x61, 0x00, 7, 8, 9};  // channel 1, 3 bytes
  const Case cases[] = {
      {"the slot's next link, its batch before the watcher has it", true,
       First::kBatchBeforeTheOffer, batch},
      {"the slot's next link, its first batch", true, First::kBatch, batch},
      {"the slot's next link, the watcher's keep-alive", true, First::kKeepAlive, Bytes{0, 0}},
      {"a socket given the line after its stream, its first batch", false, First::kBatch, batch},
      {"a socket given the line after its stream, the watcher's keep-alive", false,
       First::kKeepAlive, Bytes{0, 0}},
  };
  LanStreamLine* line = watcher_.Line(3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LanTcpSocket stream;
    if (k.slotSocket) {
      stream.SetLine(line);
      ASSERT_EQ(stream.Adopt(dup(ends_[0])), 1);
      stream.OfferToWatcher();
    } else {
      platform::ScopedLock hold(line->Lock());
      line->handle = ends_[0];
    }
    {
      lantest::ScriptedSocketCalls calls;
      calls.ScriptSends({lantest::Take(1)});
      calls.RefuseSends(true);
      beatAt_ = gNowMs;
      watcher_.Beat();
      RunTo(1500);
      ASSERT_EQ(Arrived(), Bytes{0}) << "the keep-alive's other byte is owed";
    }
    if (k.slotSocket) stream.Close();  // the link ends

    int next[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, next), 0);
    fcntl(next[1], F_SETFL, fcntl(next[1], F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(stream.Adopt(next[0]), 1);  // the socket closes it
    if (!k.slotSocket) stream.SetLine(line);
    if (k.first != First::kBatchBeforeTheOffer) stream.OfferToWatcher();
    if (k.first == First::kKeepAlive) {
      beatAt_ = gNowMs;
      watcher_.Beat();
      RunTo(1000);
    } else {
      const uint8_t payload[] = {7, 8, 9};
      ASSERT_EQ(stream.Queue(1, payload, 3), 0);
      EXPECT_EQ(stream.SendBatch(), 5);
    }
    EXPECT_EQ(ArrivedAt(next[1]), k.arrives);
    EXPECT_EQ(Arrived(), Bytes{}) << "nothing more for the stream before";
    close(next[1]);
  }
}

}  // namespace
