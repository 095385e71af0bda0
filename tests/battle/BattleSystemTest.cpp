#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include "BattleTestWorld.h"
#include "battle/InputReplay.h"
#include "battle/ResourceModuleRegistry.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/VertexBufferManager.h"

namespace {

// A resource module that holds back one request kind until released.
class HoldingModule final : public ResourceModule {
 public:
  int32_t Initialize() override { return 0; }
  void Shutdown() override {}
  void Request(const ResourceRequest&, uint32_t) override {}
  void Release(const ResourceRequest&) override {}
  void ReleaseAll() override {}
  int32_t IsReady(const ResourceRequest& request) override {
    if (request.Kind() == failedKind) return kErrOpenFailure;
    return request.Kind() != heldKind;
  }
  int32_t heldKind = -1;
  int32_t failedKind = -1;
};
HoldingModule* gHolding = nullptr;
ResourceModule* HoldingEntry() { return gHolding; }

// Puts a holding module in the HUD's resource place for the life of a test's world; the world
// stands the file-reading entries aside, so the holding module alone decides.
struct HoldingPlace {
  HoldingPlace() {
    gHolding = &holding;
    ResourceModuleRegistry::Instance().SetEntry(4, HoldingEntry);
  }
  ~HoldingPlace() {
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    gHolding = nullptr;
  }
  HoldingModule holding;
};

// A creation queue that holds a number of requests and creates at most two per drain.
class TestQueue final : public DeferredCreationQueue {
 public:
  void SetDeferred(int32_t deferred) override { this->deferred = deferred; }
  void Drain() override {
    ++drains;
    count = count > 2 ? count - 2 : 0;
  }
  int32_t GetCount() override { return count; }
  void Clear() override { count = 0; }
  int32_t deferred = 0;
  int32_t count = 0;
  int32_t drains = 0;
};

std::vector<std::string> Lifecycle(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& entry : log) {
    if (entry.rfind("ready", 0) == 0 && !out.empty() && out.back() == entry) continue;
    for (const char* prefix : {"new", "load", "ready", "start", "stop", "unload", "release", "restart"}) {
      if (entry.rfind(prefix, 0) == 0 && entry.size() > std::strlen(prefix) && entry[std::strlen(prefix)] == ' ') {
        out.push_back(entry);
        break;
      }
    }
  }
  return out;
}

std::vector<std::string> Sequence(const char* what, int from = 0, int to = 10, int skip = -1) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) {
    if (i != skip) out.push_back(std::string(what) + " " + std::to_string(i));
  }
  return out;
}

void Append(std::vector<std::string>* a, const std::vector<std::string>& b) {
  a->insert(a->end(), b.begin(), b.end());
}

}  // namespace

TEST(BattleSystem, BeforeSetupEverythingAnswersEmpty) {
  BattleTestWorld world;
  BattleSystem& battle = world.battle;
  EXPECT_EQ(battle.GetSetup(), nullptr);
  EXPECT_EQ(battle.GetPlayerSetup(0), nullptr);
  EXPECT_EQ(battle.GetSetupCommon(), nullptr);
  EXPECT_EQ(battle.GetBattleMode(), -1);
  EXPECT_EQ(battle.IsLinkBattle(), -1);
  EXPECT_EQ(battle.GetPlayerOption(0, 0), -1);
  EXPECT_EQ(battle.GetCharacter(0), nullptr);
  EXPECT_EQ(battle.GetModeSetting(0), -1);
  EXPECT_EQ(battle.GetLightManager(), nullptr);
  EXPECT_EQ(battle.GetCamera(), nullptr);
  EXPECT_EQ(battle.GetCameraMatrix()->m[0][0], 1.0f);  // the built-in identity
  EXPECT_EQ(battle.GetPhase(), kPhaseIdle);
  EXPECT_EQ(battle.GetOutcome(), kOutcomeRunning);
  EXPECT_NE(battle.GetInputReader(1), nullptr);
  EXPECT_EQ(battle.GetInputReader(2), nullptr);
  // Stop and End do nothing before a setup.
  battle.Stop();
  battle.End();
  EXPECT_EQ(battle.GetState(), kBattleNotSetUp);
  EXPECT_TRUE(TestLog().empty());
}

TEST(BattleSystem, SetupNormalisesGaugesEntrancesAndLanFlag) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  builder.SetLanFlag(1);  // nobody is of kind 1
  builder.SetGaugeWord(0, 5, FixedFromInt(2000));  // super-combo maximum above 1000
  builder.SetGaugeWord(0, 4, FixedFromInt(1500));
  builder.SetGaugeWord(1, 7, FixedFromInt(500));   // revenge maximum above 400
  builder.SetGaugeWord(1, 6, FixedFromInt(300));
  builder.SetGaugeWord(1, 0, FixedFromInt(5000));  // vitality above its maximum
  builder.SetGameSpeedIndex(0);
  builder.SetOption(0, 42, 0);
  ASSERT_EQ(world.battle.Setup(&builder), 1);
  const BattleSetup* setup = world.battle.GetSetup();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->lanFlag, 0);
  const BattlePlayerSetup& p0 = setup->players[0];
  const BattlePlayerSetup& p1 = setup->players[1];
  // Character 3: vitality 1100, stun maximum 1100; character 4: 1050 and 950.
  EXPECT_EQ(p0.vitalityMax, FixedFromInt(1100));
  EXPECT_EQ(p0.vitality, FixedFromInt(1100));
  EXPECT_EQ(p0.recoverableVitality, FixedFromInt(1100));
  EXPECT_EQ(p0.stunMax, FixedFromInt(1100));
  EXPECT_EQ(p0.stun, 0);
  EXPECT_EQ(p0.superGaugeMax, FixedFromInt(1000));
  EXPECT_EQ(p0.superGauge, FixedFromInt(1000));
  EXPECT_EQ(p1.vitality, FixedFromInt(1050));
  EXPECT_EQ(p1.stunMax, FixedFromInt(950));
  EXPECT_EQ(p1.revengeGaugeMax, FixedFromInt(400));
  EXPECT_EQ(p1.revengeGauge, FixedFromInt(300));
  EXPECT_EQ(world.battle.GetGameSpeedFactor(), 0xd000);
  EXPECT_EQ(world.battle.GetPlayerOption(0, 42), 0);
  EXPECT_EQ(world.battle.GetPlayerOption(0, 43), -1);
  EXPECT_EQ(world.battle.GetPlayerOption(2, 0), -1);
  EXPECT_EQ(world.battle.GetRoundStartInfo()->setup, setup);
  EXPECT_NE(world.battle.GetRoundJudge(), nullptr);
  EXPECT_EQ(world.battle.GetState(), kBattleLoading);
  EXPECT_EQ(world.battle.GetRandom()->GetSeed(), 12345u);
  // The player lists are built by the first restart.
  while (world.battle.LoadStep() != 1) {
  }
  world.battle.Start();
  world.RunFrame();
  EXPECT_EQ(world.battle.IsCpuPlayer(1), 1);
  EXPECT_EQ(world.battle.IsHuman(0), 1);
  EXPECT_EQ(world.battle.IsHuman(2), 0);
  EXPECT_EQ(world.battle.GetHumanCount(), 1);
  EXPECT_EQ(world.battle.GetHuman(1), -1);
  EXPECT_EQ(world.battle.IsHumanVersus(), 0);
}

TEST(BattleSystem, EntranceKindsFollowTheFinalBattleRule) {
  const struct {
    int32_t characters[2];
    int32_t kinds[2];
    int32_t expected[2];
  } cases[] = {
      {{16, 5}, {2, 1}, {2, 0}},  // the final entrance silences the other
      {{5, 16}, {2, 1}, {0, 1}},  // character 5 has no final entrance
      {{17, 18}, {2, 3}, {0, 3}},  // the higher special kind wins
      {{1, 2}, {1, 0}, {1, 0}},
  };
  for (const auto& c : cases) {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    for (int p = 0; p < 2; ++p) {
      builder.SetCharacterId(p, c.characters[p]);
      builder.SetEntranceKind(p, c.kinds[p]);
    }
    ASSERT_EQ(world.battle.Setup(&builder), 1);
    EXPECT_EQ(world.battle.GetPlayerSetup(0)->entranceKind, c.expected[0]) << c.characters[0];
    EXPECT_EQ(world.battle.GetPlayerSetup(1)->entranceKind, c.expected[1]) << c.characters[0];
  }
}

TEST(BattleSystem, BattleModes5And6) {
  {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleMode(5);
    builder.SetPadIndex(0, 1);
    ASSERT_EQ(world.battle.Setup(&builder), 1);
    const BattleSetup* setup = world.battle.GetSetup();
    EXPECT_EQ(setup->roundTime, -FixedFromInt(2));
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(setup->players[p].padIndex, p);
      EXPECT_EQ(setup->players[p].playerKind, 2);
      EXPECT_EQ(setup->players[p].superGauge, FixedFromInt(1000));
      EXPECT_EQ(setup->players[p].revengeGaugeMax, FixedFromInt(400));
    }
    world.battle.RefreshRoundSetup();
    EXPECT_EQ(world.battle.GetCpuCount(), 2);
    EXPECT_EQ(world.battle.HasCpuPlayer(), 1);
  }
  {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleMode(6);
    builder.SetPlayerKind(1, 0);  // main player 0, partner player 1
    ASSERT_EQ(world.battle.Setup(&builder), 1);
    EXPECT_EQ(world.battle.GetSetup()->roundTime, -FixedFromInt(2));
    EXPECT_EQ(world.battle.GetModeSetting(0), 4);  // the human partner holds setting 0 at 4
    EXPECT_EQ(world.battle.GetModeSetting(5), 8);
    EXPECT_EQ(world.battle.GetModeSetting(10), -1);
    world.battle.SetModeSetting(3, 1);
    EXPECT_EQ(world.battle.IsPartnerSettingOn(1), 1);
    EXPECT_EQ(world.battle.IsPartnerSettingOn(0), 0);
    // Leaving setting 4 makes the partner a computer player.
    world.battle.SetModeSetting(0, 1);
    EXPECT_EQ(world.battle.GetPlayerSetup(1)->playerKind, 2);
    EXPECT_EQ(world.battle.GetCpuCount(), 1);
    world.battle.SetModeSetting(0, 4);
    EXPECT_EQ(world.battle.GetPlayerSetup(1)->playerKind, 0);
    EXPECT_EQ(world.battle.IsKind0Player(1), 1);
  }
}

// A setup from the other cabinet or from event data must not index outside any table.
TEST(BattleSystem, SetupThatCannotBeHonouredIsRefused) {
  const struct {
    const char* what;
    void (*spoil)(BattleSetup*);
  } cases[] = {
      {"no players", [](BattleSetup* s) { s->playerCount = 0; }},
      {"three players", [](BattleSetup* s) { s->playerCount = 3; }},
      {"no rounds", [](BattleSetup* s) { s->rounds = 0; }},
      {"eight rounds", [](BattleSetup* s) { s->rounds = 8; }},
      {"speed index", [](BattleSetup* s) { s->gameSpeedIndex = 3; }},
      {"post-effect quality", [](BattleSetup* s) { s->postEffectQuality = 8; }},
      {"difficulty", [](BattleSetup* s) { s->difficulty = 8; }},
      {"battle number", [](BattleSetup* s) { s->battleNumber = -1; }},
      {"music id", [](BattleSetup* s) { s->musicId = 50; }},
      {"statistic condition", [](BattleSetup* s) { s->players[1].statisticCondition[0] = 56; }},
      {"unknown character without gauges", [](BattleSetup* s) { s->players[0].characterId = 30; }},
  };
  for (const auto& c : cases) {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    BattleSetup setup = builder.GetSetup();
    c.spoil(&setup);
    builder.SetSetup(setup);
    EXPECT_EQ(world.battle.Setup(&builder), kErrBadData) << c.what;
    // The refusal stays visible to a caller that polls: the state says so and LoadStep fails.
    EXPECT_EQ(world.battle.GetState(), kBattleRefused) << c.what;
    EXPECT_EQ(world.battle.GetSetup(), nullptr) << c.what;
    EXPECT_EQ(world.battle.LoadStep(), kErrBadData) << c.what;
    EXPECT_EQ(world.battle.LoadStep(), kErrBadData) << c.what;
    // A good setup afterwards starts a battle.
    BattleSetupBuilder good;
    world.FillBuilder(&good);
    EXPECT_EQ(world.battle.Setup(&good), 1) << c.what;
    EXPECT_EQ(world.battle.GetState(), kBattleLoading) << c.what;
  }
  // An unknown character that brings its own gauges is fine.
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  builder.SetCharacterId(0, 30);
  for (int g = 0; g < 10; ++g) builder.SetGaugeWord(0, g, FixedFromInt(100));
  EXPECT_EQ(world.battle.Setup(&builder), 1);
}

// The battle number is the battle's place in its route, which runs past the computer's eight
// level columns: the arcade route's bonus battle is its ninth (8), a trial's last battle its
// twelfth (11), an event's last its thirteenth (12). Those battles are set up like the others.
TEST(BattleSystem, BattlesLaterInALongRouteAreSetUp) {
  for (int32_t number : {7, 8, 11, 12}) {
    BattleTestWorld world;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    builder.SetBattleNumber(number);
    EXPECT_EQ(world.battle.Setup(&builder), 1) << number;
    EXPECT_EQ(world.battle.GetState(), kBattleLoading) << number;
    ASSERT_NE(world.battle.GetSetup(), nullptr) << number;
    EXPECT_EQ(world.battle.GetSetup()->battleNumber, number);
  }
}

TEST(BattleSystem, IncompleteBuilderIsNotSetUp) {
  BattleTestWorld world;
  BattleSetupBuilder builder;  // battle mode unset
  EXPECT_EQ(world.battle.Setup(&builder), 0);
  EXPECT_EQ(world.battle.GetState(), kBattleWaitingResources);
  EXPECT_EQ(world.battle.LoadStep(), 0);
}

TEST(BattleSystem, ReadinessWaitsOnEachRequestKind) {
  for (int32_t kind = 0; kind <= 3; ++kind) {
    HoldingPlace place;
    HoldingModule& holding = place.holding;
    {
      BattleTestWorld world;
      holding.heldKind = kind;
      BattleSetupBuilder builder;
      world.FillBuilder(&builder);
      EXPECT_EQ(world.battle.Setup(&builder), 0) << kind;
      EXPECT_EQ(world.battle.GetState(), kBattleWaitingResources);
      EXPECT_EQ(world.battle.LoadStep(), 0);
      EXPECT_EQ(world.battle.LoadStep(), 0);
      EXPECT_EQ(world.battle.GetTaskList(0), nullptr);
      holding.heldKind = -1;
      EXPECT_EQ(world.battle.LoadStep(), 0);  // ready: lists made and the loader started
      EXPECT_EQ(world.battle.GetState(), kBattleLoading);
      EXPECT_NE(world.battle.GetTaskList(0), nullptr);
      EXPECT_STREQ(world.battle.GetTaskList(0)->GetName(), "BATTLE UPDATE");
      EXPECT_STREQ(world.battle.GetTaskList(1)->GetName(), "BATTLE RENDER");
    }
  }
}

// A resource that failed to load (a character file missing from the disc) is not taken for a
// ready one: the battle does not load without its data, and the next step reports the code.
TEST(BattleSystem, AFailedResourceStopsTheSetupAndTheLoadingReportsIt) {
  for (int32_t kind = 0; kind <= 3; ++kind) {
    HoldingPlace place;
    HoldingModule& holding = place.holding;
    {
      BattleTestWorld world;
      holding.failedKind = kind;
      BattleSetupBuilder builder;
      world.FillBuilder(&builder);
      EXPECT_EQ(world.battle.Setup(&builder), 0) << kind;
      EXPECT_EQ(world.battle.GetState(), kBattleWaitingResources);
      EXPECT_EQ(world.battle.GetTaskList(0), nullptr);
      EXPECT_EQ(world.battle.LoadStep(), kErrOpenFailure);
      EXPECT_NE(world.battle.GetState(), kBattleLoading);
    }
  }
}

// Asking again after "not ready" replaces what the first call made; nothing is left behind
// (the leak checker watches the round judge).
TEST(BattleSystem, SetupAgainAfterNotReadyKeepsOneJudge) {
  HoldingPlace place;
  HoldingModule& holding = place.holding;
  {
    BattleTestWorld world;
    holding.heldKind = 3;
    BattleSetupBuilder builder;
    world.FillBuilder(&builder);
    EXPECT_EQ(world.battle.Setup(&builder), 0);
    EXPECT_EQ(world.battle.Setup(&builder), 0);
    holding.heldKind = -1;
    EXPECT_EQ(world.battle.Setup(&builder), 1);
    EXPECT_NE(world.battle.GetRoundJudge(), nullptr);
  }
}

// Release, Load, IsReady, Start, Restart, Stop, Unload in order across a whole battle.
TEST(BattleSystem, ModuleLifecycleOrder) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  std::vector<std::string> expected;
  Append(&expected, Sequence("load", 0, 10, 3));  // the loader thread skips the HUD
  expected.push_back("load 3");                   // the main thread loads it
  Append(&expected, Sequence("ready"));
  EXPECT_EQ(Lifecycle(TestLog()), expected);

  ClearTestLog();
  world.RunFrame();  // "SYS START": the first restart starts every module
  std::vector<std::string> starts;
  for (int i = 0; i <= 10; ++i) starts.push_back("start " + std::to_string(i) + " round 0");
  EXPECT_EQ(Lifecycle(TestLog()), starts);

  ClearTestLog();
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  world.Chara(1)->Knockout(0);
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetRoundJudge()->GetRoundIndex() == 1; }));
  std::vector<std::string> restarts;
  for (int i = 0; i <= 10; ++i) {
    restarts.push_back("restart " + std::to_string(i));
    restarts.push_back("stop " + std::to_string(i));
    restarts.push_back("start " + std::to_string(i) + " round 1");
  }
  EXPECT_EQ(Lifecycle(TestLog()), restarts);

  ClearTestLog();
  world.battle.Stop();
  EXPECT_EQ(Lifecycle(TestLog()), Sequence("stop"));
  EXPECT_EQ(world.battle.GetState(), kBattleStopped);
  ClearTestLog();
  world.battle.End();
  std::vector<std::string> ends;
  for (int i = 0; i <= 10; ++i) {
    ends.push_back("unload " + std::to_string(i));
    ends.push_back("release " + std::to_string(i));
  }
  EXPECT_EQ(Lifecycle(TestLog()), ends);
  EXPECT_EQ(world.battle.GetState(), kBattleNotSetUp);
  EXPECT_EQ(world.battle.GetModule(0), nullptr);
  EXPECT_EQ(world.battle.GetTaskList(0), nullptr);
  EXPECT_EQ(world.battle.GetRoundJudge(), nullptr);
}

TEST(BattleSystem, AbortDuringLoadingStopsBeforeTheNextModuleLoads) {
  BattleTestWorld world;
  world.abortDuringLoad = true;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_EQ(world.battle.Setup(&builder), 1);
  EXPECT_EQ(world.battle.LoadStep(), 0);  // starts the loader thread
  while (world.stageLoading.load() == 0) std::this_thread::yield();
  // The stage's Load waits for the abort, which Stop raises and then waits for the thread.
  world.battle.Stop();
  EXPECT_EQ(world.battle.GetLoadStep(), -1);
  const std::vector<std::string> loads = LogEntries("load");
  EXPECT_EQ(loads, (std::vector<std::string>{"load 0", "load 1"}));
  ClearTestLog();
  world.battle.End();
  // Every module that was built is unloaded and released.
  EXPECT_EQ(LogEntries("release").size(), 11u);
  EXPECT_EQ(LogEntries("unload").size(), 11u);
}

namespace {

// A program that ends (exit() from a library, say) while a battle loads has nobody to abort the
// loading: the battle system stops its loader thread as it goes down instead of waiting for a
// load that lasts until it is stopped, and the program ends with the status it was given.
[[noreturn]] void ExitWhileTheStageLoads() {
  // A hang ends the child by SIGALRM after this long instead of holding ctest.
  alarm(60);
  // Never destroyed: exit() leaves it as a library's exit leaves the game's objects.
  BattleTestWorld* world = new BattleTestWorld;
  world->abortDuringLoad = true;
  BattleSetupBuilder builder;
  world->FillBuilder(&builder);
  if (world->battle.Setup(&builder) != 1 || world->battle.LoadStep() != 0) std::_Exit(2);
  while (world->stageLoading.load() == 0) std::this_thread::yield();
  std::exit(0);
}

}  // namespace

TEST(BattleSystem, ExitWhileLoadingEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileTheStageLoads(), ::testing::ExitedWithCode(0), "");
}

// A module that failed to load (the stage whose set-up script broke) ends the loading with its
// code instead of leaving it waiting.
TEST(BattleSystem, AModuleThatFailedToLoadEndsTheLoadingWithItsCode) {
  BattleTestWorld world;
  world.readyResult = static_cast<int32_t>(0x80000002u);
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_EQ(world.battle.Setup(&builder), 1);
  int32_t result = 0;
  for (int frames = 0; result == 0 && frames < 10000; ++frames) {
    result = world.battle.LoadStep();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(result, static_cast<int32_t>(0x80000002u));
  world.battle.End();
}

TEST(BattleSystem, LoadingWaitsForReadyModulesAndDrainsTheQueuesAFramePerStep) {
  BattleTestWorld world;
  world.readyAfterFrames = 3;
  TestQueue vertices, indices, textures;
  vertices.count = 5;
  textures.count = 1;
  world.battle.SetCreationQueues(&vertices, &indices, &textures);
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_EQ(world.battle.Setup(&builder), 1);
  EXPECT_EQ(vertices.deferred, 1);
  EXPECT_EQ(textures.deferred, 1);
  // Wait for the loader thread and the stage to be ready.
  for (int frames = 0; world.battle.GetLoadStep() == 0 && frames < 10000; ++frames) {
    EXPECT_EQ(world.battle.LoadStep(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(world.readyAfterFrames, 0);
  EXPECT_EQ(world.battle.GetLoadStep(), 1);
  EXPECT_EQ(world.battle.LoadStep(), 0);  // 5 -> 3
  EXPECT_EQ(world.battle.LoadStep(), 0);  // 3 -> 1
  EXPECT_EQ(vertices.deferred, 1);
  EXPECT_EQ(world.battle.LoadStep(), 0);  // 1 -> 0: immediate again, on to the index buffers
  EXPECT_EQ(vertices.deferred, 0);
  EXPECT_EQ(world.battle.GetLoadStep(), 2);
  EXPECT_EQ(world.battle.LoadStep(), 0);  // index buffers: empty
  EXPECT_EQ(world.battle.LoadStep(), 1);  // textures: drained and done
  EXPECT_EQ(textures.deferred, 0);
  EXPECT_EQ(world.battle.GetState(), kBattleLoaded);
  EXPECT_EQ(world.battle.LoadStep(), 1);
  EXPECT_EQ(vertices.drains, 3);
  EXPECT_EQ(indices.drains, 1);
  world.battle.SetCreationQueues(nullptr, nullptr, nullptr);
}

TEST(BattleSystem, EmptyQueuesPassInThreeFrames) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_EQ(world.battle.Setup(&builder), 1);
  // The pools' own queues defer creation while the battle loads.
  EXPECT_EQ(TextureCreateQueue::Instance().GetMode(), kCreateDeferred);
  EXPECT_EQ(VertexBufferCreateQueue::Instance().ring.mode, kCreateDeferred);
  EXPECT_EQ(IndexBufferCreateQueue::Instance().ring.mode, kCreateDeferred);
  int32_t result = 0;
  while (world.battle.GetLoadStep() == 0) result = world.battle.LoadStep();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(world.battle.LoadStep(), 0);
  EXPECT_EQ(world.battle.LoadStep(), 0);
  EXPECT_EQ(world.battle.LoadStep(), 1);
  EXPECT_EQ(TextureCreateQueue::Instance().GetMode(), kCreateAtOnce);
  EXPECT_EQ(VertexBufferCreateQueue::Instance().ring.mode, kCreateAtOnce);
  EXPECT_EQ(IndexBufferCreateQueue::Instance().ring.mode, kCreateAtOnce);
}

// "BATTLE UPDATE" runs in the overview's order; the system's own tasks sit between the modules'.
TEST(BattleSystem, UpdateTaskOrder) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.RunFrame();
  world.updateRuns.clear();
  world.clockSeen.clear();
  const Fixed before = world.battle.GetClock();
  world.RunFrame();
  const std::vector<std::string> expected = {
      "CMD PRE",     "NET MAIN",   "CMD POST",    "SND MAIN",        "COM MAIN",   "CHR PRECOLI",
      "EFC PRECOLI", "CHR COLI",   "CHR EXEC",    "EFC EXEC",        "CHR ROUT",   "CHR SYNC",
      "CAM MAIN",    "STAGE MAIN", "VFX MAIN",    "COLOR FADE MAIN", "LIGHT MAIN", "HUD ICON",
      "HUD COCKPIT", "HUD MESSAGE", "HUD ANNOUNCE", "HUD RESULT",     "HUD PAUSE",  "HUD CONTINUE"};
  EXPECT_EQ(world.updateRuns, expected);
  // "SYS MAIN" advances the clock between "NET MAIN" and "CMD POST".
  ASSERT_EQ(world.clockSeen.size(), expected.size());
  EXPECT_EQ(world.clockSeen[0], before);
  EXPECT_EQ(world.clockSeen[1], before);
  EXPECT_EQ(world.clockSeen[2], before + kFixedOne);
  EXPECT_EQ(world.clockSeen.back(), before + kFixedOne);
}

// Halt bit 2: the pausable tasks stop, "SYS MAIN" keeps running without the phase update and the
// clocks, "HUD PAUSE" keeps running; clearing the bit resumes them on the next run.
TEST(BattleSystem, HaltFlagsPauseTheBattle) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.IsFighting(); }));
  world.battle.RaiseHaltFlags(4);  // pauses the pausable tasks at once
  world.RunFrame();
  EXPECT_EQ(world.pauseState, 4u);
  world.updateRuns.clear();
  const Fixed clock = world.battle.GetClock();
  Fixed timeLeft, timeLeftAfter;
  world.battle.GetRoundJudge()->GetTimeLeft(&timeLeft);
  world.RunFrame();
  world.RunFrame();
  EXPECT_EQ(world.updateRuns, (std::vector<std::string>{"HUD PAUSE", "HUD PAUSE"}));
  EXPECT_EQ(world.battle.GetClock(), clock);
  world.battle.GetRoundJudge()->GetTimeLeft(&timeLeftAfter);
  EXPECT_EQ(timeLeftAfter, timeLeft);
  world.battle.ClearHaltFlags(4);
  world.updateRuns.clear();
  world.RunFrame();  // resumed when the flag was cleared: the tasks run again in this frame
  EXPECT_NE(std::find(world.updateRuns.begin(), world.updateRuns.end(), "CHR EXEC"), world.updateRuns.end());
  EXPECT_EQ(world.battle.GetClock(), clock + kFixedOne);
  EXPECT_EQ(world.pauseState, 0u);
}

// "NET MAIN" knows only in its own run whether the frame plays. "SYS START", which comes after it,
// must restart the battle in exactly the first frame that plays: not in a frame that waits for
// the other cabinet, and not a frame late after a wait. Either way one cabinet of a LAN battle
// restarted a round at another lockstep frame than the other.
TEST(BattleSystem, ARestartWaitsForTheFirstFrameThatPlays) {
  BattleTestWorld world;
  world.netWaits = [](int64_t frame) { return frame >= 3 && frame <= 5; };
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.RunFrame();  // frame 1: the match starts, "NET MAIN" with it
  world.RunFrame();
  ASSERT_EQ(LogEntries("start 0").size(), 1u);
  world.battle.Start();  // another restart, due in the next frame that plays
  for (int32_t i = 0; i < 3; ++i) world.RunFrame();  // frames 3 to 5 wait
  EXPECT_EQ(LogEntries("start 0").size(), 1u) << "restarted in a frame that waited";
  world.RunFrame();  // frame 6 plays
  EXPECT_EQ(LogEntries("start 0").size(), 2u) << "the first frame that played did not restart";
}

TEST(BattleSystem, StartTwiceRestartsOnceEachWithoutDuplicateTasks) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.battle.Start();
  world.RunFrame();
  EXPECT_EQ(LogEntries("start 0").size(), 2u);
  EXPECT_EQ(LogEntries("stop 0").size(), 1u);
  world.updateRuns.clear();
  world.RunFrame();
  EXPECT_EQ(std::count(world.updateRuns.begin(), world.updateRuns.end(), "CHR EXEC"), 1);
  const Fixed clock = world.battle.GetClock();
  world.RunFrame();
  EXPECT_EQ(world.battle.GetClock(), clock + kFixedOne);  // one "SYS MAIN"
}

TEST(BattleSystem, UnknownRestartKindRunsNoPhase) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  world.RunFrame();
  ClearTestLog();
  world.battle.Restart(9);
  EXPECT_EQ(world.battle.GetPhase(), -1);
  EXPECT_EQ(LogEntries("restart").size(), 11u);
  world.RunFrame();
  EXPECT_EQ(world.battle.GetPhase(), -1);
}

TEST(BattleSystem, FadeOverlayFollowsTheFadeLevel) {
  BattleTestWorld world;
  BattleSetupBuilder builder;
  world.FillBuilder(&builder);
  ASSERT_TRUE(world.StartBattle(&builder));
  ASSERT_TRUE(world.RunUntil([&] { return world.battle.GetFadeState() == 2; }));
  // Fifteen frames up to 1.0, then back down; the overlay draws while the level is above 0.
  int frames = 0;
  while (world.battle.GetFadeState() == 2 && frames < 100) {
    world.RunFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(world.battle.GetFadeLevel(), kFixedOne);
  EXPECT_TRUE(world.RunUntil([&] { return world.battle.GetFadeState() == 0; }, 40));
  EXPECT_EQ(world.battle.GetFadeLevel(), 0);
  EXPECT_GE(world.environment.fadeUpdates, 30);
  EXPECT_GE(world.environment.fadeDraws, 29);
}
