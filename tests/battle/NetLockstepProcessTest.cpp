#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BattleTestWorld.h"
#include "battle/modules/NetInputSync.h"
#include "net/lan/LanCabinet.h"
#include "net/lan/LanTestSupport.h"
#include "support/ScratchDirectory.h"

namespace {

using namespace lantest;

// Two cabinets on 127.0.N.2 (master) and 127.0.N.3 (slave), on the port of the test process, so
// that the tests may run side by side, also with the runs of other worktrees.
constexpr int kTimeoutMs = 120000;

struct LockstepRun {
  const char* address;
  int port;
  int32_t peerType;
  uint32_t inputSeed;
  LanFaultSwitch faults;
  int32_t cutAfterFrames;  // the cabinet cuts its links in the middle of the battle; -1 never
  std::string inBattleFile;  // written when the battle has run some frames; empty: none
};

enum Verdict : int {
  kFinished = 0,
  kNoSession = 1,
  kNotEstablished = 2,
  kNotMatched = 3,
  kNotApplied = 4,
  kNoBattle = 5,
  kNotFinished = 6,
  kCutNotSeen = 7,
  kCutCleanly = 8,
};

// A record file once it is written whole.
bool RecordWritten(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file && file.tellg() == static_cast<std::streamoff>(sizeof(BattleRecord));
}

// The cabinets run their frames as fast as they can, also while they wait for the other one:
// the battle gives up on a cabinet only after its wait has lasted the time of 480 frames at 60 a
// second too, so one descheduled for a while on a busy machine is waited for.
constexpr std::chrono::microseconds kFramePause(300);
constexpr int kInBattleFrames = 300;

// The own player's random input of a frame of a round: a button now and then.
uint32_t InputOf(uint32_t seed, int32_t round, int32_t frame) {
  Random draw(seed * 1000003u + static_cast<uint32_t>(round) * 65537u +
              static_cast<uint32_t>(frame));
  const uint32_t word = draw.NextUInt();
  return (word >> 8) % 8 == 0 ? (word >> 16) & 0x3F : 0;
}

// One cabinet: joins the group, the slave asks the master for a match, both apply the match to
// a battle setup and run the battle with random inputs of their own player. The record goes into
// the file.
int RunCabinet(const LockstepRun& run, const std::string& out, const std::string& otherOut) {
  Cabinet c(CabinetSpec{run.address, "127.255.255.255", run.port, run.peerType, 0, kLanInGroup});
  if (!c.StartSession()) return kNoSession;
  if (!c.RunUntil([&] { return c.Established() && c.Members() == 2; }, 6000)) {
    return kNotEstablished;
  }
  FillMatchableSetup(5, run.peerType == kLanPeerMaster ? 777 : 555);
  LanMatch* match = c.Match();
  match->Enter();
  const auto otherEntered = [&] {
    for (int i = 0; i < c.Members(); ++i) {
      if (MatchSession::Instance().GetMember(i)->GetEntered()) return true;
    }
    return false;
  };
  if (!c.RunUntil(otherEntered, 2000)) return kNotMatched;
  if (run.peerType == kLanPeerSlave) {
    const LanPeerId master = *c.Role()->GetMasterId();
    match->RequestMatch(&master);
  }
  if (!c.RunUntil([&] { return match->GetState() == kLanMatchMatched; }, 2000)) {
    return kNotMatched;
  }
  BattleSetupBuilder builder;
  int32_t ownSide = -1;
  if (!match->ApplyToBattleSetup(&builder, &ownSide)) return kNotApplied;

  BattleTestWorld world;
  world.battle.SetModuleFactory(kModuleNetSync, &CreateNetInputSync);
  world.environment.lan = 1;
  world.environment.localSide = ownSide;
  // Both players are in the game on both cabinets.
  world.environment.entry[0] = world.environment.entry[1] = kEntryPlaying;
  world.inputDeals = true;
  NetworkSystem::Instance().SetFaultSwitch(run.faults);
  if (!world.StartBattle(&builder)) return kNoBattle;
  auto* net = static_cast<NetInputSync*>(world.battle.GetModule(kModuleNetSync));
  if (net == nullptr || net->GetMode() != 1) return kNoBattle;
  world.input = [net](int64_t, uint32_t* w0, uint32_t* w1) {
    *w0 = net->GetPlayerInput(0);
    *w1 = net->GetPlayerInput(1);
  };
  int32_t round = 0;
  int32_t lastSendFrame = 0;
  // The battle waits for the other cabinet's inputs; on a busy machine that cabinet may lag far
  // behind, so the frames also get a wall-clock floor before the battle counts as stuck.
  const auto floor = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto running = [&](int frame) {
    return frame < 30000 || std::chrono::steady_clock::now() < floor;
  };
  for (int frame = 0; running(frame) && !world.battle.IsFinished(); ++frame) {
    if (frame == run.cutAfterFrames) NetworkSystem::Instance().DisconnectAll();
    if (frame == kInBattleFrames && !run.inBattleFile.empty()) std::ofstream(run.inBattleFile) << frame;
    NetworkSystem::Instance().Poll();
    c.UpdateList()->Run();
    // What the command task does before "NET MAIN": the own player's input for the frame to be
    // sent, a function of the round and that frame alone. A cabinet sends ahead of the frames
    // applied by as much as its timing lets it, frames that wait for the other cabinet or whose
    // send was refused send the same frame again, and a round ends wherever its sends had got
    // to: inputs drawn per loop made what the cabinets exchange, and so the match's end, depend
    // on how a busy machine ran them.
    const int32_t sendFrame = net->GetSendFrame();
    if (sendFrame < lastSendFrame) ++round;  // a new round sends from its first frames again
    lastSendFrame = sendFrame;
    net->SetLocalInput(ownSide, InputOf(run.inputSeed, round, sendFrame));
    net->SendInputs();
    world.RunFrame();
    NetworkSystem::Instance().Update();
    std::this_thread::sleep_for(kFramePause);
    if (match->GetState() == kLanMatchOpponentLost ||
        NetworkSystem::Instance().GetLinkState() != kLanLinkPeers) {
      // The link is cut: the battle waits, the session shows the communication error, and the
      // scene ends the battle.
      c.RunFrames(30);
      if (MatchSession::Instance().GetMessageLine()[0] == u'\0') return kCutNotSeen;
      world.battle.Stop();
      world.battle.End();
      return kCutCleanly;
    }
  }
  if (!world.battle.IsFinished()) return kNotFinished;
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(world.battle.GetBattleRecord()), sizeof(BattleRecord));
  file.close();
  // The other cabinet finishes its last frames with this one's link still up.
  c.RunUntil([&] { return RecordWritten(otherOut); }, 2000);
  c.RunFrames(50);
  world.battle.Stop();
  world.battle.End();
  return kFinished;
}

// A battle cabinet paces itself by the other's inputs and its frame pause, not by the tests'
// lockstep board (its battle frames do not end on the board): it leaves the board at once.
int RunFree(const LockstepRun& run, const std::string& out, const std::string& otherOut) {
  Lockstep::Leave();
  return RunCabinet(run, out, otherOut);
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

// Stops the cabinet (SIGSTOP) once it has written `inBattleFile`, and lets it go on (SIGCONT)
// `seconds` later: a cabinet that stands still as a whole, its threads included.
void StallInBattle(pid_t cabinet, const std::string& inBattleFile, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (!std::ifstream(inBattleFile) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::ifstream(inBattleFile)) << "the battle of the cabinet to stop";
  kill(cabinet, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  kill(cabinet, SIGCONT);
}

// `stallSeconds` > 0: the slave stands still that long in the middle of the battle.
void ExpectSameRecords(const char* addressA, const char* addressB, int port,
                       const LanFaultSwitch& faults, int stallSeconds = 0) {
  ScratchDirectory dir;
  const LockstepRun a{addressA, port, kLanPeerMaster, 1001, faults, -1, {}};
  const LockstepRun b{addressB, port, kLanPeerSlave, 2002, faults, -1, dir.File("b-in-battle")};
  const std::vector<pid_t> pids = SpawnCabinets({
      [&] { return RunFree(a, dir.File("a"), dir.File("b")); },
      [&] { return RunFree(b, dir.File("b"), dir.File("a")); },
  });
  const pid_t pa = pids[0];
  const pid_t pb = pids[1];
  if (stallSeconds > 0) StallInBattle(pb, b.inBattleFile, stallSeconds);
  const int va = Join(pa, kTimeoutMs);
  const int vb = Join(pb, kTimeoutMs);
  ASSERT_EQ(va, kFinished);
  ASSERT_EQ(vb, kFinished);
  const std::vector<uint8_t> ra = Bytes(dir.File("a"));
  const std::vector<uint8_t> rb = Bytes(dir.File("b"));
  ASSERT_EQ(ra.size(), sizeof(BattleRecord));
  ASSERT_EQ(rb.size(), sizeof(BattleRecord));
  BattleRecord recordA;
  BattleRecord recordB;
  std::memcpy(&recordA, ra.data(), sizeof(recordA));
  std::memcpy(&recordB, rb.data(), sizeof(recordB));
  // The player kind says whose player is local (0) or on the other cabinet (1): the two
  // cabinets' records differ in it by design.
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(recordA.players[p].setup.playerKind + recordB.players[p].setup.playerKind, 1);
    recordB.players[p].setup.playerKind = recordA.players[p].setup.playerKind;
  }
  // So is the judge's result state: the winner's cabinet ends at once, the loser's offers its
  // player a continue.
  recordB.judgeWord = recordA.judgeWord;
  const uint8_t* ba = reinterpret_cast<const uint8_t*>(&recordA);
  const uint8_t* bb = reinterpret_cast<const uint8_t*>(&recordB);
  for (size_t i = 0; i < sizeof(BattleRecord); i += 4) {
    int32_t x = 0;
    int32_t y = 0;
    std::memcpy(&x, ba + i, 4);
    std::memcpy(&y, bb + i, 4);
    EXPECT_EQ(x, y) << "record word at byte " << i;
  }
  EXPECT_TRUE(recordA.matchWinner == 0 || recordA.matchWinner == 1);
}

TEST(NetLockstepProcesses, TwoCabinetsEndWithTheSameBattleRecord) {
  ExpectSameRecords("127.0.1.2", "127.0.1.3", TestPort(), {});
}

TEST(NetLockstepProcesses, SameRecordWithInputsRefusedDelayedAndReordered) {
  LanFaultSwitch faults;
  faults.channelMask = 1u << kLanChannelInput;
  faults.refusePercent = 20;
  faults.maxDelayFlushes = 4;
  faults.seed = 99;
  ExpectSameRecords("127.0.2.2", "127.0.2.3", TestPort(), faults);
}

// The other cabinet waits 5 s for the stopped one's inputs, running its waiting frames unpaced
// (far more than 480 of them): the link holds and the battle ends alike on both.
TEST(NetLockstepProcesses, ACabinetThatStandsStillFor5SecondsIsWaitedFor) {
  ExpectSameRecords("127.0.4.2", "127.0.4.3", TestPort(), {}, 5);
}

// 12 s is more than the 8 s the battle and the transport wait: the waiting cabinet gives up on
// the link, and the stopped one finds it gone when it goes on; both show the communication error.
TEST(NetLockstepProcesses, ACabinetThatStandsStillFor12SecondsEndsTheBattleOnBoth) {
  ScratchDirectory dir;
  const LockstepRun a{"127.0.5.2", TestPort(), kLanPeerMaster, 1001, {}, -1, {}};
  const LockstepRun b{"127.0.5.3", TestPort(), kLanPeerSlave, 2002, {}, -1, dir.File("b-in-battle")};
  const std::vector<pid_t> pids = SpawnCabinets({
      [&] { return RunFree(a, dir.File("a"), dir.File("b")); },
      [&] { return RunFree(b, dir.File("b"), dir.File("a")); },
  });
  StallInBattle(pids[1], b.inBattleFile, 12);
  EXPECT_EQ(Join(pids[0], kTimeoutMs), kCutCleanly) << "the cabinet that waited";
  EXPECT_EQ(Join(pids[1], kTimeoutMs), kCutCleanly) << "the cabinet that stood still";
}

TEST(NetLockstepProcesses, ACutLinkEndsTheBattleCleanlyOnBothCabinets) {
  ScratchDirectory dir;
  const LockstepRun a{"127.0.3.2", TestPort(), kLanPeerMaster, 1001, {}, -1, {}};
  const LockstepRun b{"127.0.3.3", TestPort(), kLanPeerSlave, 2002, {}, 400, {}};
  const std::vector<pid_t> pids = SpawnCabinets({
      [&] { return RunFree(a, dir.File("a"), dir.File("b")); },
      [&] { return RunFree(b, dir.File("b"), dir.File("a")); },
  });
  const pid_t pa = pids[0];
  const pid_t pb = pids[1];
  EXPECT_EQ(Join(pb, kTimeoutMs), kCutCleanly) << "the cabinet that cut the link";
  EXPECT_EQ(Join(pa, kTimeoutMs), kCutCleanly) << "the other cabinet";
}

}  // namespace
