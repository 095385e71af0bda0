// The thanks page and the challenger notice over their sample content on the real GL device:
// the generator's files loaded by the file system's loader thread, the frame drawn, read back
// and written as a picture beside the test ("closing-thanks.png", "closing-notice.png").
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "arcade/ArcadeSystem.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderSetup.h"
#include "io/FileSystem.h"
#include "platform/audio/FakeDirectSound.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/challenger/IntrusionNotice.h"
#include "scene/closing/ThanksPage.h"
#include "sound/SoundManager.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/ChallengerContent.h"
#include "tools/datagen/GameEndContent.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

class GlClosingScreensTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    datagen::BuildGameEndContent(tree);
    datagen::BuildChallengerContent(tree);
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
    context.Initialize();
    context.screenMode = 0;
    manager = new SceneManager(table, kSceneTableSize);
    SetSceneDrawTarget({&core});
  }
  void TearDown() override {
    SetSceneDrawTarget({});
    ReleaseIntrusionNotify();
    if (scene != nullptr) {
      scene->Stop();
      scene->Unload();
      scene->Release();
    }
    delete manager;
    context.Initialize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
    GlGraphicsTest::TearDown();
  }

  // Runs frames, draws the last one (over `under` when given) and writes it; the pixels.
  std::vector<uint32_t> Snapshot(int frames, const char* file, uint32_t under = 0) {
    for (int i = 0; i < frames; ++i) manager->Update();
    Writer().Clear(platform::kClearTarget | platform::kClearZBuffer, kBlack);
    if (under != 0) DrawFullScreenColorRect(core, CornerColors{under, under, under, under});
    manager->Render();
    Play();
    std::vector<uint32_t> pixels = ReadBackBuffer();
    const datagen::Bytes png = datagen::WritePng(kWidth, kHeight, pixels, false);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return pixels;
  }

  // The share of pixels of a rectangle (fractions of the display) brighter than `level` in red.
  double Lit(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1,
             uint32_t level = 0x10) {
    size_t lit = 0, total = 0;
    for (uint32_t y = static_cast<uint32_t>(y0 * kHeight); y < static_cast<uint32_t>(y1 * kHeight); ++y) {
      for (uint32_t x = static_cast<uint32_t>(x0 * kWidth); x < static_cast<uint32_t>(x1 * kWidth); ++x) {
        lit += ((At(pixels, x, y) >> 16) & 0xFFu) > level ? 1 : 0;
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
};

TEST_F(GlClosingScreensTest, TheThanksPageShowsThePageAndTheWinCount) {
  ArcadeSystem::Instance().Config().peerType = kPeerMaster;
  scene = CreateScene<ThanksPage>(nullptr, -1, SceneFactoryRecord{manager, 12});
  scene->Load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (scene->IsReady() == 0 && std::chrono::steady_clock::now() < deadline) {
    FileSystem::Instance().Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(scene->IsReady(), 1);
  scene->Start();
  ASSERT_EQ(static_cast<ThanksPage*>(scene)->GetShowCount(), 1);
  const std::vector<uint32_t> pixels = Snapshot(30, "closing-thanks.png");
  EXPECT_GT(Lit(pixels, 0.2f, 0.35f, 0.8f, 0.45f), 0.1);     // the thanks line
  EXPECT_GT(Lit(pixels, 0.67f, 0.05f, 0.82f, 0.15f), 0.3);   // the caption plate
  EXPECT_GT(Lit(pixels, 0.89f, 0.05f, 0.975f, 0.15f), 0.1);  // the digits 1 and 2
}

TEST_F(GlClosingScreensTest, TheChallengerNoticeShadesThePictureUnderItsBand) {
  LoadIntrusionNotify();
  ASSERT_EQ(IsIntrusionNotifyLoaded(), 1);
  ShowIntrusionNotify(manager->GetTaskGroup(0), manager->GetTaskGroup(1));
  const std::vector<uint32_t> pixels = Snapshot(60, "closing-notice.png", 0xFFC0C0C0u);
  // The grey picture is darkened by the shade but still shows at the top.
  EXPECT_GT(Lit(pixels, 0.0f, 0.0f, 1.0f, 0.1f, 0x20), 0.9);
  EXPECT_LT(Lit(pixels, 0.0f, 0.0f, 1.0f, 0.1f, 0x80), 0.1);
  EXPECT_GT(Lit(pixels, 0.3f, 0.4f, 0.7f, 0.5f, 0x80), 0.1);  // the headline
}

}  // namespace
