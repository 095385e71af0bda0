#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "battle/BattleSystem.h"
#include "battle/modules/NetCardUpdate.h"
#include "battle/modules/NetInputSync.h"
#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "net/lan/LanCardDigest.h"
#include "net/lan/LanChannelTable.h"
#include "net/lan/LanMatch.h"
#include "net/lan/MatchSession.h"
#include "net/lan/NetworkSystem.h"
#include "net/lan/LanTestSupport.h"
#include "platform/system/Clock.h"

namespace {

BattleSetup LanSetup(int32_t kind0, int32_t kind1, int32_t lan) {
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  setup.players[0].playerKind = kind0;
  setup.players[1].playerKind = kind1;
  setup.lanFlag = lan;
  return setup;
}

RoundStartInfo Round(int32_t index) {
  RoundStartInfo info{};
  info.roundIndex = index;
  return info;
}

// One frame as the battle runs it: the command task gives the local inputs and sends them, then
// "NET MAIN" steps.
void Frame(NetInputSync& sync, uint32_t word0, uint32_t word1) {
  sync.SetLocalInput(0, word0);
  sync.SetLocalInput(1, word1);
  sync.SendInputs();
  sync.RunMain();
}

TEST(NetSyncMessage, LayoutOnTheWire) {
  const NetSyncMessage m{1, 3, 1, 0, 0x01020304, static_cast<int32_t>(0xA0B0C0D0u)};
  uint8_t bytes[12];
  std::memcpy(bytes, &m, 12);
  const uint8_t expected[12] = {1, 3, 1, 0, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
}

TEST(NetInputSync, MasksFollowThePlayerKinds) {
  struct Case {
    int32_t kind0, kind1;
    uint32_t local, remote;
  };
  const Case cases[] = {
      {0, 1, 1, 2},  // LAN: own side 0
      {1, 0, 2, 1},
      {0, 2, 1, 0},  // a computer player is local only without humans
      {2, 2, 3, 0},
      {0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    NetInputSync sync;
    const BattleSetup setup = LanSetup(c.kind0, c.kind1, 0);
    sync.Load(&setup);
    EXPECT_EQ(sync.GetLocalMask(), c.local) << c.kind0 << "," << c.kind1;
    EXPECT_EQ(sync.GetRemoteMask(), c.remote) << c.kind0 << "," << c.kind1;
    EXPECT_EQ(sync.GetMode(), 0);
  }
}

TEST(NetInputSync, LocalInputsPlayOneFrameLater) {
  NetInputSync sync;
  const BattleSetup setup = LanSetup(0, 0, 0);
  sync.Load(&setup);
  const RoundStartInfo info = Round(0);
  sync.Start(&info);
  EXPECT_EQ(sync.GetState(), kSyncLocal);
  Frame(sync, 0x11, 0x22);
  EXPECT_EQ(sync.GetPlayerInput(0), 0u) << "frame 0 plays input 0";
  EXPECT_EQ(sync.GetPlayerInput(1), 0u);
  Frame(sync, 0x33, 0x44);
  EXPECT_EQ(sync.GetPlayerInput(0), 0x11u);
  EXPECT_EQ(sync.GetPlayerInput(1), 0x22u);
  Frame(sync, 0, 0);
  EXPECT_EQ(sync.GetPlayerInput(0), 0x33u);
  EXPECT_EQ(sync.GetPlayerInput(2), 0u);
  EXPECT_EQ(BattleSystem::Instance().TestHaltFlags(kNetHaltFlag), 0u);
  sync.Stop();
  sync.Unload();
  EXPECT_EQ(sync.GetMode(), -1);
}

TEST(NetInputSync, LocalSkipIsGivenByTheSkipButton) {
  NetInputSync sync;
  const BattleSetup setup = LanSetup(0, 2, 0);
  sync.Load(&setup);
  const RoundStartInfo info = Round(0);
  sync.Start(&info);
  EXPECT_EQ(sync.CheckSkip(), 0);
  Frame(sync, kSkipButton, 0);
  Frame(sync, 0, 0);  // the skip button is now the agreed input
  EXPECT_EQ(sync.CheckSkip(), 0) << "the signal is given";
  EXPECT_EQ(sync.GetSignals(0, kSignalSkip), 1u);
  EXPECT_EQ(sync.CheckSkip(), 1);
  EXPECT_EQ(sync.GetSignals(0, kSignalSkip), 0u) << "and cleared once answered";
}

// On a link: no cabinet answers, so the first frames wait for the start signal, and after 480
// waiting frames the peers are disconnected.
class NetInputSyncLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(NetworkSystem::Instance().Start(), kOk);
    const BattleSetup setup = LanSetup(0, 1, 1);
    sync_.Load(&setup);
    const RoundStartInfo info = Round(2);
    sync_.Start(&info);
  }
  void TearDown() override {
    sync_.Stop();
    sync_.Unload();
    NetworkSystem::Instance().Stop();
    BattleSystem::Instance().ClearHaltFlags(kNetHaltFlag);
  }
  void PushFromOpponent(const NetSyncMessage& m) {
    uint8_t bytes[12];
    std::memcpy(bytes, &m, 12);
    LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelInput);
    ASSERT_NE(channel, nullptr);
    channel->Push(LanChannelMessage{0, 12, bytes, kLanTcp}, sync_.GetOpponentId());
  }
  NetInputSync sync_;
};

TEST_F(NetInputSyncLinkTest, WaitsForTheStartSignalsThenForInputs) {
  EXPECT_EQ(sync_.GetState(), kSyncWaitStart);
  sync_.RunMain();
  EXPECT_NE(BattleSystem::Instance().TestHaltFlags(kNetHaltFlag), 0u);
  EXPECT_EQ(sync_.GetStallCount(), 1);
  // The remote start signal arrives, but the own signal never left: still waiting.
  PushFromOpponent(NetSyncMessage{1, 2, 0, 0, kSignalStart, 0});
  sync_.RunMain();
  EXPECT_EQ(sync_.GetSignals(2, kSignalStart), 2u);
  EXPECT_EQ(sync_.GetState(), kSyncWaitStart);
  // Messages of other players, of the local player and of unknown senders change nothing.
  PushFromOpponent(NetSyncMessage{0, 2, 0, 0, kSignalStop, 0});
  PushFromOpponent(NetSyncMessage{0xFF, 2, 0, 0, kSignalStop, 0});
  sync_.RunMain();
  EXPECT_EQ(sync_.GetSignals(2, kSignalStop), 0u);
}

TEST_F(NetInputSyncLinkTest, WaitingFramesAreCountedAndKeepTheBattleHalted) {
  for (int i = 0; i < 479; ++i) sync_.RunMain();
  EXPECT_EQ(sync_.GetStallCount(), 479);
  sync_.RunMain();
  EXPECT_EQ(sync_.GetStallCount(), 480);
  EXPECT_NE(BattleSystem::Instance().TestHaltFlags(kNetHaltFlag), 0u) << "the battle stays halted";
}

// The peers are given up only when the stall has lasted both 480 waiting frames and the 8
// seconds those stand for at 60 frames a second, on a clock the test sets (6000 ticks a second)
// and moves before each frame. A cabinet whose frames run fast (unpaced, or catching up after a
// stall of its own) waits the 8 seconds, so an opponent that stands still for 5 seconds is kept;
// a slow one waits the 480 frames.
TEST(NetInputSyncStall, GivesUpAfter480WaitingFramesThatLastedEightSeconds) {
  struct Case {
    const char* name;
    int64_t ticksPerFrame;
    int32_t kept;  // waiting frames after which the peer is still there
    int32_t cut;   // the waiting frame that disconnects it; -1 none
  };
  const Case cases[] = {
      {"60 frames a second", 100, 479, 480},
      {"500 frames a second: 5 s kept, 8 s cut", 12, 3999, 4000},
      {"30 frames a second", 200, 479, 480},
      {"a clock that stands still", 0, 4000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ManualClock clock(6000);
    platform::SetClock(&clock);
    NetworkSystem& net = NetworkSystem::Instance();
    ASSERT_EQ(net.Start(), kOk);
    // A peer still connecting to a cabinet that is not there: only a give-up closes it.
    net.UseLoopback();
    LanConnectParams params{};
    params.address.Set(lantest::Loopback(2));
    params.udpPort = params.tcpPort = lantest::TestPort();
    LanConnection* peer = net.ConnectPeer(params);
    ASSERT_NE(peer, nullptr);
    NetInputSync sync;
    const BattleSetup setup = LanSetup(0, 1, 1);
    sync.Load(&setup);
    const RoundStartInfo info = Round(0);
    sync.Start(&info);
    for (int32_t frame = 1; frame <= c.kept; ++frame) {
      clock.Advance(c.ticksPerFrame);
      sync.RunMain();
    }
    EXPECT_EQ(sync.GetStallCount(), c.kept);
    EXPECT_EQ(peer->GetState(), kLanConnecting) << "after " << c.kept << " waiting frames";
    if (c.cut > 0) {
      for (int32_t frame = c.kept + 1; frame <= c.cut; ++frame) {
        clock.Advance(c.ticksPerFrame);
        sync.RunMain();
      }
      EXPECT_EQ(peer->GetState(), kLanClosing) << "after " << c.cut << " waiting frames";
    }
    sync.Stop();
    sync.Unload();
    net.Stop();
    platform::SetClock(nullptr);
    BattleSystem::Instance().ClearHaltFlags(kNetHaltFlag);
  }
}

// The stall is timed from the last frame played, not from the start of the round: a battle that
// has played ten seconds at 60 frames a second, and whose opponent then stops sending while this
// cabinet's frames run fast (1000 a second), keeps the opponent through the 480th waiting frame
// and on for the whole 8 seconds, and gives it up at the 8000th. The opponent is a cabinet whose
// stream is connected and whose messages the test puts into the input channel, on the clock the
// test sets (6000 ticks a second).
// A networked sync of player 0 on this cabinet (127.0.0.2) against player 1 on a cabinet that a
// plain listening socket on 127.0.0.3 stands for: the stream is connected and the LAN match names
// that cabinet as the opponent; the test hands the sync the opponent's messages itself.
class NetInputSyncOnAStream {
 public:
  explicit NetInputSyncOnAStream(platform::ManualClock* clock) {
    platform::SetClock(clock);
    lantest::UseCabinetAddress(2);
    EXPECT_EQ(net_.Start(), kOk);
    MatchSession& session = MatchSession::Instance();
    session.Init();
    updates_ = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
    session.Start(MatchSessionParams{0, kLanPeerMaster, kLanInGroup, updates_, nullptr});
    cabinet_ = lantest::BoundSocket(SOCK_STREAM, lantest::Loopback(3), lantest::TestPort());
    EXPECT_GE(cabinet_, 0);
    EXPECT_EQ(listen(cabinet_, 1), 0);
    LanConnectParams params{};
    params.address.Set(lantest::Loopback(3));
    params.udpPort = params.tcpPort = lantest::TestPort();
    peer = net_.ConnectPeer(params);
    for (int i = 0; peer != nullptr && i < 200 && peer->GetState() != kLanConnected; ++i) {
      net_.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (session.GetMatch() != nullptr) session.GetMatch()->SetOpponent(&opponent);
    const BattleSetup setup = LanSetup(0, 1, 1);
    sync.Load(&setup);
    const RoundStartInfo info = Round(0);
    sync.Start(&info);
  }
  ~NetInputSyncOnAStream() {
    sync.Stop();
    sync.Unload();
    close(cabinet_);
    MatchSession::Instance().Release();
    net_.Stop();
    TaskManager::Instance().DestroyTaskList(updates_);
    lantest::ForgetCabinetAddress();
    platform::SetClock(nullptr);
    BattleSystem::Instance().ClearHaltFlags(kNetHaltFlag);
  }
  bool Connected() const {
    return peer != nullptr && peer->GetState() == kLanConnected && sync.GetOpponentId() == opponent;
  }
  void FromOpponent(const NetSyncMessage& m) {
    uint8_t bytes[12];
    std::memcpy(bytes, &m, 12);
    LanChannel* channel = LanChannelTable::Instance().GetChannel(kLanChannelInput);
    ASSERT_NE(channel, nullptr);
    channel->Push(LanChannelMessage{0, 12, bytes, kLanTcp}, opponent);
  }

  const LanPeerId opponent = lantest::Loopback(3);
  NetInputSync sync;
  LanConnection* peer = nullptr;

 private:
  NetworkSystem& net_ = NetworkSystem::Instance();
  TaskList* updates_ = nullptr;
  int cabinet_ = -1;
};

TEST(NetInputSyncStall, AStallAfterSecondsOfPlayStillWaitsItsFullEightSeconds) {
  platform::ManualClock clock(6000);
  NetInputSyncOnAStream link(&clock);
  ASSERT_TRUE(link.Connected());
  NetInputSync& sync = link.sync;
  link.FromOpponent(NetSyncMessage{1, 0, 0, 0, kSignalStart, 0});
  // Ten seconds of play: each frame the opponent's input for the frame to play arrives.
  for (int32_t frame = 0; frame < 600; ++frame) {
    clock.Advance(100);
    sync.SetLocalInput(0, 0x10);
    sync.SendInputs();
    link.FromOpponent(NetSyncMessage{1, 0, 1, 0, sync.GetAppliedFrame(), 0x20});
    sync.RunMain();
  }
  ASSERT_GE(sync.GetAppliedFrame(), 590) << "the battle played";
  ASSERT_EQ(sync.GetStallCount(), 0);
  // The opponent stops; this cabinet's frames run at 1000 a second.
  const auto wait = [&](int32_t frames) {
    for (int32_t frame = 0; frame < frames; ++frame) {
      clock.Advance(6);
      sync.SendInputs();
      sync.RunMain();
    }
  };
  wait(480);
  EXPECT_EQ(link.peer->GetState(), kLanConnected) << "480 waiting frames of 0.48 s";
  wait(7999 - 480);
  EXPECT_EQ(sync.GetStallCount(), 7999);
  EXPECT_EQ(link.peer->GetState(), kLanConnected) << "7999 waiting frames, just under 8 s";
  wait(1);
  EXPECT_EQ(link.peer->GetState(), kLanClosing) << "given up when the stall reaches 8 s";
}

// The other cabinet ran ahead while this one was held up: its inputs of frames 1 to 3 and its
// stop signal (it reached the round's end at frame 3) arrive together. This cabinet plays frames
// 1 to 3 with those inputs, as the other did, and only then, with no more inputs of the round to
// come, plays on with frame 3's. Taking the stop at once played frames 1 to 3 with frame 0's.
// The same holds for the other cabinet's start of the next round.
TEST(NetInputSyncRoundEnd, TheOtherCabinetsEndStillPlaysTheFramesItSentInputsFor) {
  for (const int32_t signal : {kSignalStop, kSignalStart}) {
    platform::ManualClock clock(6000);
    NetInputSyncOnAStream link(&clock);
    ASSERT_TRUE(link.Connected());
    NetInputSync& sync = link.sync;
    link.FromOpponent(NetSyncMessage{1, 0, 0, 0, kSignalStart, 0});
    sync.RunMain();
    ASSERT_EQ(sync.GetState(), kSyncRunning);
    for (int32_t frame = 1; frame <= 3; ++frame) {
      link.FromOpponent(NetSyncMessage{1, 0, 1, 0, frame, 0x100 + frame});
    }
    const uint8_t row = signal == kSignalStop ? 0 : 1;  // the next round's row for its start
    link.FromOpponent(NetSyncMessage{1, row, 0, 0, signal, 0});
    const uint32_t expected[6] = {0, 0x101, 0x102, 0x103, 0x103, 0x103};
    for (int32_t frame = 0; frame < 6; ++frame) {
      Frame(sync, 0x10, 0);
      EXPECT_EQ(sync.GetPlayerInput(1), expected[frame]) << "signal " << signal << " frame " << frame;
      EXPECT_EQ(sync.GetState(), frame < 4 ? kSyncRunning : kSyncStopping) << "frame " << frame;
      EXPECT_EQ(BattleSystem::Instance().TestHaltFlags(kNetHaltFlag), 0u) << "frame " << frame;
    }
  }
}

TEST(NetCardUpdate, FinishKindsPackThreeBitsPerKindInTheirOrder) {
  // Won rounds finished by kinds 1, 1, 2, 6: kind 1 is slot 0, kind 2 slot 4, kind 6 slot 6.
  const int32_t won[8] = {1, 1, 2, 6, 0, 0, 0, 4};
  EXPECT_EQ(NetCardUpdate::PackFinishKinds(won, 4), (2u << 0) | (1u << 12) | (1u << 18));
  EXPECT_EQ(NetCardUpdate::PackFinishKinds(won, 0), 0u);
}

TEST(LanCardDigest, KeepsACardACardAndTheSameCardEqual) {
  const char card[17] = "1234567812345678";
  char digest[16];
  MakeLanCardDigest(card, digest);
  EXPECT_NE(std::memcmp(digest, card, 16), 0) << "the number does not travel";
  for (char c : digest) EXPECT_TRUE(c >= '0' && c <= '9');
  char again[16];
  MakeLanCardDigest(card, again);
  EXPECT_EQ(std::memcmp(digest, again, 16), 0);
  EXPECT_EQ(NetCardUpdate::IsSameCard(card, digest, 1), 1);
  EXPECT_EQ(NetCardUpdate::IsSameCard(card, card, 0), 1);
  const char other[17] = "1234567812345679";
  EXPECT_EQ(NetCardUpdate::IsSameCard(other, digest, 1), 0);
  const char none[16] = {};
  char kept[16];
  MakeLanCardDigest(none, kept);
  EXPECT_EQ(std::memcmp(kept, none, 16), 0) << "no card stays no card";
}

}  // namespace
