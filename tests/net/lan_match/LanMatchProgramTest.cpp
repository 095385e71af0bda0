// Two cabinets on one machine, each the built vorlax4 as a process of its own with its own
// loopback address, run and backup folders and panel script: A (the master) plays an arcade game
// against the computer, B (a slave) takes a coin and START, finds A and challenges it, both pick
// a character, and their panels fight the LAN battle. Every 60 lockstep frames both cabinets log
// a digest of the battle's state; the two logs must agree line for line. A second case kills B in
// the middle of the battle and watches A show the communication error and then go on to its next
// screen; a third kills A, the host, and watches B's player go on with a game of its own, played
// from B's own panel.
//
// The cabinets' progress is read from their logs (scene starts, the battle's state lines); where
// a case bounds a span in frames, it reads the frames at which the cabinet's panel script found
// the screens it awaits, or the cabinet writes a snapshot every kShotEvery frames and the newest
// snapshot's number is its frame. The wall-clock limits are only a safety net for a cabinet that
// stops altogether; when one runs out the failure says what was awaited.
//
// A headless cabinet rasterises only the frames it writes as snapshots, and under the sanitizers
// a snapshot costs as much as some dozens of other frames; on a starved core one snapshot frame
// can last longer than the 8 s for which the other cabinet's battle waits before it gives up on
// its opponent. A cabinet whose frames a case does not count therefore takes no snapshot at all
// (kNoShots); only the cabinet whose frames a case counts takes them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/LaunchSettings.h"
#include "support/GameProcess.h"
#include "support/ScratchDirectory.h"
#include "support/SourceTree.h"

namespace {

constexpr int32_t kShotEvery = 30;
constexpr int64_t kRunFrames = 60000;
// A step beyond the run's last frame: no snapshot is written and no frame rasterised.
constexpr int64_t kNoShots = kRunFrames + 1;
constexpr double kSafetySeconds = 900.0;
// After the loss the error shows for 300 frames; the next screen starts soon after.
constexpr int64_t kGoOnFrames = 300 + 240;

// The test's own LAN port, so that runs of other checkouts on this machine do not meet ours.
uint16_t TestPort() { return static_cast<uint16_t>(20000 + getpid() % 12000); }

// Short, decisive battles: the factory's best of three for the LAN match, with the heaviest
// damage and the fastest clock; a computer of the lowest level that leaves A standing while B
// comes; no network service. Without the mode select the title starts the arcade game at once,
// the game a LAN challenger may enter.
ConfigRecord CabinetSettings(int32_t peerType) {
  ConfigRecord config;
  config.peerType = peerType;
  config.language = 1;
  config.networkService = 0;
  config.modeSelect = 0;
  config.difficulty = 0;
  config.cpuRounds = 7;
  config.damageLevel = 3;
  config.timeSpeed = 3;
  return config;
}

class Cabinet {
 public:
  Cabinet(const char* address, const char* script) : address_(address), script_(script) {}
  ~Cabinet() { Kill(SIGKILL); }

  void UseScript(const char* script) { script_ = script; }

  void StoreSettings(const ConfigRecord& config) {
    StoreCabinetSettings(dir_.File("backup"), config);
  }

  bool Start(int64_t shotEvery) {
    std::filesystem::create_directories(dir_.File("shots"));
    const std::vector<std::string> arguments = {
        "--headless",       "--frames",       std::to_string(kRunFrames),
        "--snapshot-dir",   dir_.File("shots"), "--snapshot-every", std::to_string(shotEvery),
        "--run-dir",        dir_.File("run"),   "--backup-dir",     dir_.File("backup"),
        "--lan-address",    address_,           "--lan-broadcast",  "127.255.255.255",
        "--lan-port",       std::to_string(TestPort()),
        "--panel-script",   SourceTreeFile(script_).string()};
    pid_ = SpawnGame(arguments, dir_.File("log"));
    return pid_ > 0;
  }

  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    WaitForExit(pid_, 20.0);
    pid_ = -1;
  }

  std::string Log() const { return ReadTextFile(dir_.File("log")); }

  // The frame of the newest snapshot, -1 before the first.
  int64_t Frame() const {
    int64_t newest = -1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("shots"), error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("frame-", 0) != 0) continue;
      newest = std::max<int64_t>(newest, std::atoll(name.c_str() + 6));
    }
    return newest;
  }

  // How often the scene has started so far ("15 ArcadeBattle", say), counting from the log's
  // character `from` on.
  int32_t SceneStarts(const std::string& scene, size_t from = 0) const {
    const std::string log = Log();
    const std::string line = "scene " + scene + " starts";
    int32_t count = 0;
    for (size_t at = log.find(line, from); at != std::string::npos; at = log.find(line, at + 1)) {
      ++count;
    }
    return count;
  }

  // The frame at which the panel script found the scene of `id` started, first after the log's
  // character `from`; -1 when it has not yet.
  int64_t AwaitedStart(int32_t id, size_t from) const {
    const std::string log = Log();
    const std::string line = "panel script: scene " + std::to_string(id) + " started at frame ";
    const size_t at = log.find(line, from);
    return at == std::string::npos ? -1 : std::atoll(log.c_str() + at + line.size());
  }

  // Round and frame to the digest, from the battle's debug lines.
  std::map<std::pair<int, int>, std::string> StateLines() const {
    static const std::regex kLine(R"(LAN battle round (\d+) frame (\d+) state ([0-9a-f]{8}))");
    const std::string log = Log();
    std::map<std::pair<int, int>, std::string> lines;
    for (std::sregex_iterator it(log.begin(), log.end(), kLine), end; it != end; ++it) {
      lines[{std::stoi((*it)[1].str()), std::stoi((*it)[2].str())}] = (*it)[3].str();
    }
    return lines;
  }

 private:
  ScratchDirectory dir_;
  std::string address_;
  const char* script_;
  pid_t pid_ = -1;
};

const char kScriptA[] = "tests/net/lan_match/scripts/cabinet-a.txt";
const char kScriptB[] = "tests/net/lan_match/scripts/cabinet-b.txt";
const char kScriptBHostLost[] = "tests/net/lan_match/scripts/cabinet-b-host-lost.txt";

// Polls until done() holds; false when the safety time ran out first.
template <typename Done>
bool Await(Done done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kSafetySeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return done();
}

class LanMatchProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(GameProgram())) << GameProgram();
    a_.StoreSettings(CabinetSettings(kPeerMaster));
    b_.StoreSettings(CabinetSettings(kPeerSlave));
  }

  // A fights the computer; B boots then, challenges it, and both enter the LAN battle. The
  // cabinets snapshot every `shotsA` and `shotsB` frames: often enough to count the frames of
  // the cabinet a case watches, never for one whose frames it does not count.
  void StartTheLanBattle(int64_t shotsA, int64_t shotsB) {
    ASSERT_TRUE(a_.Start(shotsA));
    ASSERT_TRUE(Await([&] { return a_.SceneStarts("15 ArcadeBattle") >= 1; }))
        << "A's battle against the computer\n" << a_.Log();
    ASSERT_TRUE(b_.Start(shotsB));
    ASSERT_TRUE(Await([&] { return b_.SceneStarts("15 ArcadeBattle") >= 1; }))
        << "B's LAN battle\nA:\n" << a_.Log() << "\nB:\n" << b_.Log();
    ASSERT_TRUE(Await([&] { return a_.SceneStarts("15 ArcadeBattle") >= 2; }))
        << "A's LAN battle\nA:\n" << a_.Log() << "\nB:\n" << b_.Log();
  }

  Cabinet a_{"127.0.0.2", kScriptA};
  Cabinet b_{"127.0.0.3", kScriptB};
};

// A's panel script lands heavy blows until B is knocked out, so the battle ends long before its
// clock would; a battle that goes worse still ends with the clock.
TEST_F(LanMatchProgram, BothCabinetsPlayOneBattleFrameForFrame) {
  StartTheLanBattle(kNoShots, kNoShots);
  if (HasFatalFailure()) return;
  // The battle ends with the match decided: each arcade flow takes the result.
  ASSERT_TRUE(Await([&] {
    return a_.SceneStarts("12 ArcadeFlow") >= 3 && b_.SceneStarts("12 ArcadeFlow") >= 2;
  })) << "the end of the LAN battle\nA:\n" << a_.Log() << "\nB:\n" << b_.Log();
  const auto linesA = a_.StateLines();
  const auto linesB = b_.StateLines();
  int32_t shared = 0;
  for (const auto& [key, digest] : linesA) {
    const auto other = linesB.find(key);
    if (other == linesB.end()) continue;
    ++shared;
    EXPECT_EQ(digest, other->second) << "round " << key.first << " frame " << key.second;
  }
  EXPECT_GE(shared, 3) << "a battle of some seconds\nA:\n" << a_.Log() << "\nB:\n" << b_.Log();
  // Best of three: the match goes on past its first round, on both cabinets.
  std::set<int> rounds;
  for (const auto& [key, digest] : linesA) {
    if (linesB.count(key) != 0) rounds.insert(key.first);
  }
  EXPECT_GE(rounds.size(), 2u) << "A:\n" << a_.Log() << "\nB:\n" << b_.Log();
  // A round's last line may come from one cabinet only (it stopped a frame earlier).
  int32_t alone = 0;
  for (const auto& [key, digest] : linesA) alone += linesB.count(key) == 0 ? 1 : 0;
  for (const auto& [key, digest] : linesB) alone += linesA.count(key) == 0 ? 1 : 0;
  EXPECT_LE(alone, 2 * static_cast<int32_t>(rounds.size()));
  for (const Cabinet* cabinet : {&a_, &b_}) {
    EXPECT_EQ(cabinet->Log().find("communication error"), std::string::npos) << cabinet->Log();
  }
}

TEST_F(LanMatchProgram, ACabinetThatLosesItsOpponentShowsTheErrorAndGoesOn) {
  StartTheLanBattle(kShotEvery, kNoShots);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Await([&] { return a_.StateLines().size() >= 2; }))
      << "two state lines of A's LAN battle\n" << a_.Log();
  b_.Kill(SIGKILL);
  const int64_t killedAt = a_.Frame();
  ASSERT_TRUE(Await([&] { return a_.Log().find("communication error") != std::string::npos; }))
      << "A's communication error\n" << a_.Log();
  const int64_t errorAt = a_.Frame();
  EXPECT_LE(errorAt - killedAt, 120) << "the closed stream is seen at once";
  // Its player was in play: A goes on with a game of its own, from the arcade flow's new game.
  const auto goneOn = [&] {
    const std::string log = a_.Log();
    const size_t lost = log.find("communication error");
    return log.find("scene 12 ArcadeFlow starts (parameter 0)", lost) != std::string::npos;
  };
  ASSERT_TRUE(Await([&] { return goneOn() || a_.Frame() > errorAt + 3 * kGoOnFrames; }))
      << "A's next screen\n" << a_.Log();
  EXPECT_TRUE(goneOn()) << a_.Log();
  EXPECT_LE(a_.Frame() - errorAt, kGoOnFrames + kShotEvery) << a_.Log();
  EXPECT_NE(a_.Log().find("LAN: going on without the opponent"), std::string::npos);
}

// B, the challenger, was given side 2 by its host for the LAN battle. Once A is gone, B's player
// goes on with a new arcade game against the computer, on the panel that started it: its select
// takes the cursor move and the pick from B's 1P panel (the script picks at frame 260 of the
// select), long before the select's countdown of 1859 frames would pick for a panel that moves
// nothing. B's panel script says at which of B's frames it found each awaited screen started.
TEST_F(LanMatchProgram, TheChallengerThatLosesItsHostPlaysOnFromItsOwnPanel) {
  b_.UseScript(kScriptBHostLost);
  StartTheLanBattle(kNoShots, kNoShots);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Await([&] { return b_.StateLines().size() >= 2; }))
      << "two state lines of B's LAN battle\n" << b_.Log();
  a_.Kill(SIGKILL);
  const auto lostAt = [&] { return b_.Log().find("LAN: going on without the opponent"); };
  ASSERT_TRUE(Await([&] { return lostAt() != std::string::npos; }))
      << "B going on after the communication error\n" << b_.Log();
  ASSERT_TRUE(Await([&] { return b_.AwaitedStart(14, lostAt()) >= 0; }))
      << "B's versus screen\n" << b_.Log();
  const int64_t selectAt = b_.AwaitedStart(13, lostAt());
  ASSERT_GE(selectAt, 0) << b_.Log();
  EXPECT_LE(b_.AwaitedStart(14, lostAt()) - selectAt, 900)
      << "the select waited for its countdown: B's panel did not reach its player's side\n"
      << b_.Log();
}

}  // namespace
