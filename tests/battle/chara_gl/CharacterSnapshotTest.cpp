// Two sample characters of the roster standing face to face in their stance, drawn on the GL
// device from the side as the battle camera sees them: two figures apart, each in its own
// colours, with the stage between them empty. The picture is written next to the test binary.
#include <gtest/gtest.h>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/battle/chara_gl/SampleCharacterGlTest.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

struct Coverage {
  int count = 0;
  int64_t red = 0, green = 0, blue = 0;
  void Add(uint32_t pixel) {
    ++count;
    red += Channel(pixel, 16);
    green += Channel(pixel, 8);
    blue += Channel(pixel, 0);
  }
};

}  // namespace

TEST_F(SampleCharacterGlTest, TwoRosterCharactersStandFaceToFace) {
  LoadSampleCharacters();
  if (HasFatalFailure()) return;

  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Shutdown();
  ASSERT_EQ(manager->Initialize(), kOk);
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  const int32_t ids[2] = {5, 2};  // a heavy grappler against a slight kicker
  for (int32_t p = 0; p < 2; ++p) {
    setup.players[p].characterId = ids[p];
    setup.players[p].costume = 0;
    setup.players[p].colour = p;
    ResourceRequest request(kRequestCharacter);
    request.words[1] = ids[p];
    request.words[2] = 0;
    request.words[3] = p;
    manager->Request(request, 1);
    ASSERT_EQ(manager->IsReady(request), 1);
  }
  {
    BattleCharacter first(0);
    BattleCharacter second(1);
    BattleCharacter* characters[2] = {&first, &second};
    for (BattleCharacter* character : characters) ASSERT_EQ(character->Setup(&setup), kOk);
    first.SetOpponent(&second);
    second.SetOpponent(&first);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    for (BattleCharacter* character : characters) character->CommitPose();

    GlobalShaderParams& p = core.shaderParams;
    Mat44LookAtLH(p.view, Vec4{0, 1.05f, -4.6f, 1}, Vec4{0, 0.95f, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
    p.matrixDirty = kDirtyAllMatrices;
    p.lightDirection[0] = Vec4{0.35f, 0.6f, -0.7f, 0};
    p.lightColor0[0] = Vec4{1.0f, 0.97f, 0.92f, 1.0f};
    p.ambientColor[1] = Vec4{0.35f, 0.35f, 0.4f, 1.0f};
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;

    ClearTo(kBlack);
    Writer().SetRenderState(platform::kRsZEnable, 1);
    core.GetCurrentContext().state.zEnable = 1;
    p.UploadLights();
    for (BattleCharacter* character : characters) {
      ASSERT_NE(character->GetMainModel(), nullptr);
      ASSERT_NE(character->GetTextureList(), nullptr);
      core.drawParams.textureList = character->GetTextureList();
      core.drawParams.materialLibrary = character->GetMaterialLibrary();
      character->GetMainModel()->Draw(core);
    }
    Play();
  }
  manager->Shutdown();
  MaterialLibrary::DefaultInstance().Release();

  const std::vector<uint32_t> pixels = ReadBackBuffer();
  datagen::WriteHostFile("character_snapshot.png", datagen::WritePng(kWidth, kHeight, pixels, false));
  // Left and right of the centre a figure each; a clear gap between them at chest height.
  Coverage left, right;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t pixel = At(pixels, x, y);
      if (pixel == kBlack) continue;
      (x < kWidth / 2 ? left : right).Add(pixel);
    }
  }
  EXPECT_GT(left.count, 4000) << Messages();
  EXPECT_GT(right.count, 2500);
  // The grappler is broader and taller than the kicker.
  EXPECT_GT(left.count, right.count);
  EXPECT_EQ(At(pixels, kWidth / 2, kHeight / 2), kBlack);
  EXPECT_EQ(At(pixels, 5, 5), kBlack);
  // Their colours differ: compare the mean colours.
  const auto mean = [](const Coverage& c, int64_t sum) { return c.count ? sum / c.count : 0; };
  const int64_t difference = std::abs(mean(left, left.red) - mean(right, right.red)) +
                             std::abs(mean(left, left.green) - mean(right, right.green)) +
                             std::abs(mean(left, left.blue) - mean(right, right.blue));
  EXPECT_GT(difference, 20);
}
