#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "LanTestSupport.h"
#include "ScriptedSocketCalls.h"
#include "net/lan/LanChannelTable.h"
#include "platform/system/Clock.h"
#include "platform/system/DebugOutput.h"
#include "platform/system/Socket.h"

namespace {

using namespace lantest;
using Bytes = std::vector<uint8_t>;

// Waits that end as soon as what they wait for has come; only a broken transport meets them.
constexpr int kPatienceMs = 30000;
constexpr int kPatienceFrames = 3000;  // of at least 10 ms each

// The stall watcher's clock in the tests, in milliseconds: it moves only when a test moves it.
// The watcher's thread reads it while the test's thread moves it.
std::atomic<int64_t> gWatcherMs{0};
int64_t WatcherNow() { return gWatcherMs.load(); }

// Waits until the other end's system has taken every byte sent on the stream fd (all of them
// acknowledged): they then wait in the cabinet's socket for its next poll.
bool Acknowledged(int fd) {
  for (int i = 0; i < kPatienceMs; ++i) {
    int unacknowledged = 0;
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The cabinet under test is 127.0.0.2; plain sockets on 127.0.0.9 play the other cabinet. The
// transport's clock is a manual one, and so is the stall watcher's: its thread runs as in the
// game, but while the test does not move its clock no frame stands still for it, so it writes
// nothing, however long the machine keeps the test from polling.
class NetworkSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseCabinetAddress(2);
    platform::SetClock(&clock_);
    gWatcherMs = 1000000;
    ForgetWatcherWrites();
    net_.StallKeepAlive().SetClock(&WatcherNow);
    ASSERT_EQ(net_.Start(), kOk);
    ASSERT_EQ(net_.AddListener(&listener_), 1);
    LanConnection* host = net_.OpenListener(TestPort(), TestPort());
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->GetState(), kLanConnected);
    LanChannelTable::Instance().OpenChannel(kLanChannelSession);
  }
  void TearDown() override {
    net_.Stop();
    net_.StallKeepAlive().SetClock(&platform::SteadyMilliseconds);
    ForgetWatcherWrites();
    platform::SetClock(nullptr);
    ForgetCabinetAddress();
    for (int fd : fds_) close(fd);
  }
  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // The watcher's lines outlive the transport's stops, and each keeps the time of its last
  // keep-alive on the clock of the test that wrote it; a line is left as at the program's start,
  // never written, so that the next test's clock finds it due.
  void ForgetWatcherWrites() {
    for (int32_t i = 0; i < LanStallKeepAlive::kLineCount; ++i) {
      LanStreamLine* line = net_.StallKeepAlive().Line(i);
      platform::ScopedLock hold(line->Lock());
      line->lastWriteMs = 0;
    }
  }
  // Polls frame after frame until `done` holds; false when it never does.
  bool PollUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kPatienceFrames; ++i) {
      net_.Poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Polls until the session channel holds a message (at most about 2 s).
  bool PollForMessage(LanChannelMessage* out) {
    for (int i = 0; i < 200; ++i) {
      net_.Poll();
      if (LanChannelTable::Instance().GetChannel(kLanChannelSession)->Receive(out)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Accepts a stream from 127.0.0.9 and polls until it is connected.
  LanConnection* AcceptStream(int* client) {
    *client = Keep(ConnectFrom(Loopback(9), Loopback(2), TestPort()));
    const LanPeerId id = Loopback(9);
    for (int i = 0; i < 200; ++i) {
      net_.Poll();
      LanConnection* c = net_.FindConnection(&id);
      if (c != nullptr && c->GetState() == kLanConnected) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }

  NetworkSystem& net_ = NetworkSystem::Instance();
  platform::ManualClock clock_;
  CountingListener listener_;
  std::vector<int> fds_;
};

TEST_F(NetworkSystemTest, OwnBroadcastComesBackWithOwnPeerId) {
  const uint8_t payload[] = {'h', 'i'};
  LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelSession);
  ASSERT_EQ(channel->Broadcast(LanChannelMessage{kLanBroadcastPeer, 2, payload, kLanUdp}, TestPort()),
            0);
  LanChannelMessage out{};
  ASSERT_TRUE(PollForMessage(&out));
  EXPECT_EQ(out.peerId, Loopback(2));
  ASSERT_EQ(out.size, 2);
  EXPECT_EQ(out.data[1], 'i');
}

TEST_F(NetworkSystemTest, DatagramOfAStrangerCarriesPeerIdZero) {
  const int fd = Keep(BoundSocket(SOCK_DGRAM, Loopback(9), 0));
  const std::vector<uint8_t> bytes = Packet(1, {1, 2, 3});
  const sockaddr_in to = Address(Loopback(2), TestPort());
  ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof(to)),
            static_cast<ssize_t>(bytes.size()));
  LanChannelMessage out{};
  ASSERT_TRUE(PollForMessage(&out));
  EXPECT_EQ(out.peerId, 0u);
  EXPECT_EQ(out.size, 3);
}

TEST_F(NetworkSystemTest, DatagramWithAnOverlongPacketDropsItsRest) {
  const int fd = Keep(BoundSocket(SOCK_DGRAM, Loopback(9), 0));
  std::vector<uint8_t> bytes = Packet(1, {7});
  const std::vector<uint8_t> liar = {0x41, 0x06, 1, 2};  // channel 1, 50 bytes claimed
  bytes.insert(bytes.end(), liar.begin(), liar.end());
  const sockaddr_in to = Address(Loopback(2), TestPort());
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  LanChannelMessage out{};
  ASSERT_TRUE(PollForMessage(&out));
  EXPECT_EQ(out.size, 1);
  net_.Poll();
  EXPECT_EQ(LanChannelTable::Instance().GetChannel(1)->HasMessage(), 0);
}

// A packet for a closed channel is dropped on arrival: the channel opened later never sees it.
// Its datagram carries a packet for an open channel behind it, whose delivery shows that the
// cabinet has read the datagram.
TEST_F(NetworkSystemTest, ClosedChannelDropsItsPackets) {
  LanChannelTable& table = LanChannelTable::Instance();
  table.CloseChannel(kLanChannelSession);
  table.OpenChannel(kLanChannelSelect);
  const int fd = Keep(BoundSocket(SOCK_DGRAM, Loopback(9), 0));
  Bytes bytes = Packet(kLanChannelSession, {1});
  const Bytes behind = Packet(kLanChannelSelect, {2});
  bytes.insert(bytes.end(), behind.begin(), behind.end());
  const sockaddr_in to = Address(Loopback(2), TestPort());
  ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof(to)),
            static_cast<ssize_t>(bytes.size()));
  LanChannelMessage out{};
  ASSERT_TRUE(PollUntil([&] { return table.GetChannel(kLanChannelSelect)->Receive(&out) != 0; }));
  EXPECT_EQ(Bytes(out.data, out.data + out.size), Bytes{2}) << "the packet behind it";
  table.OpenChannel(kLanChannelSession);
  net_.Poll();
  EXPECT_EQ(table.GetChannel(kLanChannelSession)->HasMessage(), 0);
}

TEST_F(NetworkSystemTest, KeepAliveAfterTwoSecondsAndCloseAfterEightOfSilence) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(listener_.connected, 2) << "host and the accepted stream";
  EXPECT_EQ(net_.GetLinkState(), kLanLinkPeers);

  clock_.AdvanceSeconds(2.0);
  net_.Poll();
  net_.Update();
  EXPECT_FALSE(Readable(client, 50)) << "2.0 s exactly is not yet more than 2.0 s";
  clock_.AdvanceSeconds(0.1);
  net_.Poll();
  net_.Update();
  EXPECT_EQ(ReadBytes(client, 2), (std::vector<uint8_t>{0, 0})) << "one empty packet, channel 0";

  // A packet from the other side refreshes the receive time.
  const std::vector<uint8_t> bytes = Packet(1, {4, 5});
  send(client, bytes.data(), bytes.size(), 0);
  LanChannelMessage out{};
  ASSERT_TRUE(PollForMessage(&out));
  EXPECT_EQ(out.peerId, Loopback(9));

  clock_.AdvanceSeconds(8.0);
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanConnected);
  clock_.AdvanceSeconds(0.1);
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanClosing);
  EXPECT_EQ(listener_.disconnected, 0);
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanClosed);
  EXPECT_EQ(listener_.disconnected, 1) << "told once, on the step to closed";
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanFree);
  EXPECT_EQ(listener_.disconnected, 1);
  EXPECT_EQ(ReadBytes(client, 1, 500).size(), 0u) << "the stream was closed";
}

// A main thread that stands still (a load of several seconds) still keeps its streams alive:
// once no frame has polled for a second, the watcher writes an empty packet on channel 0, and
// another each second the frame stands still; once the frames poll again it writes none, and
// the transport sends nothing of its own accord either (its clock stands still). The watcher's
// clock moves only by the test's hand. Its thread looks at that clock as it stands, and any
// number of looks at one reading write what is due there once, so the test may take looks of its
// own: what reaches the other cabinet does not depend on when the thread runs.
TEST_F(NetworkSystemTest, AStalledFrameStillSendsKeepAlives) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  LanStallKeepAlive& watcher = net_.StallKeepAlive();

  // A second after the last poll the watcher's own thread finds the frame stalled.
  gWatcherMs += 1000;
  ASSERT_EQ(ReadBytes(client, 2, kPatienceMs), (Bytes{0, 0})) << "an empty packet, channel 0";
  // The frame stands still on to 3.5 s, the watcher looking four times a second.
  for (int step = 0; step < 10; ++step) {
    gWatcherMs += 250;
    watcher.Watch();
  }
  EXPECT_EQ(ReadBytes(client, 4, kPatienceMs), (Bytes{0, 0, 0, 0})) << "at 2 s and at 3 s";

  // The frames poll again, 10 ms apart, for 1.5 s; the watcher looks after each.
  for (int frame = 0; frame < 150; ++frame) {
    net_.Poll();
    net_.Update();
    watcher.Watch();
    gWatcherMs += 10;
  }
  EXPECT_EQ(c->GetState(), kLanConnected);
  // The stream is in order: whatever was written since the stall comes before the frame's own
  // packet.
  const Bytes payload = {7, 8, 9};
  ASSERT_EQ(c->Send(1, {Loopback(9), 3, payload.data(), kLanTcp}, 1), kLanQueued);
  net_.Update();
  EXPECT_EQ(ReadBytes(client, 5, kPatienceMs), Packet(1, payload))
      << "polling frames send nothing of their own accord";
}

TEST_F(NetworkSystemTest, SecondPacketThatDoesNotFitSendsTheBatchAtOnce) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  const std::vector<uint8_t> payload(740, 0x5A);
  const LanChannelMessage m{Loopback(9), 740, payload.data(), kLanTcp};
  ASSERT_EQ(c->Send(1, m, 1), kLanQueued);
  EXPECT_FALSE(Readable(client, 50)) << "waits for the frame's flush";
  ASSERT_EQ(c->Send(1, m, 1), kLanQueued);
  EXPECT_EQ(ReadBytes(client, 742).size(), 742u) << "the first left to make room";
  EXPECT_FALSE(Readable(client, 50));
  net_.Update();
  EXPECT_EQ(ReadBytes(client, 742).size(), 742u);
}

TEST_F(NetworkSystemTest, SendResults) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  const std::vector<uint8_t> payload(2047, 1);
  struct Case {
    const char* name;
    LanChannelMessage message;
    int32_t result;
  };
  const Case cases[] = {
      {"2046 bytes never fit a batch", {Loopback(9), 2046, payload.data(), kLanTcp},
       kLanSendFailed},
      {"2047 bytes are too long", {Loopback(9), 2047, payload.data(), kLanTcp}, kLanTooLong},
      {"another peer id", {Loopback(8), 4, payload.data(), kLanTcp}, kLanSendRefused},
      {"transport 2", {Loopback(9), 4, payload.data(), 2}, kLanSendRefused},
      {"1458 bytes fit", {Loopback(9), 1458, payload.data(), kLanTcp}, kLanQueued},
  };
  for (const Case& k : cases) EXPECT_EQ(c->Send(1, k.message, 0), k.result) << k.name;
  LanChannel* channel = LanChannelTable::Instance().GetChannel(1);
  EXPECT_EQ(channel->SendToPeer(LanChannelMessage{0, 4, payload.data(), kLanTcp}, 1),
            kLanSendRefused)
      << "peer id 0 is a free connection";
}

// The first three bytes wait in the cabinet's socket when it polls: the poll takes the header and
// part of the payload, and the packet is delivered once the rest has come.
TEST_F(NetworkSystemTest, StreamPacketSplitOverTwoReceivesIsDeliveredWhole) {
  int client = -1;
  ASSERT_NE(AcceptStream(&client), nullptr);
  const std::vector<uint8_t> bytes = Packet(1, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(send(client, bytes.data(), 3, 0), 3);
  ASSERT_TRUE(Acknowledged(client));
  net_.Poll();
  EXPECT_EQ(LanChannelTable::Instance().GetChannel(1)->HasMessage(), 0);
  send(client, bytes.data() + 3, bytes.size() - 3, 0);
  LanChannelMessage out{};
  ASSERT_TRUE(PollForMessage(&out));
  ASSERT_EQ(out.size, 6);
  EXPECT_EQ(out.data[5], 6);
}

// The packets that came on the other cabinet's end of a stream, up to `count` of them with a
// payload; the empty keep-alives between them are passed over.
std::vector<std::vector<uint8_t>> StreamPackets(int fd, size_t count) {
  std::vector<std::vector<uint8_t>> packets;
  while (packets.size() < count) {
    const std::vector<uint8_t> header = ReadBytes(fd, 2);
    if (header.size() < 2) break;
    const size_t length = static_cast<size_t>((header[0] | header[1] << 8) >> 5);
    if (length == 0) continue;
    std::vector<uint8_t> packet = header;
    const std::vector<uint8_t> payload = ReadBytes(fd, length);
    packet.insert(packet.end(), payload.begin(), payload.end());
    packets.push_back(packet);
    if (payload.size() < length) break;
  }
  return packets;
}

// A stream under load: the socket takes part of a batch, or none of it (it would block, a signal
// interrupts the call, the system is short of buffers for a moment). None of this ends the link:
// what was not taken stays queued and leaves in a later frame, ahead of what was queued after it,
// so the other cabinet reads every packet whole and in order.
TEST_F(NetworkSystemTest, AStreamThatTakesPartOrNoneOfABatchKeepsTheLinkAndThePackets) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  ScriptedSocketCalls calls;
  struct Case {
    const char* name;
    std::vector<SocketAnswer> sends;
  };
  const Case cases[] = {
      {"3 bytes of the batch, then the rest", {Take(3)}},
      {"a byte a frame", {Take(1), Take(1), Take(1)}},
      {"would block", {Fail(EAGAIN), Fail(EWOULDBLOCK)}},
      {"interrupted by a signal", {Fail(EINTR)}},
      {"short of buffers for a moment", {Fail(ENOBUFS), Fail(ENOMEM)}},
      {"part, then would block, then interrupted", {Take(4), Fail(EAGAIN), Fail(EINTR)}},
  };
  const std::vector<uint8_t> first = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> second = {6, 7, 8};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.ScriptSends(k.sends);
    ASSERT_EQ(c->Send(1, {Loopback(9), 5, first.data(), kLanTcp}, 1), kLanQueued);
    net_.Poll();
    net_.Update();
    ASSERT_EQ(c->Send(2, {Loopback(9), 3, second.data(), kLanTcp}, 1), kLanQueued);
    for (int frame = 0; frame < 8; ++frame) {
      net_.Poll();
      net_.Update();
    }
    EXPECT_EQ(calls.SendsLeft(), 0u) << "the script was played";
    EXPECT_EQ(StreamPackets(client, 2),
              (std::vector<std::vector<uint8_t>>{Packet(1, first), Packet(2, second)}));
    EXPECT_EQ(c->GetState(), kLanConnected);
  }
  EXPECT_EQ(listener_.disconnected, 0);
}

// The receiving side of a stream under load: a receive returns part of a packet, or nothing (it
// would block, a signal interrupts it, memory is short for a moment). The packet is delivered
// whole once its rest has come, and the link stays.
TEST_F(NetworkSystemTest, AStreamThatGivesPartOrNoneOfAPacketKeepsTheLinkAndDeliversItWhole) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  ScriptedSocketCalls calls;
  struct Case {
    const char* name;
    std::vector<SocketAnswer> receives;
  };
  const Case cases[] = {
      {"half a header", {Take(1)}},
      {"the header and part of the payload", {Take(3), Take(2)}},
      {"would block", {Fail(EAGAIN)}},
      {"interrupted by a signal", {Fail(EINTR), Take(1), Fail(EINTR)}},
      {"short of memory for a moment", {Fail(ENOMEM)}},
  };
  const std::vector<uint8_t> bytes = Packet(1, {1, 2, 3, 4, 5, 6});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.ScriptReceives(k.receives);
    ASSERT_EQ(send(client, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    LanChannelMessage out{};
    ASSERT_TRUE(PollForMessage(&out));
    EXPECT_EQ(calls.ReceivesLeft(), 0u) << "the script was played";
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(out.peerId, Loopback(9));
    EXPECT_EQ(c->GetState(), kLanConnected);
  }
  EXPECT_EQ(listener_.disconnected, 0);
}

// A stream that fails for good (the other cabinet reset it, or its end is gone) ends the link
// whichever way the failure shows: the next update starts the close, the one after tells the
// listeners, once.
TEST_F(NetworkSystemTest, AStreamThatFailsForGoodEndsTheLink) {
  struct Case {
    const char* name;
    std::vector<SocketAnswer> sends;
    std::vector<SocketAnswer> receives;
  };
  const Case cases[] = {
      {"a receive finds the stream reset", {}, {Fail(ECONNRESET)}},
      {"a send finds the other end gone", {Fail(EPIPE)}, {}},
  };
  const std::vector<uint8_t> payload = {9};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int client = -1;
    LanConnection* c = AcceptStream(&client);
    ASSERT_NE(c, nullptr);
    const int told = listener_.disconnected;
    ScriptedSocketCalls calls;
    calls.ScriptSends(k.sends);
    calls.ScriptReceives(k.receives);
    ASSERT_EQ(c->Send(1, {Loopback(9), 1, payload.data(), kLanTcp}, 1), kLanQueued);
    net_.Update();
    net_.Poll();
    EXPECT_EQ(c->GetState(), kLanClosing);
    net_.Poll();
    EXPECT_EQ(c->GetState(), kLanClosed);
    EXPECT_EQ(listener_.disconnected, told + 1);
    net_.Poll();
    EXPECT_EQ(c->GetState(), kLanFree);
    EXPECT_EQ(listener_.disconnected, told + 1);
  }
}

// A failed datagram receive ends that frame's pass and nothing more: after a datagram too long
// for a batch, or the system's report of an earlier datagram that went nowhere, the host still
// hears the next datagram.
TEST_F(NetworkSystemTest, AFailedDatagramReceiveLeavesTheHostHearing) {
  const int fd = Keep(BoundSocket(SOCK_DGRAM, Loopback(9), 0));
  const sockaddr_in to = Address(Loopback(2), TestPort());
  ScriptedSocketCalls calls;
  struct Case {
    const char* name;
    size_t overlong;  // bytes of a datagram sent first, 0 for none
    std::vector<SocketAnswer> receives;
  };
  const Case cases[] = {
      {"a datagram longer than a batch", kLanBatchSize + 40, {}},
      {"an error the system reports", 0, {Fail(ECONNREFUSED)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    calls.ScriptDatagramReceives(k.receives);
    if (k.overlong > 0) {
      const std::vector<uint8_t> big(k.overlong, 0x21);
      ASSERT_EQ(sendto(fd, big.data(), big.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof(to)),
                static_cast<ssize_t>(big.size()));
    }
    const std::vector<uint8_t> bytes = Packet(1, {5, 6});
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
    LanChannelMessage out{};
    ASSERT_TRUE(PollForMessage(&out));
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), (std::vector<uint8_t>{5, 6}));
  }
}

TEST_F(NetworkSystemTest, ConnectingToAKnownAddressReturnsItsConnection) {
  int client = -1;
  LanConnection* c = AcceptStream(&client);
  ASSERT_NE(c, nullptr);
  LanConnectParams params{0, platform::kInvalidSocket, {}, TestPort(), TestPort()};
  params.address.Set(Loopback(9));
  EXPECT_EQ(net_.ConnectPeer(params), c);
}

TEST_F(NetworkSystemTest, OutgoingStreamComesFromTheCabinetAddress) {
  const int server = Keep(BoundSocket(SOCK_STREAM, Loopback(9), TestPort()));
  ASSERT_GE(server, 0);
  listen(server, 4);
  LanConnectParams params{0, platform::kInvalidSocket, {}, TestPort(), TestPort()};
  params.address.Set(Loopback(9));
  LanConnection* c = net_.ConnectPeer(params);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetState(), kLanConnecting);
  EXPECT_STREQ(c->GetAddress()->text, "127.0.0.9");
  sockaddr_in from{};
  socklen_t length = sizeof(from);
  const int accepted = Keep(accept(server, reinterpret_cast<sockaddr*>(&from), &length));
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(from.sin_addr.s_addr, Loopback(2));
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanConnected);
}

TEST_F(NetworkSystemTest, FailedConnectIsGivenUpAndCanBeRetried) {
  LanConnectParams params{0, platform::kInvalidSocket, {}, TestPort(), TestPort()};
  params.address.Set(Loopback(10));  // nobody listens there
  LanConnection* c = net_.ConnectPeer(params);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 100 && c->GetState() == kLanConnecting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    net_.Poll();
  }
  EXPECT_EQ(c->GetState(), kLanClosing);
  net_.Poll();
  net_.Poll();
  EXPECT_EQ(c->GetState(), kLanFree);
  EXPECT_NE(net_.ConnectPeer(params), nullptr) << "a new attempt";
}

TEST_F(NetworkSystemTest, WithAllSevenPeersBusyANewStreamIsClosed) {
  for (int i = 0; i < kLanPeerCount; ++i) {
    ASSERT_GE(Keep(ConnectFrom(Loopback(20 + i), Loopback(2), TestPort())), 0);
    const LanPeerId id = Loopback(20 + i);
    ASSERT_TRUE(PollUntil([&] { return net_.FindConnection(&id) != nullptr; }))
        << "the stream from 127.0.0." << 20 + i << " takes a peer";
  }
  EXPECT_EQ(net_.IsIdle(), 0);
  const int eighth = Keep(ConnectFrom(Loopback(40), Loopback(2), TestPort()));
  ASSERT_GE(eighth, 0);
  ASSERT_TRUE(PollUntil([&] { return Readable(eighth, 0); }));
  uint8_t byte = 0;
  EXPECT_LE(recv(eighth, &byte, 1, 0), 0) << "closed by the cabinet";
  const LanPeerId id = Loopback(40);
  EXPECT_EQ(net_.FindConnection(&id), nullptr);
}

TEST_F(NetworkSystemTest, ListenerListHoldsSixteenWithoutDuplicates) {
  CountingListener more[16];
  EXPECT_EQ(net_.AddListener(&listener_), 1);
  EXPECT_EQ(net_.GetListenerCount(), 1);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(net_.AddListener(&more[i]), 1);
  EXPECT_EQ(net_.AddListener(&more[15]), 0);
  net_.RemoveListener(&more[0]);
  EXPECT_EQ(net_.GetListenerCount(), 15);
}

TEST_F(NetworkSystemTest, OnlyAddressesOfTheOwnSubnetAreHeard) {
  EXPECT_EQ(net_.IsInsideLan(Loopback(77)), 1);
  EXPECT_EQ(net_.IsInsideLan(htonl(0x0A000001u)), 0);
  LanConnectParams params{0, platform::kInvalidSocket, {}, TestPort(), TestPort()};
  params.address.Set(htonl(0x0A000001u));
  EXPECT_EQ(net_.ConnectPeer(params), nullptr);
}

TEST(NetworkSystemStopped, EveryOperationIsInert) {
  NetworkSystem net;
  EXPECT_EQ(net.OpenListener(TestPort(), TestPort()), nullptr);
  EXPECT_EQ(net.IsIdle(), 1);
  EXPECT_EQ(net.GetLinkState(), kLanLinkIdle);
  CountingListener listener;
  EXPECT_EQ(net.AddListener(&listener), 0);
  LanConnectParams params{0, platform::kInvalidSocket, {}, TestPort(), TestPort()};
  EXPECT_EQ(net.ConnectPeer(params), nullptr);
}

// A cabinet that cannot listen tells its operator what to change: another cabinet holds its port
// on its address, or its address is none of this machine's (192.0.2.1 is a documentation address
// that no machine has). The other cabinet may take the port before this one binds it (the bind
// fails) or between its bind and its listen (the listen fails): either way the port is taken.
// The host stays free and the cabinet plays without its LAN.
TEST(NetworkSystemListen, AFailedListenSaysWhetherThePortIsTakenOrTheAddressIsNotLocal) {
  std::ifstream nonLocalBind("/proc/sys/net/ipv4/ip_nonlocal_bind");
  int nonLocal = 0;
  const bool bindsAnyAddress = nonLocalBind >> nonLocal && nonLocal != 0;
  const std::string port = std::to_string(TestPort());
  const std::string taken =
      "LAN: port " + port + " on 127.0.0.2 is taken (another cabinet on this address?)";
  enum class Other { kNone, kListensBeforeTheBind, kListensBeforeTheListen };
  struct Case {
    const char* name;
    const char* address;
    Other other;
    std::string said;
    std::string notSaid;
  };
  const Case cases[] = {
      {"address not local", "192.0.2.1", Other::kNone,
       "LAN: 192.0.2.1 is not an address of this machine; give --lan-address", "is taken"},
      {"port taken before the bind", "127.0.0.2", Other::kListensBeforeTheBind, taken, "not an address"},
      {"port taken before the listen", "127.0.0.2", Other::kListensBeforeTheListen, taken,
       "cannot listen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other == Other::kNone && bindsAnyAddress) continue;  // this machine binds any address
    const int other = c.other == Other::kListensBeforeTheBind
                          ? BoundSocket(SOCK_STREAM, Loopback(2), TestPort())
                          : -1;
    if (other >= 0) {
      ASSERT_EQ(listen(other, 1), 0);
    }
    platform::SetListenFailure(c.other == Other::kListensBeforeTheListen);
    UseCabinetAddress(2);
    platform::Settings().lanAddress = c.address;
    platform::DebugCapture said;
    NetworkSystem& net = NetworkSystem::Instance();
    ASSERT_EQ(net.Start(), kOk);
    LanConnection* host = net.OpenListener(TestPort(), TestPort());
    platform::SetListenFailure(false);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetState(), kLanFree);
    EXPECT_TRUE(said.Contains(c.said)) << (said.Texts().empty() ? "" : said.Texts().back());
    EXPECT_FALSE(said.Contains(c.notSaid));
    net.Stop();
    ForgetCabinetAddress();
    if (other >= 0) close(other);
  }
}

}  // namespace
