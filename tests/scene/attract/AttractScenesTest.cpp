// The attract screens over their sample pictures, loaded for real by the file system's loader
// thread: each screen's time, its fades and its successor, and the way out to the title.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "arcade/ArcadeSystem.h"
#include "core/Random.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureList.h"
#include "io/FileSystem.h"
#include "net/lan/NetworkSystem.h"
#include "platform/media/MoviePlayer.h"
#include "platform/system/Clock.h"
#include "platform/video/RecordingDevice.h"
#include "scene/GameContext.h"
#include "scene/attract/AttractTestSupport.h"
#include "scene/attract/DemoBattleEvent.h"
#include "scene/attract/LogoScenes.h"
#include "scene/attract/NesysNews.h"
#include "scene/attract/NoticeScenes.h"
#include "scene/attract/Opening.h"
#include "scene/attract/Title.h"
#include "scene/endroll/EndRoll.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/AttractContent.h"
#include "tools/datagen/MovieWriter.h"

using attract_test::Log;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

bool Logged(const std::string& entry) {
  return std::find(Log().begin(), Log().end(), entry) != Log().end();
}

// 2 s at 10 pictures a second, 32 x 16, with a quiet tone.
datagen::Bytes OpeningMovie() {
  datagen::MovieSpec spec;
  spec.width = 32;
  spec.height = 16;
  spec.framesPerSecond = 10;
  spec.frameCount = 20;
  std::vector<float> samples(2 * 48000 * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.2f * static_cast<float>(std::sin(static_cast<double>(i / 2) * 0.05));
  }
  return datagen::WriteMovie(spec, [](int, datagen::Image&) {}, samples);
}

class AttractScenes : public testing::Test {
 protected:
  static TempDataRoot& Root() {
    static TempDataRoot root;
    static const bool built = [] {
      datagen::DataTree tree = root.Tree();
      datagen::BuildAttractContent(tree);
      // The roll's packs as plain containers: the loader hands a file that is not compressed
      // over as it is, and the test's file system has no inflater's work memory.
      tree.Write("Game\\EndRoll\\end_roll_1280x720.emz", datagen::EndRollPictures(false));
      tree.Write("Game\\EndRoll\\end_roll_640x480.emz", datagen::EndRollPictures(true));
      tree.Write(Title::kPath, datagen::MakeTitlePackage());
      // The first opening movie is a short one with a soundtrack; the second is not a movie.
      tree.Write(Opening::kFirstMovie, OpeningMovie());
      tree.Write(Opening::kSecondMovie, datagen::Bytes(4096, 0x5A));
      return tree.Failures() == 0;
    }();
    EXPECT_TRUE(built);
    return root;
  }

  void SetUp() override {
    Root();
    Log().clear();
    GameContext::Instance().Initialize();
    Renderer::Instance().device = &device;
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    attract_test::FillRecordingTable(table);
    table[kSceneWarning] = &CreateScene<Warning>;
    table[kSceneCopyright] = &CreateScene<Copyright>;
    table[kSceneLogoMorbek] = &CreateScene<LogoMorbek>;
    table[kSceneLogoCri] = &CreateScene<LogoCri>;
    table[kSceneOpening] = &CreateScene<Opening>;
    table[kSceneEndRoll] = &CreateScene<EndRoll>;
    table[kSceneNesysNews] = &CreateScene<NesysNews>;
    for (int32_t i = 0; i < kSceneTableSize; ++i) real[i] = table[i];
    real[kSceneTitle] = &CreateScene<Title>;  // real only where a test asks for it
    scenes = new attract_test::ManagedScenes(table);
    platform::SetClock(&clock);
    scenes->clock = &clock;
    requests = ArcadeSystem::Instance().CoinFlags();
    requests[0] = requests[1] = 0;
  }
  void TearDown() override {
    scenes->manager.StopAll();
    scenes->manager.Update();
    delete scenes;
    SpriteManager::Instance().Stop();
    platform::SetClock(nullptr);
    FileSystem::Instance().Stop();
    TextureCreateQueue::Instance().Abandon();
    Renderer::Instance().device = nullptr;
    requests[0] = requests[1] = -1;
    GameContext::Instance().Initialize();
  }

  SceneSlot& Current() { return *scenes->manager.GetSlot(scenes->manager.GetCurrent()); }
  // Only the scene under test is real; every other scene of the table records what it does.
  void OnlyReal(int32_t id) {
    attract_test::FillRecordingTable(table);
    table[id] = real[id];
  }
  // Requests the scene and runs frames (the loader given time) until it has started: the frame
  // of its Start has run.
  Scene* Enter(int32_t id) {
    scenes->manager.Request(id, 0, 0);
    scenes->manager.ActivateNext();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(Current().id == id && Current().state == kSceneStateRunning)) {
      if (std::chrono::steady_clock::now() > deadline) return nullptr;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      scenes->Frame();
    }
    return Current().scene;
  }
  // Frames after the start frame until the entry is logged; -1 after `limit`.
  int FramesUntil(const std::string& entry, int limit) { return scenes->Until(entry, limit); }

  platform::RecordingDevice device;
  SceneFactory table[kSceneTableSize] = {};
  SceneFactory real[kSceneTableSize] = {};
  attract_test::ManagedScenes* scenes = nullptr;
  int32_t* requests = nullptr;
  platform::ManualClock clock;
};

// Each screen counts its frames from its start frame; the fade-out that follows takes 20 frames
// and the preloaded successor starts in the frame after the cover is complete.
TEST_F(AttractScenes, NoticesAndLogosShowTheirTimeThenFadeToTheirSuccessor) {
  struct Case {
    int32_t id;
    int32_t successor;
    int shown;
  };
  const Case cases[] = {
      {kSceneWarning, kSceneCopyright, 220},
      {kSceneCopyright, kSceneLogoMorbek, 220},
      {kSceneLogoMorbek, kSceneLogoCri, 140},
      {kSceneLogoCri, kSceneOpening, 140},
  };
  for (const Case& c : cases) {
    Log().clear();
    OnlyReal(c.id);
    Scene* scene = Enter(c.id);
    ASSERT_NE(scene, nullptr) << c.id;
    EXPECT_NE(static_cast<PictureScene*>(scene)->GetPicture(), nullptr) << c.id;
    EXPECT_EQ(scenes->manager.GetFadeState(), kFadeIn);
    const std::string successor = std::to_string(c.successor) + " start 0";
    EXPECT_EQ(FramesUntil(successor, 400), c.shown + 19) << c.id;
    scenes->manager.StopAll();
    scenes->manager.Update();
  }
}

TEST_F(AttractScenes, TheWarningPicturesFollowTheScreenMode) {
  GameContext::Instance().screenMode = kScreenMode640;
  Scene* warning = Enter(kSceneWarning);
  ASSERT_NE(warning, nullptr);
  EXPECT_STREQ(static_cast<PictureScene*>(warning)->GetPath(), "Game\\Warning\\warning_640x480.emb");
  scenes->manager.StopAll();  // the preloaded notice goes too
  scenes->manager.Update();
  GameContext::Instance().screenMode = 0;
  Scene* copyright = Enter(kSceneCopyright);
  ASSERT_NE(copyright, nullptr);
  EXPECT_STREQ(static_cast<PictureScene*>(copyright)->GetPath(),
               "Game\\Copyright\\copyright_1280x720.emb");
}

// A coin's start request on a logo drops the preloaded successor and leaves for the title that
// enters from white; a word of -1 stays.
TEST_F(AttractScenes, AStartRequestOnALogoGoesToTheWhiteTitle) {
  OnlyReal(kSceneLogoMorbek);
  ASSERT_NE(Enter(kSceneLogoMorbek), nullptr);
  scenes->Frame();
  requests[0] = 1;
  requests[1] = -1;
  // The skip frame's fade and 19 more, then the title's start.
  EXPECT_EQ(FramesUntil("6 start 1", 100), 21);
  EXPECT_EQ(requests[0], 0);
  EXPECT_EQ(requests[1], -1);
  EXPECT_FALSE(Logged("4 start 0"));
  EXPECT_TRUE(Logged("4 stop"));  // the cancelled successor
}

// On the rights notice a start request only changes the successor: the notice keeps its time.
TEST_F(AttractScenes, AStartRequestOnTheRightsNoticeRedirectsOnceAndKeepsItsTime) {
  OnlyReal(kSceneCopyright);
  Copyright* copyright = static_cast<Copyright*>(Enter(kSceneCopyright));
  ASSERT_NE(copyright, nullptr);
  for (int i = 0; i < 50; ++i) scenes->Frame();
  requests[1] = 1;
  scenes->Frame();
  EXPECT_EQ(copyright->IsRedirected(), 1);
  EXPECT_EQ(requests[1], 0);
  for (int i = 0; i < 50; ++i) scenes->Frame();
  requests[0] = 1;  // after the redirect: taken back, nothing new
  scenes->Frame();
  EXPECT_EQ(requests[0], 0);
  EXPECT_EQ(FramesUntil("6 start 1", 400), 220 + 19 - 102);
  EXPECT_FALSE(Logged("3 start 0"));
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "6 start 1"), 1);
}

// The first opening after power-on plays the first movie into its frame textures, with its sound
// at the attract volume, and fades to the preloaded plain title on the frame its position has
// reached the duration; the title starts when the 20-frame fade is complete.
TEST_F(AttractScenes, TheOpeningPlaysItsMovieToTheEndThenFadesToTheTitle) {
  Opening* opening = static_cast<Opening*>(Enter(kSceneOpening));
  ASSERT_NE(opening, nullptr);
  // The start frame ran the first update.
  EXPECT_STREQ(opening->GetMovie(), "Game\\Movie\\vx4op.wmv");
  const MovieGraph& graph = opening->GetGraph();
  ASSERT_EQ(graph.IsBuilt(), 1);
  EXPECT_EQ(graph.GetWidth(), 32);
  EXPECT_EQ(graph.GetHeight(), 16);
  EXPECT_EQ(graph.GetTextures()->Count(), 2);
  EXPECT_EQ(graph.GetPlayer()->GetVolume(), 0);  // full music volume, ADVERTISE SOUND 1
  const double duration = graph.GetDuration();
  ASSERT_GE(duration, 1.9);
  ASSERT_LE(duration, 2.2);
  int endFrame = -1;
  for (int frame = 1; frame <= 200 && endFrame < 0; ++frame) {
    // The position the frame's update sees: the clock moves only after the frame.
    double position = -1.0;
    ASSERT_EQ(graph.GetPlayer()->GetCurrentPosition(&position), kOk);
    scenes->Frame();
    if (frame == 60) {
      // Half-way: the decoder hands over the picture of the new time (it runs on its own thread).
      const uint32_t before = graph.GetPlayer()->GetDeliveredCount();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (graph.GetPlayer()->GetDeliveredCount() == before &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_GT(graph.GetPlayer()->GetDeliveredCount(), before);
    }
    if (scenes->manager.GetFadeState() == kFadeOut) {
      endFrame = frame;
      EXPECT_GE(position, duration);
    } else {
      ASSERT_LT(position, duration) << frame;
    }
  }
  EXPECT_NEAR(endFrame, std::ceil(duration * 60.0), 1.0);
  EXPECT_FALSE(Logged("6 start 0"));
  EXPECT_EQ(FramesUntil("6 start 0", 100), 20);
  EXPECT_FALSE(Logged("6 start 1"));
}

// The next opening takes the other movie; one that cannot be played (not a movie, or missing)
// is skipped: the opening fades to the title at once.
TEST_F(AttractScenes, AnOpeningMovieThatCannotBePlayedIsSkippedToTheTitle) {
  const std::filesystem::path second = Root().Root() / "Game" / "Movie" / "vx4op_F02.wmv";
  const std::filesystem::path aside = Root().Root() / "aside.wmv";
  for (const bool missing : {false, true}) {
    Log().clear();
    if (missing) std::filesystem::rename(second, aside);
    GameContext::Instance().openingMovieAlternation = 1;
    Opening* opening = static_cast<Opening*>(Enter(kSceneOpening));
    ASSERT_NE(opening, nullptr);
    EXPECT_STREQ(opening->GetMovie(), "Game\\Movie\\vx4op_F02.wmv");
    EXPECT_EQ(opening->GetGraph().IsBuilt(), 0);
    EXPECT_EQ(scenes->manager.GetFadeState(), kFadeOut) << missing;
    EXPECT_EQ(FramesUntil("6 start 0", 100), 20) << missing;
    EXPECT_EQ(GameContext::Instance().openingMovieAlternation, 0);
    if (missing) std::filesystem::rename(aside, second);
    scenes->manager.StopAll();
    scenes->manager.Update();
  }
}

// A start with credit while the movie plays drops the preloaded title for the white one.
TEST_F(AttractScenes, AStartRequestDuringTheOpeningMovieGoesToTheWhiteTitle) {
  Opening* opening = static_cast<Opening*>(Enter(kSceneOpening));
  ASSERT_NE(opening, nullptr);
  for (int i = 0; i < 30; ++i) scenes->Frame();
  requests[0] = 1;
  EXPECT_EQ(FramesUntil("6 start 1", 100), 21);
  EXPECT_FALSE(Logged("6 start 0"));
  EXPECT_TRUE(Logged("6 stop"));  // the cancelled plain title
}

// The movie's level: the music volume, silenced by ADVERTISE SOUND 0 and halved by 2 (about
// -6 dB on the player).
TEST_F(AttractScenes, TheOpeningsVolumeFollowsTheAdvertiseSoundSetting) {
  EXPECT_EQ(Opening::VolumeLevel(0.8f, 0), 0.0f);
  EXPECT_EQ(Opening::VolumeLevel(0.8f, 1), 0.8f);
  EXPECT_EQ(Opening::VolumeLevel(0.8f, 2), 0.4f);
  struct Case {
    int32_t advertise;
    int32_t volume;
  };
  const Case cases[] = {{0, platform::MoviePlayer::kVolumeSilent}, {2, -602}, {1, 0}};
  ConfigRecord& config = ArcadeSystem::Instance().Config();
  const int32_t saved = config.advertiseSound;
  for (const Case& c : cases) {
    config.advertiseSound = c.advertise;
    GameContext::Instance().openingMovieAlternation = 0;
    Opening* opening = static_cast<Opening*>(Enter(kSceneOpening));
    ASSERT_NE(opening, nullptr);
    ASSERT_EQ(opening->GetGraph().IsBuilt(), 1);
    EXPECT_EQ(opening->GetGraph().GetPlayer()->GetVolume(), c.volume) << c.advertise;
    scenes->manager.StopAll();
    scenes->manager.Update();
  }
  config.advertiseSound = saved;
}

TEST_F(AttractScenes, AStartRequestOnTheOpeningsFirstFrameTakesThePlainTitle) {
  scenes->manager.Request(kSceneOpening, 0, 0);
  scenes->manager.ActivateNext();
  scenes->Frame();  // load
  requests[0] = 1;
  scenes->Frame();  // start and first frame
  EXPECT_GT(FramesUntil("6 start 0", 100), 0);
  EXPECT_FALSE(Logged("6 start 1"));
}

// Offline there is no news: the screen hands over to the maker's logo at once, and its scene is
// unloaded and deleted (twice through its unload) without touching its file again.
TEST_F(AttractScenes, WithoutTheNetworkServiceTheNewsGoesStraightToTheMakersLogo) {
  OnlyReal(kSceneNesysNews);
  for (int turn = 0; turn < 2; ++turn) {
    Log().clear();
    scenes->manager.Request(kSceneNesysNews, 0, 0);
    scenes->manager.ActivateNext();
    EXPECT_GT(FramesUntil("3 start 0", 20), 0) << turn;
    scenes->manager.StopAll();
    scenes->manager.Update();
  }
}

// A 4:3 display gives the 2D a 960 x 720 design space, whose anchors move centred parts of a
// layout designed on 1280 x 720. The title's own 640 x 480 layout stands on the 640 x 480
// picture as designed: its backdrop covers the picture, its band runs from edge to edge and the
// logo, the subtitle and the rights line stand centred inside it.
TEST_F(AttractScenes, TheTitleFillsThe640x480PictureAsDesigned) {
  // The title asks the match session for its role: as in the game, the LAN's network system is
  // made first, so that it outlives the session, which leaves it at the program's end.
  NetworkSystem::Instance();
  GameContext::Instance().screenMode = kScreenMode640;
  SpriteManager::Instance().SetScreenForDisplay(640, 480);
  OnlyReal(kSceneTitle);
  Title* title = static_cast<Title*>(Enter(kSceneTitle));
  ASSERT_NE(title, nullptr);
  scenes->Frame();
  ASSERT_NE(title->GetNode(), nullptr);
  std::string seen;
  for (const LayoutNode* part = title->GetNode()->GetChild(0); part != nullptr; part = part->GetNextSibling()) {
    const std::string name = part->GetName();
    seen += name + " ";
    const SpriteVertex* quad = part->GetSprite()->GetQuad();
    float left = quad[0].x, right = quad[0].x, top = quad[0].y, bottom = quad[0].y;
    for (int i = 1; i < 4; ++i) {
      left = std::min(left, quad[i].x);
      right = std::max(right, quad[i].x);
      top = std::min(top, quad[i].y);
      bottom = std::max(bottom, quad[i].y);
    }
    const std::string where = name + " (" + std::to_string(left) + ", " + std::to_string(top) + ")-(" +
                              std::to_string(right) + ", " + std::to_string(bottom) + ")";
    if (name == "backdrop") {
      EXPECT_TRUE(left <= 0.0f && right >= 640.0f && top <= 0.5f && bottom >= 479.5f) << where;
    } else if (name == "band") {
      EXPECT_NEAR(left, 0.0f, 0.5f) << where;
      EXPECT_NEAR(right, 640.0f, 0.5f) << where;
    } else {
      EXPECT_NEAR((left + right) / 2.0f, 320.0f, 1.0f) << where;
      EXPECT_TRUE(left >= 0.0f && right <= 640.0f && top >= 0.0f && bottom <= 480.0f) << where;
    }
  }
  EXPECT_EQ(seen, "backdrop band logo sub copyright ");
}

TEST(DemoChoice, TwoDifferentCharactersAndAStageFromTheGlobalGenerator) {
  // Worked by hand: seed 0 gives 1013904223, 1196435762, 3519870697 (masked: 1013904223,
  // 1196435762, 1372387049); 1013904223 mod 4 = 3 (id 11, replaced by the last), 1196435762
  // mod 3 = 2 (id 7), 1372387049 mod 3 = 2 (stage 9).
  GlobalRandom().SetSeed(0);
  const DemoChoice choice = DemoBattleEvent::Choose((1u << 2) | (1u << 5) | (1u << 7) | (1u << 11),
                                                    (1u << 0) | (1u << 3) | (1u << 9));
  EXPECT_EQ(choice.characters[0], 11);
  EXPECT_EQ(choice.characters[1], 7);
  EXPECT_EQ(choice.stage, 9);
  for (uint32_t seed = 1; seed < 200; ++seed) {
    GlobalRandom().SetSeed(seed * 7919u);
    const DemoChoice pair = DemoBattleEvent::Choose(0x7FFFFu, 0x3FFFFFu);
    EXPECT_NE(pair.characters[0], pair.characters[1]);
  }
}

TEST(DemoChoice, EmptyOrSingleSetsTakeTheFirstCandidateWithoutDrawing) {
  GlobalRandom().SetSeed(5);
  DemoChoice choice = DemoBattleEvent::Choose(1u << 4, 0);
  EXPECT_EQ(choice.characters[0], 4);
  EXPECT_EQ(choice.characters[1], 4);
  EXPECT_EQ(choice.stage, 0);
  choice = DemoBattleEvent::Choose(0, 1u << 6);
  EXPECT_EQ(choice.characters[0], 0);
  EXPECT_EQ(choice.stage, 6);
}

TEST(EndRollItems, PicturesStartFramesAndKinds) {
  EXPECT_EQ(EndRoll::ItemPicture(0, 0), 2);
  EXPECT_EQ(EndRoll::ItemPicture(3, 0), 7);
  EXPECT_EQ(EndRoll::ItemPicture(5, 1), 9);
  EXPECT_EQ(EndRoll::ItemPicture(6, 0), 10);
  EXPECT_EQ(EndRoll::ItemPicture(7, 0), 12);
  EXPECT_EQ(EndRoll::ItemPicture(6, 1), 11);
  EXPECT_EQ(EndRoll::ItemPicture(7, 1), 13);
  EXPECT_EQ(EndRoll::ItemStartFrame(0, 3), 856);
  EXPECT_EQ(EndRoll::ItemStartFrame(1, 3), 866);
  EXPECT_EQ(EndRoll::ItemStartFrame(1, 7), 1906);
  EXPECT_EQ(EndRoll::ItemKind(2), 0);
  EXPECT_EQ(EndRoll::ItemKind(6), 1);
  EXPECT_EQ(EndRoll::ItemKind(7), 2);
}

TEST(EndRollScrollerTest, SlotsMoveUpAndFreeThemselvesAtTheWindowTop) {
  EndRollScroller scroller;
  scroller.Reset(8, 1.0f, 120.0f, EndRollRect{0, 50, 1280, 670});
  const EndRollRect uv{0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(scroller.Add(i, EndRollRect{0, 670, 10, 822}, uv));
  EXPECT_FALSE(scroller.Add(9, EndRollRect{0, 670, 10, 822}, uv));  // dropped
  for (int frame = 1; frame < 772; ++frame) scroller.Update();
  EXPECT_EQ(scroller.GetSlot(0).rect.bottom, 51.0f);
  EXPECT_EQ(scroller.GetFinished(), 0);
  scroller.Update();  // bottom 50: at the window's top
  EXPECT_EQ(scroller.GetFinished(), 4);
  EXPECT_EQ(scroller.ActiveCount(), 0);
  EXPECT_EQ(scroller.GetSlot(2).picture, -1);
}

// The wide roll: the last item (the kind-2 picture at double height, 120) starts at counter 1976
// at the window's bottom (670, bottom 790) and leaves at the top (50) 740 frames later; then
// 62 frames to page 1, 360 on page 1, 62 to page 2 and 240 on it before the fade to the arcade
// flow's step 4.
TEST_F(AttractScenes, TheEndRollScrollsItsEightPicturesThenShowsItsTwoPages) {
  GameContext::Instance().deviceCount = 2;
  EndRoll* roll = static_cast<EndRoll*>(Enter(kSceneEndRoll));
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->GetPage(), 0);
  EXPECT_EQ(roll->GetFlags(), EndRoll::kFlagSkipAllowed);
  EXPECT_EQ(roll->GetScroller().GetSpeed(), 1.0f);
  EXPECT_EQ(roll->IsSkipArmed(), 1);  // nobody in name entry
  EXPECT_EQ(roll->GetScroller().ActiveCount(), 1);
  EndRollRect rect;
  EndRollRect uv;
  roll->PlaceItem(7, &rect, &uv);
  EXPECT_EQ(rect.left, 900.0f - 278.0f);
  EXPECT_EQ(rect.top, 670.0f);
  EXPECT_EQ(rect.bottom, 790.0f);
  EXPECT_EQ(uv.bottom, 0.5f);
  int pageOne = -1, pageTwo = -1;
  for (int frame = 1; frame <= 3300 && pageTwo < 0; ++frame) {
    scenes->Frame();
    if (pageOne < 0 && roll->GetPage() == 1) pageOne = frame;
    if (pageTwo < 0 && roll->GetPage() == 2) pageTwo = frame;
    ASSERT_LE(roll->GetScroller().ActiveCount(), 4);
  }
  EXPECT_EQ(pageOne, 2715 + 62);
  EXPECT_EQ(pageTwo, 2777 + 360 + 62);
  EXPECT_EQ(roll->GetFlags() & EndRoll::kFlagSkipAllowed, 0);
  const int end = FramesUntil("12 start 4", 400);
  EXPECT_GE(end, 240 + 60);
  EXPECT_LE(end, 240 + 61);
}

TEST_F(AttractScenes, TheAlternativeRollMirrorsAndShowsMoreOfTheLastPicture) {
  scenes->manager.Request(kSceneEndRoll, 1, 0);
  scenes->manager.ActivateNext();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(Current().id == kSceneEndRoll && Current().state == kSceneStateRunning) &&
         std::chrono::steady_clock::now() < deadline) {
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scenes->Frame();
  }
  EndRoll* roll = static_cast<EndRoll*>(Current().scene);
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(roll->GetFlags(), EndRoll::kFlagAlternative | EndRoll::kFlagSkipAllowed);
  EndRollRect rect;
  EndRollRect uv;
  roll->PlaceItem(7, &rect, &uv);
  EXPECT_EQ(rect.left, 1280.0f - 900.0f - 278.0f);
  EXPECT_EQ(rect.bottom - rect.top, 180.0f);
  EXPECT_EQ(uv.bottom, 0.75f);
  roll->PlaceItem(0, &rect, &uv);
  EXPECT_EQ(rect.right, 380.0f + 324.0f);
}

}  // namespace
