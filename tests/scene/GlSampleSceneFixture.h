#pragma once
// Scenes over their sample content on the real GL device: the test writes the content generator's
// files into a scratch data root, the file system's loader thread loads them, the scene runs in a
// scene manager of its own, and its frame is drawn, read back and written as a picture beside
// the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "graphics/2d/Draw2D.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/shader/ShaderSetup.h"
#include "io/FileSystem.h"
#include "platform/audio/FakeDirectSound.h"
#include "scene/GameContext.h"
#include "scene/SceneDraw.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "sound/SoundManager.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

class GlSampleSceneTest : public GlGraphicsTest {
 protected:
  // Writes the sample content the scenes under test load (the shaders are written besides).
  virtual void BuildContent(datagen::DataTree& tree) = 0;

  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    BuildContent(tree);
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
    ReleaseScene();
    delete manager;
    manager = nullptr;
    context.Initialize();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    SpriteManager::Instance().Stop();
    GlGraphicsTest::TearDown();
  }

  void ReleaseScene() {
    if (scene == nullptr) return;
    scene->Stop();
    scene->Unload();
    scene->Release();
    scene = nullptr;
  }

  // Kicks the loader until `ready` holds; false after 30 seconds.
  static bool LoadUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      FileSystem::Instance().Kick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Runs frames, draws the last one (over a full-screen colour `under` when given) and writes it
  // to `file`; the pixels.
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

  // The share of pixels of a rectangle (fractions of the display) for which `counts` holds.
  double Share(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1,
               const std::function<bool(uint32_t)>& counts) {
    size_t hits = 0, total = 0;
    for (uint32_t y = static_cast<uint32_t>(y0 * kHeight); y < static_cast<uint32_t>(y1 * kHeight); ++y) {
      for (uint32_t x = static_cast<uint32_t>(x0 * kWidth); x < static_cast<uint32_t>(x1 * kWidth); ++x) {
        hits += counts(At(pixels, x, y)) ? 1 : 0;
        ++total;
      }
    }
    return total == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(total);
  }

  TempDataRoot root;
  platform::FakeDirectSound card;
  std::vector<uint8_t> work = std::vector<uint8_t>(SoundManager::kWorkSize);
  GameContext& context = GameContext::Instance();
  SceneFactory table[kSceneTableSize] = {};
  SceneManager* manager = nullptr;
  Scene* scene = nullptr;
};
