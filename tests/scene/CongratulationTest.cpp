/*
 * Tests of the congratulation scene and the game over backdrop loading their picture packs. SetUp
 * points the global data root at a scratch directory and writes generated EMB packs of tiny DDS
 * pictures into it. It also sends the renderer's drawing to a recording device. TearDown drops
 * queued texture creation and expects the texture manager to report no textures in use, so each
 * test must release whatever it loads. The tests cover the character pack path, the common list
 * after binding, a missing character pack and the backdrop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/render/Renderer.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/resource/TextureList.h"
#include "graphics/resource/TextureManager.h"
#include "platform/system/HostPath.h"
#include "platform/video/RecordingDevice.h"
#include "scene/Congratulation.h"
#include "scene/GameOverBackdrop.h"
#include "support/ScratchDirectory.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"

namespace {

// Builds an EMB container holding `images` DDS entries named tex0, tex1 and so on; each is 4x4
// with one level. For example, Pack(2, c) gives two entries whose every pixel is c.
datagen::Bytes Pack(int images, uint32_t argb) {
  datagen::EmbWriter pack;
  for (int i = 0; i < images; ++i) {
    datagen::DdsSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.levels = 1;
    // The pixel callback ignores all four of its arguments, so each pixel of every level gets the
    // same colour.
    pack.Add("tex" + std::to_string(i),
             datagen::WriteDds(spec, [argb](uint32_t, uint32_t, uint32_t, uint32_t) { return argb; }));
  }
  return pack.Build();
}

class CongratulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path settings are global, so they are saved here for TearDown to put back.
    saved_ = platform::Paths();
    platform::Paths().dataRoot = scratch_.Path();
    Renderer::Instance().device = &device_;
    Write("Game/Congratulation/congratulation.ems", {1, 2, 3, 4});
    Write("Game/Congratulation/congratulation.emb", Pack(3, 0xFF102030));
    // Only characters 0 and 5 get a pack, two pictures each; character 9 has none, and
    // MissingPackNeverLoads relies on that.
    Write("Game/Congratulation/Chara/F00.emb", Pack(2, 0xFFA0A0A0));
    Write("Game/Congratulation/Chara/F05.emb", Pack(2, 0xFF505050));
    Write("Game/GameOver/game_over.emb", Pack(1, 0xFF000080));
  }
  void TearDown() override {
    // Queued creations are abandoned first, so the used-count check below sees only textures a
    // test failed to release.
    TextureCreateQueue::Instance().Abandon();
    EXPECT_EQ(TextureManager::Instance().UsedCount(), 0u);
    Renderer::Instance().device = nullptr;
    platform::Paths() = saved_;
  }
  void Write(const std::string& name, const datagen::Bytes& bytes) {
    // The scratch file is written with forward slashes, while the paths expected from
    // CharacterPackPath use backslashes.
    const std::filesystem::path path = scratch_.Path() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  ScratchDirectory scratch_;
  platform::PathSettings saved_;
  platform::RecordingDevice device_;
};

// In these expectations, numbers 0 to 15 and 17 map to their own two-digit pack, while 16, 18 and
// 40 fall back to F00.
TEST_F(CongratulationTest, CharacterPicturePacks) {
  EXPECT_STREQ(Congratulation::CharacterPackPath(0), "Game\\Congratulation\\Chara\\F00.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(7), "Game\\Congratulation\\Chara\\F07.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(15), "Game\\Congratulation\\Chara\\F15.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(16), "Game\\Congratulation\\Chara\\F00.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(17), "Game\\Congratulation\\Chara\\F17.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(18), "Game\\Congratulation\\Chara\\F00.emb");
  EXPECT_STREQ(Congratulation::CharacterPackPath(40), "Game\\Congratulation\\Chara\\F00.emb");
}

// Loading character 5 gives three common pictures plus that character's two; after Bind the common
// list holds 3 + 2 = 5. Its last two entries are the same texture objects as the character list's,
// so each of those has two references.
TEST_F(CongratulationTest, BoundCommonListEndsWithTheCharactersTwoPictures) {
  Congratulation congratulation;
  congratulation.Load(5, 1);
  ASSERT_EQ(congratulation.IsLoaded(), 1);
  ASSERT_TRUE(congratulation.Bind());
  TextureList* common = congratulation.GetCommonTextures();
  TextureList* character = congratulation.GetCharacterTextures();
  ASSERT_EQ(common->Count(), 5);
  EXPECT_EQ(common->At(3), character->At(0));
  EXPECT_EQ(common->At(4), character->At(1));
  EXPECT_EQ(character->At(0)->references, 2);
  congratulation.Release();
  // Release must bring the scene back to unloaded; TearDown also checks that none of its textures
  // stay in use.
  EXPECT_EQ(congratulation.IsLoaded(), 0);
}

TEST_F(CongratulationTest, MissingPackNeverLoads) {
  Congratulation congratulation;
  congratulation.Load(9, 1);  // no F09.emb
  EXPECT_EQ(congratulation.IsLoaded(), 0);
  EXPECT_FALSE(congratulation.Bind());
}

// The game over pack written in SetUp holds one picture, so the bound list counts 1.
TEST_F(CongratulationTest, GameOverBackdropLoadsItsPicture) {
  GameOverBackdrop backdrop;
  EXPECT_EQ(backdrop.IsLoaded(), 0);
  backdrop.Load(1);
  ASSERT_EQ(backdrop.IsLoaded(), 1);
  ASSERT_NE(backdrop.GetTextures(), nullptr);
  EXPECT_EQ(backdrop.GetTextures()->Count(), 1);
  backdrop.Release();
}

}  // namespace
