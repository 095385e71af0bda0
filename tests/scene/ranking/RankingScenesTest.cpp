// The two ranking scenes under a scene manager whose table holds them and small stand-ins for
// the scenes they hand over to (maker logo, title, news): the page sequences of the attract loop
// and of the entry mode, the network pages from the simulated service's lists, and the start
// with credit that leaves for the title.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "arcade/ArcadeSystem.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/font/FontLibrary.h"
#include "graphics/render/DeviceFixture.h"
#include "io/FileSystem.h"
#include "menu/ranking/RankingBoard.h"
#include "net/nesys/NesysAdapter.h"
#include "platform/system/DebugOutput.h"
#include "platform/audio/FakeDirectSound.h"
#include "scene/GameContext.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/ranking/LocalRankingEvent.h"
#include "scene/ranking/NesysRankingEvent.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"
#include "tests/input/InputTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/RankingContent.h"
#include "tools/sim/SimNesysService.h"

namespace {

// One record per StandIn start: the scene-table id that started and the param it was given, so
// tests can check where a ranking scene handed over to and with what.
struct Visit {
  int32_t id;
  int32_t param;
};
// A function-local static, so the list outlives each fixture; SetUp clears it, and each test sees
// only the handovers of its own run.
std::vector<Visit>& Visits() {
  static std::vector<Visit> visits;
  return visits;
}

// A scene the ranking scenes hand over to: it notes its start and stays.
class StandIn : public Scene {
 public:
  // The owner and param come from the factory record; the id comes from the CreateStandIn template
  // argument, because the table holds plain function pointers that cannot carry it.
  StandIn(const SceneFactoryRecord& record, int32_t id) : Scene(record.owner), id_(id), param_(record.param) {}
  const char* GetName() const override { return "StandIn"; }
  // Start only records the visit and nothing else happens. The first handover to a StandIn
  // therefore ends the chain, which is why tests can expect Visits().size() to be exactly 1.
  void Start() override { Visits().push_back({id_, param_}); }

 private:
  int32_t id_;
  int32_t param_;
};

// Each instantiation is a distinct factory function fixing one scene id. It placement-news a
// StandIn in tagged memory and returns null when NewTagged gives no memory.
template <int32_t Id>
Scene* CreateStandIn(const char* tag, int tagLine, const SceneFactoryRecord& record) {
  void* memory = NewTagged(sizeof(StandIn), tag, tagLine);
  return memory != nullptr ? new (memory) StandIn(record, Id) : nullptr;
}

// Zero-initialised, so every id that SetUp does not fill has no factory. SetUp writes the same
// five entries before each test.
SceneFactory g_table[kSceneTableSize] = {};

class RankingScenesTest : public DeviceTest {
 protected:
  // Order matters here. The ranking data tree is built before the file system starts, and the
  // sound provider is set before SoundManager initialises. The ranking tables are cleared and then
  // given defaults. The scene table is filled before the manager is built over it.
  void SetUp() override {
    datagen::DataTree tree = root.Tree();
    datagen::BuildRankingContent(tree);
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    platform::SetDirectSoundProvider(&card);
    ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
    FontLibrary::Initialize({nullptr, nullptr, nullptr});
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->LoadFace("c:\\windows\\fonts\\MSGOTHIC.TTC");
    GameContext& context = GameContext::Instance();
    context.Initialize();
    context.deviceCount = 2;
    context.ClearRankingTables();
    context.timeTable.FillDefaults();
    context.scoreTable.FillDefaults();
    context.winsTable.FillDefaults();
    Visits().clear();
    g_table[kSceneLogoMorbek] = CreateStandIn<kSceneLogoMorbek>;
    g_table[kSceneTitle] = CreateStandIn<kSceneTitle>;
    g_table[kSceneNesysNews] = CreateStandIn<kSceneNesysNews>;
    g_table[kSceneLocalRankingEvent] = CreateScene<LocalRankingEvent>;
    g_table[kSceneNesysRankingEvent] = CreateScene<NesysRankingEvent>;
    manager = new SceneManager(g_table, kSceneTableSize);
    // Both coin flags start at 0, so no credit is present. AStartWithCreditLeavesForTheTitle sets
    // flag 0 itself.
    ArcadeSystem::Instance().CoinFlags()[0] = 0;
    ArcadeSystem::Instance().CoinFlags()[1] = 0;
  }
  // StopAll and two Updates let the running scene stop through the manager before it is deleted.
  // The adapter is shut down only if DeliverLists started it. Fonts and sound go before the
  // provider, file system and sprites.
  void TearDown() override {
    // Null when a test already deleted the manager itself, as the shut-down test does.
    if (manager != nullptr) {
      manager->StopAll();
      manager->Update();
      manager->Update();
      delete manager;
    }
    if (NesysAdapter::Instance().IsStarted() != 0) NesysAdapter::Instance().Shutdown();
    RankingSoundBank::Release();
    RankingSoundBank::Instance().Release(1);
    if (FontLibrary* fonts = FontLibrary::Instance()) fonts->ReleaseFace();
    FontLibrary::Finalize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
  }

  // Stops whatever runs, then requests the scene with its param and activates it. The scene is not
  // running yet, which is why tests wait with RunUntil for Local() or Net().
  void Boot(int32_t id, int32_t param) {
    manager->StopAll();
    manager->Request(id, param, 0);
    manager->ActivateNext();
  }
  // The file system is kicked before the manager updates, so pending loads can progress in the
  // same frame that the scenes poll them.
  void Frame() {
    FileSystem::Instance().Kick();
    manager->Update();
  }
  // Frames until the condition holds (false after 60 s of real time).
  bool RunUntil(const std::function<bool()>& done) {
    // Wall-clock deadline rather than a frame count. The short sleep each frame gives background
    // loading real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Null both when no scene is current and when the current slot is not yet (or no longer)
  // running. Local() and Net() therefore return null during loads and handovers.
  Scene* Current() {
    const int32_t current = manager->GetCurrent();
    if (current < 0) return nullptr;
    SceneSlot* slot = manager->GetSlot(current);
    return slot->state == kSceneStateRunning ? slot->scene : nullptr;
  }
  // The scene's type is recognised by its GetName text. The static_cast happens only after the
  // name matches.
  LocalRankingEvent* Local() {
    Scene* scene = Current();
    return scene != nullptr && std::string(scene->GetName()) == "LocalRankingEvent" ? static_cast<LocalRankingEvent*>(scene)
                                                                                     : nullptr;
  }
  NesysRankingEvent* Net() {
    Scene* scene = Current();
    return scene != nullptr && std::string(scene->GetName()) == "NesysRankingEvent" ? static_cast<NesysRankingEvent*>(scene)
                                                                                     : nullptr;
  }
  bool Visited(int32_t id) {
    for (const Visit& v : Visits()) {
      if (v.id == id) return true;
    }
    return false;
  }
  // The simulated service's lists in the adapter's ranking state (all of them, or those given).
  void DeliverLists(const std::vector<int32_t>& ids) {
    NesysAdapter& adapter = NesysAdapter::Instance();
    ASSERT_EQ(adapter.Start(), kOk);
    adapter.GetRankingService().Reset();
    for (int32_t id : ids) {
      const std::string text = SimNesysService::DefaultRankingText(id);
      adapter.GetRankingService().Parse(text.c_str(), static_cast<int32_t>(text.size()));
    }
    GameContext::Instance().networkServiceEnabled = 1;
  }

  // Receives the ranking data tree that SetUp builds before the file system starts.
  TempDataRoot root;
  platform::FakeDirectSound card;
  // Work memory handed to SoundManager::Initialize. As a member it lives until after TearDown has
  // finalised the sound manager.
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
  SceneManager* manager = nullptr;
};

TEST_F(RankingScenesTest, TheAttractLoopWalksTheFourLocalPagesThenTheNews) {
  // Param 0 runs the attract loop. Pages 0 to 2 lead to the next local page and page 3 leads to
  // the news.
  Boot(kSceneLocalRankingEvent, 0);
  for (int32_t page = 0; page < 4; ++page) {
    ASSERT_TRUE(RunUntil([&] { return Local() != nullptr && Local()->GetPage() == page; })) << page;
    LocalRankingEvent* scene = Local();
    EXPECT_EQ(scene->IsEntryMode(), 0);
    EXPECT_EQ(scene->GetPlace(), kLocalPlaceNone);
    EXPECT_EQ(scene->GetNext(), page == 3 ? kLocalNextNews : kLocalNextLocalPage);
    // The scene's first frame runs in the frame it starts.
    EXPECT_EQ(scene->GetCountdown(), LocalRankingEvent::kPageFrames - 1);
    EXPECT_EQ(GameContext::Instance().rankingAlternation, 1);
    ASSERT_NE(scene->GetBoard(), nullptr);
    EXPECT_TRUE(scene->GetBoard()->IsBound());
  }
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneNesysNews); }));
  // Only the news StandIn started: the loop made no other handover on the way.
  EXPECT_EQ(Visits().size(), 1u);
}

// The program ends (its frames played, or a stop signal) while a page plays its music and jingle
// with more pages to come: the scene manager goes with the scene still running, then the ranking
// cue sheet. The page's voices stop before the sheet goes, as at a scene change, so the audio
// kit has nothing to warn about.
TEST_F(RankingScenesTest, ShutDownOnAPageStopsItsVoicesBeforeTheCueSheetGoes) {
  Boot(kSceneLocalRankingEvent, 0);
  // Waits until a page's voices are playing, so the shutdown happens with audio in use.
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr && IsRankingVoiceBusy() != 0; }));
  // Checks that more pages were still to come when the program ends.
  ASSERT_EQ(Local()->GetNext(), kLocalNextLocalPage);
  // The capture starts before the deletions, so it sees anything the audio kit prints while the
  // manager and sound bank go.
  platform::DebugCapture capture;
  // Deleting the manager while the scene runs, and nulling the pointer so TearDown skips its own
  // StopAll and delete.
  delete manager;
  manager = nullptr;
  RankingSoundBank::Shutdown();
  EXPECT_FALSE(capture.Contains("W20071130")) << "the audio kit warned of a sheet still in use";
  EXPECT_EQ(IsRankingVoiceBusy(), 0);
}

TEST_F(RankingScenesTest, EntryModeOpensOnThePlayersTableAndGoesOnToTheWinsPage) {
  GameContext& context = GameContext::Instance();
  // Places handed to entry mode: the score page should show place 3 and the wins page place 5.
  context.scorePlace = 3;
  context.winsPlace = 5;
  // No credit: the last page leads to the maker logo.
  Boot(kSceneLocalRankingEvent, 4);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr; }));
  EXPECT_EQ(Local()->IsEntryMode(), 1);
  EXPECT_EQ(Local()->GetPage(), kLocalRankingScore);
  EXPECT_EQ(Local()->GetPlace(), 3);
  EXPECT_EQ(Local()->GetNext(), kLocalNextLocalPage);
  // The scene takes the score place and leaves -1 in the context.
  EXPECT_EQ(context.scorePlace, -1);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr && Local()->GetPage() == kLocalRankingWins; }));
  EXPECT_EQ(Local()->GetPlace(), 5);
  EXPECT_EQ(Local()->GetNext(), kLocalNextLogo);
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneLogoMorbek); }));
}

TEST_F(RankingScenesTest, AnUnrankedClearTimeOpensTheTimePageAndLeadsToTheNetworkTopFive) {
  GameContext& context = GameContext::Instance();
  // A clear time in the context with no stored place, which is what makes the time page open as
  // unranked.
  context.matchResult.mode2RemainingTime = 30 << 16;
  // Only list 16 is delivered, so the network scene has a top-five list to show.
  DeliverLists({16});
  Boot(kSceneLocalRankingEvent, 5);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr; }));
  EXPECT_EQ(Local()->GetPage(), kLocalRankingTime);
  EXPECT_EQ(Local()->GetPlace(), kLocalPlaceUnranked);
  EXPECT_EQ(Local()->GetNext(), kLocalNextNetRanking);
  ASSERT_TRUE(RunUntil([&] { return Net() != nullptr; }));
  NesysRankingEvent* net = Net();
  EXPECT_EQ(net->GetPage(), NesysRankingEvent::kPageTopFive);
  EXPECT_EQ(net->GetCountdown(), NesysRankingEvent::kTopFiveFrames - 1);
  // The top-five page is expected to show an out board, hence the cast.
  auto* out = static_cast<NetOutRankingBoard*>(net->GetBoard());
  EXPECT_TRUE(out->IsOut());
  EXPECT_EQ(out->IsStatic(), 1);
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneLogoMorbek); }));
}

// The pads of both sides through a fake pad source.
struct HeldButtons : InputWorld {
  // Fake pad words read by the input devices. Words[0] is the side that Hold drives.
  FakePadSource source;
  // Built before Boot in each test that uses it, so the scene reads these pads from its first
  // frame.
  HeldButtons() {
    SetPadSource(&source);
    EXPECT_EQ(InitializeInputDevices(0), kOk);
    InputManager::Instance().Initialize();
  }
  // Writes the word, then updates devices and the input manager, so the following Frame sees the
  // new buttons.
  void Hold(uint32_t word) {
    source.words[0] = word;
    UpdateInputDevices();
    InputManager::Instance().Update();
  }
};

TEST_F(RankingScenesTest, HoldingAButtonInEntryModeRunsTheBoardThreeTimesAsFast) {
  HeldButtons pads;
  GameContext::Instance().timePlace = 2;
  Boot(kSceneLocalRankingEvent, 4);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr; }));
  const auto* board = static_cast<const LocalRankingBoard*>(Local()->GetBoard());
  int32_t countdown = Local()->GetCountdown();
  int32_t intro = board->GetIntroFrames();
  // Held during one frame: countdown and intro both drop by 3. For example, a countdown of 500
  // becomes 497.
  pads.Hold(1u << 25);  // button 1
  Frame();
  EXPECT_EQ(Local()->GetCountdown(), countdown - 3);
  EXPECT_EQ(board->GetIntroFrames(), intro - 3);
  // Released: the next frame drops by 1 only, so the countdown ends 4 below where it started.
  pads.Hold(0);
  Frame();
  EXPECT_EQ(Local()->GetCountdown(), countdown - 4);
}

TEST_F(RankingScenesTest, InTheAttractLoopButtonsDoNothing) {
  HeldButtons pads;
  Boot(kSceneLocalRankingEvent, 2);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr; }));
  const int32_t countdown = Local()->GetCountdown();
  pads.Hold(1u << 25);
  Frame();
  // Param 2 is an attract-loop start, so the held button changes nothing and the countdown drops
  // by the usual 1.
  EXPECT_EQ(Local()->GetCountdown(), countdown - 1);
}

TEST_F(RankingScenesTest, AStartWithCreditLeavesForTheTitle) {
  Boot(kSceneLocalRankingEvent, 1);
  ASSERT_TRUE(RunUntil([&] { return Local() != nullptr; }));
  // Thirty frames into the page before the credit appears.
  for (int i = 0; i < 30; ++i) Frame();
  ArcadeSystem::Instance().CoinFlags()[0] = 1;
  Frame();
  // The scene may already have left within that frame, so a null Local() counts as having chosen
  // the title.
  EXPECT_EQ(Local() != nullptr ? Local()->GetNext() : kLocalNextTitle, kLocalNextTitle);
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneTitle); }));
  // The title StandIn was requested with param 1.
  EXPECT_EQ(Visits().back().param, 1);
  EXPECT_FALSE(Visited(kSceneLocalRankingEvent));
}

TEST_F(RankingScenesTest, TheBattlePointPageAlternatesTitleCardListsAndSwitches) {
  // Eight lists delivered; the test expects lists 0 to 3 to be present from them.
  DeliverLists({4, 5, 0, 1, 8, 9, 16, 14});
  Boot(kSceneNesysRankingEvent, 0);
  ASSERT_TRUE(RunUntil([&] { return Net() != nullptr; }));
  NesysRankingEvent* net = Net();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(net->IsListPresent(k), 1);
  EXPECT_EQ(GameContext::Instance().rankingAlternation, 0);
  EXPECT_EQ(net->GetNext(), kNetNextNetPage);
  NetRankingBoard* out = net->GetOutBoard();
  NetRankingBoard* changeIn = net->GetChangeInBoard();
  EXPECT_EQ(net->GetBoard(), out);
  EXPECT_EQ(out->GetPage(), 0);
  // The out board begins with no previous page, shown as -1.
  EXPECT_EQ(static_cast<NetOutRankingBoard*>(out)->GetFrom(), -1);
  EXPECT_EQ(net->GetCountdown(), NesysRankingEvent::kTitleCardFrames - 1);
  // Title card 110, then each list 1200 frames with a 50-frame switch between them.
  const struct {
    int frames;
    NetRankingBoard* board;
    int page;
  } timeline[] = {{110, changeIn, 0}, {1200, out, 1}, {50, changeIn, 1}, {1200, out, 2},
                  {50, changeIn, 2},  {1200, out, 3}, {50, changeIn, 3}};
  for (const auto& step : timeline) {
    for (int i = 0; i < step.frames; ++i) Frame();
    ASSERT_EQ(net->GetBoard(), step.board);
    EXPECT_EQ(step.board->GetPage(), step.page);
  }
  // After the last switch the scene moves to its next page, and that page starts its board at list
  // page 0.
  ASSERT_TRUE(RunUntil([&] { return Net() != nullptr && Net()->GetPage() == 1; }));
  EXPECT_EQ(Net()->GetBoard()->GetPage(), 0);
}

TEST_F(RankingScenesTest, PagesSkipTheListsTheServiceDidNotDeliver) {
  // Only lists 5 and 9 are delivered, so list 0 of the first page is absent.
  DeliverLists({5, 9});
  Boot(kSceneNesysRankingEvent, 0);
  ASSERT_TRUE(RunUntil([&] { return Net() != nullptr; }));
  EXPECT_EQ(Net()->GetBoard()->GetPage(), 1);  // the first present list
  // 1310 frames: the title card (110) plus one list (1200), the whole first page with one present
  // list.
  for (int i = 0; i < 110 + 1200; ++i) Frame();
  ASSERT_TRUE(RunUntil([&] { return Net() != nullptr && Net()->GetPage() == 1; }));
  EXPECT_EQ(Net()->IsListPresent(0), 0);
  EXPECT_EQ(Net()->GetBoard()->GetPage(), 1);  // guilds: list 9 alone
  // The time page has no list: it is left at its start, towards the news.
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneNesysNews); }));
}

TEST_F(RankingScenesTest, WithoutAnyListEveryNetworkPageIsSkipped) {
  // No lists are delivered and the adapter is never started. Every network page is skipped, and
  // the news is the only handover.
  Boot(kSceneNesysRankingEvent, 0);
  ASSERT_TRUE(RunUntil([&] { return Visited(kSceneNesysNews); }));
  EXPECT_EQ(Visits().size(), 1u);
}

}  // namespace
