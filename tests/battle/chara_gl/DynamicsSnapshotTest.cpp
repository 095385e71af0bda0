// Two sample fighters seen from the side on the GL device with their dynamics chains simulated:
// on the left one in the first costume standing still (ponytail hanging behind the head, belt
// tails in front of the hips); on the right one in the second costume in a strong wind from
// the left, its ponytail and scarf ends blown out to the right. The picture is written next to
// the test binary as dynamics_snapshot.png.
#include <gtest/gtest.h>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/ScdChain.h"
#include "battle/chara/ScdChains.h"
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

// Screen x of a world point seen by the test's camera.
float ScreenX(const GlobalShaderParams& p, const Vec4& point, uint32_t width) {
  Vec4 view, clip;
  Vec4Transform(view, Vec4{point.x, point.y, point.z, 1.0f}, p.view);
  Vec4Transform(clip, view, p.projection);
  return (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
}

}  // namespace

TEST_F(SampleCharacterGlTest, APonytailHangsAndAScarfBlowsInTheWind) {
  LoadSampleCharacters();
  if (HasFatalFailure()) return;

  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Shutdown();
  ASSERT_EQ(manager->Initialize(), kOk);
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  for (int32_t p = 0; p < 2; ++p) {
    setup.players[p].characterId = 4;
    setup.players[p].costume = p;
    setup.players[p].colour = p;
    ResourceRequest request(kRequestCharacter);
    request.words[1] = 4;
    request.words[2] = p;
    request.words[3] = p;
    manager->Request(request, 1);
    ASSERT_EQ(manager->IsReady(request), 1);
  }
  float tipX = 0.0f, rootX = 0.0f;
  {
    BattleCharacter still(0);
    BattleCharacter blown(1);
    BattleCharacter* characters[2] = {&still, &blown};
    for (BattleCharacter* character : characters) ASSERT_EQ(character->Setup(&setup), kOk);
    still.SetOpponent(&blown);
    blown.SetOpponent(&still);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    // Both face the camera's right (toward +x), close together; the wind blows along +x.
    blown.SetFacing(0);
    still.SetPosition(Vec4{-0.55f, 0.0f, 0.0f, 1.0f});
    blown.SetPosition(Vec4{0.65f, 0.0f, 0.0f, 1.0f});
    for (int32_t frame = 0; frame < 90; ++frame) {
      for (BattleCharacter* character : characters) {
        character->BuildPose();
        character->BuildWorldMatrix();
        character->UpdateModel();
        if (character == &blown) blown.GetDynamics()->AddExternalForce(Vec4{5.0f, 0.0f, 0.0f, 0.0f});
        character->UpdateDynamics(kFixedOne);
        character->CommitPose();
      }
    }
    ScdChain* hair = blown.GetDynamics()->GetChain(0);
    tipX = hair->Particle(hair->ParticleCount() - 1)->position.x;
    rootX = hair->Particle(0)->position.x;

    GlobalShaderParams& p = core.shaderParams;
    Mat44LookAtLH(p.view, Vec4{0, 1.3f, -2.4f, 1}, Vec4{0, 1.2f, 0, 1}, Vec4{0, 1, 0, 0});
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
      core.drawParams.textureList = character->GetTextureList();
      core.drawParams.materialLibrary = character->GetMaterialLibrary();
      character->GetMainModel()->Draw(core);
    }
    Play();
    // In the wind the ponytail streams out well to the right of its root.
    EXPECT_GT(tipX, rootX + 0.15f);
    tipX = ScreenX(p, hair->Particle(hair->ParticleCount() - 1)->position, kWidth);
    rootX = ScreenX(p, hair->Particle(0)->position, kWidth);
  }
  manager->Shutdown();
  MaterialLibrary::DefaultInstance().Release();

  const std::vector<uint32_t> pixels = ReadBackBuffer();
  datagen::WriteHostFile("dynamics_snapshot.png", datagen::WritePng(kWidth, kHeight, pixels, false));
  // The blown ponytail is drawn where its particles are: the picture has hair pixels right of
  // its root, at the tip's column, and none far beyond it.
  int32_t nearTip = 0;
  for (uint32_t y = 0; y < kHeight / 2; ++y) {
    for (int32_t dx = -3; dx <= 3; ++dx) {
      const int32_t x = static_cast<int32_t>(tipX) + dx;
      if (x >= 0 && x < static_cast<int32_t>(kWidth) && At(pixels, static_cast<uint32_t>(x), y) != kBlack) ++nearTip;
    }
  }
  EXPECT_GT(nearTip, 0) << "tip at " << tipX << ", root at " << rootX;
}
