#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LanCabinet.h"
#include "LanTestSupport.h"
#include "support/ScratchDirectory.h"

namespace {

using namespace lantest;

constexpr const char* kBroadcast = "127.255.255.255";

// A safety net: the cabinets count frames; a cabinet held up this long has hung.
constexpr int kTimeoutMs = 240000;

CabinetSpec Spec(const char* address, int32_t peerType, int32_t group) {
  return CabinetSpec{address, kBroadcast, TestPort(), peerType, group, kLanInGroup};
}

int MasterWindowThenEstablished() {
  Cabinet c(Spec("127.0.0.2", kLanPeerMaster, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  c.Frame();
  if (c.Role()->GetState() != 1 || c.Role()->GetResult() != kRoleEstablished) {
    return Fail(2, "inside the window: state 1, result 1");
  }
  int frames = 1;
  while (c.Role()->GetState() != 0 && frames < 900) {
    c.Frame();
    ++frames;
  }
  if (c.Role()->GetState() != 0 || c.Role()->GetResult() != kRoleEstablished) {
    return Fail(3, "established after the window");
  }
  if (frames < 630) return Fail(4, "the window lasts 630 frames");
  if (*c.Role()->GetMasterId() != Loopback(2)) return Fail(5, "the master's id is its own");
  const LanPeerId slave = Loopback(3);
  if (!c.RunUntil([&] {
        const MatchMember* m = MatchSession::Instance().FindMember(&slave);
        return m != nullptr && m->GetGroup() == 0 && std::string(m->GetName()) == "slave-3";
      }, 4000)) {
    return Fail(6, "the slave's entry is recorded");
  }
  c.RunFrames(300);
  return 0;
}

int SlaveJoins() {
  Cabinet c(Spec("127.0.0.3", kLanPeerSlave, 0));
  NetworkSystem::Instance().GetHost();
  if (!c.StartSession()) return Fail(1, "session starts");
  NetworkSystem::Instance().GetHost()->SetName("slave-3");
  c.Frame();
  if (c.Role()->GetState() != 1 || c.Role()->GetResult() != kRoleMasterNotFound) {
    return Fail(2, "searching: state 1, result 4");
  }
  if (!c.RunUntil([&] { return c.Established(); }, 4000)) return Fail(3, "established");
  if (*c.Role()->GetMasterId() != Loopback(2)) return Fail(4, "the master is 127.0.0.2");
  if (c.Members() != 2) return Fail(5, "itself and the master");
  c.RunFrames(50);
  return 0;
}

TEST(MatchSessionProcesses, MasterWindowThenASlaveFindsAndJoinsIt) {
  const std::vector<pid_t> cabinets = SpawnCabinets({MasterWindowThenEstablished, SlaveJoins});
  EXPECT_EQ(Join(cabinets[1], kTimeoutMs), 0);
  EXPECT_EQ(Join(cabinets[0], kTimeoutMs), 0);
}

// The master drops its stream to the slave: the slave learns that the master is lost (result 2),
// that it is back at the master's next notice (result 3), and reconnects (result 1).
int MasterDropsItsSlave() {
  Cabinet c(Spec("127.0.0.2", kLanPeerMaster, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  if (!c.RunUntil([&] { return c.Established() && c.Members() == 2; }, 4000)) {
    return Fail(2, "the slave joined");
  }
  c.RunFrames(100);
  NetworkSystem::Instance().DisconnectPeer(Loopback(3));
  if (!c.RunUntil([&] { return c.Members() == 1; }, 100)) return Fail(3, "the slave is gone");
  if (!c.RunUntil([&] { return c.Members() == 2; }, 4000)) return Fail(4, "the slave is back");
  c.RunFrames(200);
  return 0;
}

int SlaveReconnects() {
  Cabinet c(Spec("127.0.0.3", kLanPeerSlave, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  if (!c.RunUntil([&] { return c.Established(); }, 4000)) return Fail(2, "established");
  if (!c.RunUntil([&] { return c.Role()->GetResult() == kRoleMasterLost; }, 1000)) {
    return Fail(3, "the master is lost");
  }
  if (*c.Role()->GetMasterId() != 0) return Fail(4, "no master id while lost");
  if (!c.RunUntil([&] { return c.Role()->GetResult() == kRoleMasterBack; }, 1000)) {
    return Fail(5, "the master's notice brings it back");
  }
  if (c.Role()->Reconnect() != 1) return Fail(6, "reconnection starts");
  if (!c.RunUntil([&] { return c.Established(); }, 2000)) return Fail(7, "established again");
  if (c.Members() != 2) return Fail(8, "itself and the master");
  c.RunFrames(50);
  return 0;
}

TEST(MatchSessionProcesses, ASlaveThatLostItsMasterReconnectsAtItsNotice) {
  const std::vector<pid_t> cabinets = SpawnCabinets({MasterDropsItsSlave, SlaveReconnects});
  EXPECT_EQ(Join(cabinets[1], kTimeoutMs), 0);
  EXPECT_EQ(Join(cabinets[0], kTimeoutMs), 0);
}

// A master that its machine holds up while a slave joins: after its window it leaves the
// lockstep and plays a frame only every 1.5 s, while the slave plays its frames as fast as a
// millisecond's sleep lets it. The slave waits for the master's list for the 5 s that its 300
// frames stand for, not for 300 of its fast frames, and joins.
constexpr auto kSlowMasterFrame = std::chrono::milliseconds(1500);

int SlowMaster() {
  Cabinet c(Spec("127.0.0.2", kLanPeerMaster, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  if (!c.RunUntil([&] { return c.Role()->GetState() == 0; }, 900)) return Fail(2, "its window");
  Lockstep::Leave();
  const LanPeerId slave = Loopback(3);
  const auto joined = [&] {
    const MatchMember* m = MatchSession::Instance().FindMember(&slave);
    return m != nullptr && std::string(m->GetName()) == "slave-3";
  };
  for (int frame = 0; frame < 40 && !joined(); ++frame) {
    std::this_thread::sleep_for(kSlowMasterFrame);
    c.Frame();
  }
  if (!joined()) return Fail(3, "the slave's entry is recorded");
  // The list went out in the frame that read the entry; the slave's hello comes back later.
  for (int frame = 0; frame < 3; ++frame) {
    std::this_thread::sleep_for(kSlowMasterFrame);
    c.Frame();
  }
  return 0;
}

int FastSlave() {
  Cabinet c(Spec("127.0.0.3", kLanPeerSlave, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  NetworkSystem::Instance().GetHost()->SetName("slave-3");
  const auto safety = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!c.Established()) {
    if (c.Role()->GetState() == 0) return Fail(2, "the slave gave up on its master");
    if (std::chrono::steady_clock::now() > safety) return Fail(3, "established within 2 min");
    c.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (*c.Role()->GetMasterId() != Loopback(2)) return Fail(4, "the master is 127.0.0.2");
  return 0;
}

TEST(MatchSessionProcesses, ASlaveWaitsForTheListOfAMasterThatItsMachineHoldsUp) {
  const std::vector<pid_t> cabinets = SpawnCabinets({SlowMaster, FastSlave});
  EXPECT_EQ(Join(cabinets[1], kTimeoutMs), 0);
  EXPECT_EQ(Join(cabinets[0], kTimeoutMs), 0);
}

// A master that meets another master of its group inside its window ends with result 5; a
// master of another group is not concerned.
int LoneMaster(const char* address, int32_t group) {
  Cabinet c(Spec(address, kLanPeerMaster, group));
  if (!c.StartSession()) return 100;
  c.RunUntil([&] { return c.Role()->GetState() == 0; }, 1200);
  return c.Role()->GetResult();
}

TEST(MatchSessionProcesses, TwoMastersOfOneGroupBothFindAnother) {
  const std::vector<pid_t> cabinets = SpawnCabinets({[] { return LoneMaster("127.0.0.2", 0); },
                                                     [] { return LoneMaster("127.0.0.3", 0); },
                                                     [] { return LoneMaster("127.0.0.4", 1); }});
  EXPECT_EQ(Join(cabinets[0], kTimeoutMs), kRoleAnotherMaster);
  EXPECT_EQ(Join(cabinets[1], kTimeoutMs), kRoleAnotherMaster);
  EXPECT_EQ(Join(cabinets[2], kTimeoutMs), kRoleEstablished);
}

// Three cabinets of one group: every one ends connected to the two others; then all enter and
// search. 127.0.0.2 and 127.0.0.3 ask each other first and pair; 127.0.0.4 finds both taken and
// ends without an opponent.
// The cabinets enter at one frame of the lockstep and search at a later one; 127.0.0.4 searches
// some frames after the two others, when they have paired and left.
constexpr int64_t kEnterFrame = 1000;
constexpr int64_t kSearchFrame = kEnterFrame + 30;
constexpr int64_t kLateSearchFrame = kSearchFrame + 30;

int Negotiate(const char* address, int32_t peerType, int32_t seed, int64_t searchAt,
              const std::string& out) {
  Cabinet c(Spec(address, peerType, 0));
  if (!c.StartSession()) return Fail(1, "session starts");
  if (!c.RunUntil([&] { return c.Established() && c.Members() == 3; }, kEnterFrame)) {
    return Fail(2, "established with both others before the entry frame");
  }
  lantest::FillMatchableSetup(4, seed);
  LanMatch* match = c.Match();
  c.RunUntil([&] { return Lockstep::Frame() >= kEnterFrame; }, kEnterFrame);
  match->Enter();
  c.RunUntil([&] { return Lockstep::Frame() >= searchAt; }, kLateSearchFrame);
  // A cabinet asked a moment before its own search has accepted already (state 1).
  const int32_t started = match->StartSearch();
  if (started != 0 && started != kLanMatchNegotiating) {
    std::fprintf(stderr, "%s: search answered %d\n", address, started);
    return Fail(4, "the search starts");
  }
  const auto settled = [&] {
    return !match->IsSearching() && match->GetState() != kLanMatchNegotiating;
  };
  if (!c.RunUntil(settled, 2000)) return Fail(5, "the search ends");
  std::ofstream file(out, std::ios::binary);
  uint8_t bytes[kLanMessageBufferSize] = {};
  BinaryStream stream(bytes, sizeof(bytes), BinaryStreamMode::kWrite);
  match->GetMatchData().Write(stream);
  const int32_t words[4] = {match->GetState(), static_cast<int32_t>(*match->GetOpponentId()),
                            match->GetOwnSide(), match->GetRequesterSide()};
  file.write(reinterpret_cast<const char*>(words), sizeof(words));
  file.write(reinterpret_cast<const char*>(bytes), stream.GetPosition());
  file.close();
  c.RunFrames(400);
  return 0;
}

struct Outcome {
  int32_t state, opponent, ownSide, requesterSide;
  std::vector<uint8_t> data;
};

Outcome ReadOutcome(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> all((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  Outcome o{-1, 0, -1, -1, {}};
  if (all.size() < 16) return o;
  std::memcpy(&o.state, all.data(), 4);
  std::memcpy(&o.opponent, all.data() + 4, 4);
  std::memcpy(&o.ownSide, all.data() + 8, 4);
  std::memcpy(&o.requesterSide, all.data() + 12, 4);
  o.data.assign(all.begin() + 16, all.end());
  return o;
}

TEST(MatchSessionProcesses, NegotiationPairsTheTwoLowestAndLeavesTheThirdUnmatched) {
  ScratchDirectory dir;
  const std::string fa = dir.File("a");
  const std::string fb = dir.File("b");
  const std::string fc = dir.File("c");
  const std::vector<pid_t> cabinets = SpawnCabinets(
      {[&] { return Negotiate("127.0.0.2", kLanPeerMaster, 11, kSearchFrame, fa); },
       [&] { return Negotiate("127.0.0.3", kLanPeerSlave, 22, kSearchFrame, fb); },
       [&] { return Negotiate("127.0.0.4", kLanPeerSlave, 33, kLateSearchFrame, fc); }});
  const int va = Join(cabinets[0], kTimeoutMs);
  const int vb = Join(cabinets[1], kTimeoutMs);
  const int vc = Join(cabinets[2], kTimeoutMs);
  ASSERT_EQ(va, 0);
  ASSERT_EQ(vb, 0);
  ASSERT_EQ(vc, 0);
  const Outcome oa = ReadOutcome(fa);
  const Outcome ob = ReadOutcome(fb);
  const Outcome oc = ReadOutcome(fc);
  EXPECT_EQ(oa.state, kLanMatchMatched);
  EXPECT_EQ(ob.state, kLanMatchMatched);
  EXPECT_EQ(static_cast<uint32_t>(oa.opponent), Loopback(3));
  EXPECT_EQ(static_cast<uint32_t>(ob.opponent), Loopback(2));
  EXPECT_EQ(oa.data, ob.data) << "both hold one match";
  EXPECT_NE(oa.ownSide, ob.ownSide) << "and play opposite sides";
  EXPECT_EQ(oa.requesterSide, ob.requesterSide);
  EXPECT_EQ(oc.state, kLanMatchIdle);
  EXPECT_EQ(oc.opponent, 0);
  // One of the two built the match: its seed.
  ASSERT_GE(oa.data.size(), 20u);
  int32_t seed = 0;
  std::memcpy(&seed, oa.data.data() + 16, 4);
  EXPECT_TRUE(seed == 11 || seed == 22);
}

}  // namespace
