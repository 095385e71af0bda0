// The sample character that carries props, twice, drawn on the GL device as the battle camera
// sees them: on the left it holds its steel claw and wears its mask with the two bands behind its
// head; on the right both props were knocked away and lie on the floor between the two, the
// bands trailing from the mask. The picture is written next to the test binary.
#include <gtest/gtest.h>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/OptionPropSet.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/battle/chara_gl/SampleCharacterGlTest.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

constexpr int32_t kCarrier = 9;

// Pixels that are not black inside a rectangle of a picture `width` pixels wide.
int Lit(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  int count = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) count += (pixels[y * width + x] & 0xFFFFFFu) != 0;
  }
  return count;
}

}  // namespace

TEST_F(SampleCharacterGlTest, ThePropCarrierHoldsItsPropsAndDropsThemOnTheFloor) {
  LoadSampleCharacters();
  if (HasFatalFailure()) return;

  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Shutdown();
  ASSERT_EQ(manager->Initialize(), kOk);
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  for (int32_t p = 0; p < 2; ++p) {
    setup.players[p].characterId = kCarrier;
    setup.players[p].costume = 0;
    setup.players[p].colour = p;
    ResourceRequest request(kRequestCharacter);
    request.words[1] = kCarrier;
    request.words[2] = 0;
    request.words[3] = p;
    manager->Request(request, 1);
    ASSERT_EQ(manager->IsReady(request), 1);
  }
  std::vector<uint32_t> bare;
  std::vector<uint32_t> pixels;
  {
    BattleCharacter holding(0);
    BattleCharacter dropped(1);
    BattleCharacter* characters[2] = {&holding, &dropped};
    for (BattleCharacter* character : characters) ASSERT_EQ(character->Setup(&setup), kOk);
    holding.SetOpponent(&dropped);
    dropped.SetOpponent(&holding);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    holding.SetPosition(Vec4{-1.2f, 0.0f, 0.0f, 1.0f});
    dropped.SetPosition(Vec4{1.6f, 0.0f, 0.0f, 1.0f});
    for (BattleCharacter* character : characters) {
      character->BuildWorldMatrix();
      character->UpdateModel();
      character->UpdatePoints(0xFFFFFFFFu);
      character->UpdateProps(kFixedOne);
    }
    // Both of the right one's props come off; two seconds later they lie between the two.
    dropped.SetSubObjectState(0);
    dropped.SetSubObjectState(1);
    for (int32_t i = 0; i < 120; ++i) dropped.UpdateProps(kFixedOne);
    OptionPropSet* props = dropped.GetOptionPropSet();
    ASSERT_NE(props, nullptr);
    ASSERT_EQ(props->GetProp(0)->GetRawState(), kPropLying);
    ASSERT_EQ(props->GetProp(1)->GetRawState(), kPropLying);
    for (BattleCharacter* character : characters) character->CommitPose();

    GlobalShaderParams& p = core.shaderParams;
    Mat44LookAtLH(p.view, Vec4{0.2f, 1.3f, -4.4f, 1}, Vec4{0.2f, 0.75f, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
    p.matrixDirty = kDirtyAllMatrices;
    p.lightDirection[0] = Vec4{0.35f, 0.6f, -0.7f, 0};
    p.lightColor0[0] = Vec4{1.0f, 0.97f, 0.92f, 1.0f};
    p.ambientColor[1] = Vec4{0.35f, 0.35f, 0.4f, 1.0f};
    auto draw = [&](bool withProps) {
      ClearTo(kBlack);
      Writer().SetRenderState(platform::kRsZEnable, 1);
      core.GetCurrentContext().state.zEnable = 1;
      p.UploadLights();
      for (BattleCharacter* character : characters) {
        core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
        core.drawParams.textureList = character->GetTextureList();
        core.drawParams.materialLibrary = character->GetMaterialLibrary();
        character->GetMainModel()->Draw(core);
        if (withProps) character->GetOptionPropSet()->Draw(core);
      }
      Play();
      return ReadBackBuffer();
    };
    bare = draw(false);
    pixels = draw(true);
  }
  manager->Shutdown();
  MaterialLibrary::DefaultInstance().Release();

  datagen::WriteHostFile("prop_snapshot.png", datagen::WritePng(kWidth, kHeight, pixels, false));
  // The lying props show on the floor between the two figures, where nothing was drawn before.
  const int before = Lit(bare, kWidth, 250, 330, 420, 480);
  const int after = Lit(pixels, kWidth, 250, 330, 420, 480);
  EXPECT_GT(after, before + 150) << Messages();
  // The held props were drawn with the figure itself: the props' own drawing adds nothing there.
  EXPECT_EQ(Lit(bare, kWidth, 0, 0, 250, 480), Lit(pixels, kWidth, 0, 0, 250, 480));
  EXPECT_GT(Lit(pixels, kWidth, 0, 0, 250, 480), 3000);
}
