// The result scenes over their sample content on the real GL device: the files written by the
// content generator, loaded by the file system's loader thread, the scene started and run, its
// frame drawn, read back and written as a picture beside the test ("result-trial.png",
// "result-event.png").
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderSetup.h"
#include "io/FileSystem.h"
#include "menu/UserAssetBank.h"
#include "platform/audio/FakeDirectSound.h"
#include "scene/EventData.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/flow/EventFlow.h"
#include "scene/flow/EventResult.h"
#include "scene/flow/TrialResult.h"
#include "sound/SoundManager.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ResultContent.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/UserContent.h"

namespace {

// An event record whose reward is 2750 with title 9.
class RewardEvent : public EventDataSource {
 public:
  RewardEvent() : entry(kEventEntrySize, 0) {
    const int32_t amount = 2750, title = 9;
    std::memcpy(&entry[76], &amount, 4);
    std::memcpy(&entry[80], &title, 4);
  }
  int32_t Load() override { return 1; }
  void Release() override {}
  int32_t IsLoaded() const override { return 1; }
  int32_t Update() override { return 1; }
  int32_t GetCount() const override { return 1; }
  const uint8_t* GetEntry(int32_t index) const override { return index == 0 ? entry.data() : nullptr; }
  const uint8_t* GetResource(int32_t) const override { return nullptr; }
  const EventDate* GetDate() const override { return nullptr; }
  std::vector<uint8_t> entry;
};

class GlResultSceneTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    datagen::BuildResultContent(tree);
    datagen::BuildUserContent(tree);
    datagen::BuildShaders(tree);
    ASSERT_EQ(tree.Failures(), 0);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    SpriteManager::Instance().Start(nullptr);
    ScreenRect design{1280.0f, 720.0f, 1.0f, 0.75f};  // the wide design on the test's display
    SpriteManager::Instance().SetScreenRect(&design);
    platform::SetDirectSoundProvider(&card);
    ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
    UserAssetBank::Instance()->LoadAll();
    context.Initialize();
    context.screenMode = 0;
    manager = new SceneManager(table, kSceneTableSize);
    SetSceneDrawTarget({&core});
    EventFlow::SetEventSource(&event);
  }
  void TearDown() override {
    EventFlow::SetEventSource(nullptr);
    SetSceneDrawTarget({});
    if (scene != nullptr) {
      scene->Stop();
      scene->Unload();
      scene->Release();
    }
    delete manager;
    context.Initialize();
    UserAssetBank::Instance()->ReleaseAll();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
    GlGraphicsTest::TearDown();
  }

  // Loads the scene through its own Load and IsReady, then starts it.
  template <typename T>
  T* Open(int32_t character) {
    scene = CreateScene<T>(nullptr, -1, SceneFactoryRecord{manager, character});
    scene->Load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The reward title comes from the user asset bank, loaded at game start.
    while (!UserAssetBank::Instance()->AllLoaded() || scene->IsReady() == 0) {
      if (std::chrono::steady_clock::now() > deadline) return nullptr;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scene->Start();
    return static_cast<T*>(scene);
  }

  // Runs frames, draws the last one and writes it; the pixels.
  std::vector<uint32_t> Snapshot(int frames, const char* file) {
    for (int i = 0; i < frames; ++i) manager->Update();
    Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, kBlack);
    manager->Render();
    Play();
    std::vector<uint32_t> pixels = ReadBackBuffer();
    const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return pixels;
  }

  // The share of pixels of a rectangle (fractions of the display) that are not black.
  double Lit(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1) {
    size_t lit = 0, total = 0;
    for (uint32_t y = static_cast<uint32_t>(y0 * kHeight); y < static_cast<uint32_t>(y1 * kHeight); ++y) {
      for (uint32_t x = static_cast<uint32_t>(x0 * kWidth); x < static_cast<uint32_t>(x1 * kWidth); ++x) {
        lit += (At(pixels, x, y) & 0xFFFFFFu) > 0x101010u ? 1 : 0;
        ++total;
      }
    }
    return total == 0 ? 0.0 : static_cast<double>(lit) / static_cast<double>(total);
  }

  TempDataRoot root;
  platform::FakeDirectSound card;
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
  GameContext& context = GameContext::Instance();
  SceneFactory table[kSceneTableSize] = {};
  SceneManager* manager = nullptr;
  Scene* scene = nullptr;
  RewardEvent event;
};

TEST_F(GlResultSceneTest, TheTrialResultShowsTheCharacterAndThenTheGameOverBackdrop) {
  TrialResult* result = Open<TrialResult>(4);
  ASSERT_NE(result, nullptr) << Messages();
  EXPECT_EQ(result->IsMusicLoaded(), 1);
  ASSERT_NE(result->GetCongratulationNode(), nullptr);
  const std::vector<uint32_t> congratulation = Snapshot(120, "result-trial.png");
  EXPECT_GT(Lit(congratulation, 0.0f, 0.0f, 1.0f, 1.0f), 0.9);  // the background fills the screen
  // The name entry's backdrop: black around the picture in the middle.
  const std::vector<uint32_t> backdrop = Snapshot(300, "result-trial-name-entry.png");
  EXPECT_EQ(result->GetPhase(), TrialResult::kNameEntryDone);
  EXPECT_LT(Lit(backdrop, 0.0f, 0.0f, 0.05f, 0.05f), 0.01);
  EXPECT_GT(Lit(backdrop, 0.3f, 0.4f, 0.7f, 0.6f), 0.5);
}

TEST_F(GlResultSceneTest, TheEventResultShowsTheRewardToACardHolder) {
  context.matchResult.players[0].setup.cardFlag = 1;
  EventResult* result = Open<EventResult>(9);
  ASSERT_NE(result, nullptr) << Messages();
  EXPECT_EQ(result->GetShownReward(), 2750);
  const std::vector<uint32_t> plate = Snapshot(420, "result-event-title.png");
  EXPECT_GT(Lit(plate, 0.42f, 0.6f, 0.58f, 0.7f), 0.8);  // the title picture on the frame
  const std::vector<uint32_t> amount = Snapshot(180, "result-event.png");
  EXPECT_GT(Lit(amount, 0.3f, 0.55f, 0.7f, 0.75f), 0.3);  // the frame with the amount
}

}  // namespace
