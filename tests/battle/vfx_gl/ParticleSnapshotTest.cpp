// Particle effects drawn on the GL device over two sample characters: heavy hit sparks between
// them at chest height, blue guard sparks at the right one's fists, dust puffs at the left one's
// feet and a super-move burst beside it, spawned through the effects module and drawn by its
// render task after a few frames. The picture is written next to the test binary.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/vfx/BattleVfxManager.h"
#include "battle/vfx/VfxLinks.h"
#include "battle/vfx/VfxModelContainer.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxSpawnParams.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "core/Random.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "graphics/view/Camera.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/VfxContent.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

Random snapshotRandom(3);
Camera* snapshotCamera = nullptr;
BattleVfxManager* snapshotManager = nullptr;

const Vec4 kEye{0, 1.05f, -4.6f, 1};
const Vec4 kInterest{0, 0.95f, 0, 1};

// Pixels of a window around a screen point that are bright and warm (red well over blue).
int WarmPixels(const std::vector<uint32_t>& pixels, int cx, int cy, int half, uint32_t width) {
  int count = 0;
  for (int y = cy - half; y <= cy + half; ++y) {
    for (int x = cx - half; x <= cx + half; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
      if (Channel(p, 16) > 150 && Channel(p, 16) > Channel(p, 0) + 60) ++count;
    }
  }
  return count;
}

}  // namespace

TEST_F(GlGraphicsTest, ParticleSparksDustAndASuperBurstShowOverTheFighters) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  datagen::BuildCharacterContent(tree);
  datagen::BuildVfxContent(tree);
  ASSERT_EQ(tree.Failures(), 0);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  MaterialLibrary::BuildProgramMaterials();
  CharacterDataManager* characterData = CharacterDataManager::Instance();
  characterData->Shutdown();
  ASSERT_EQ(characterData->Initialize(), kOk);
  VfxResourceBank* bank = VfxResourceBank::Instance();
  bank->Shutdown();
  ASSERT_EQ(bank->Initialize(), 0);
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  const int32_t ids[2] = {5, 2};
  for (int32_t p = 0; p < 2; ++p) {
    setup.players[p].characterId = ids[p];
    setup.players[p].costume = 0;
    setup.players[p].colour = p;
    ResourceRequest request(kRequestCharacter);
    request.words[1] = ids[p];
    request.words[2] = 0;
    request.words[3] = p;
    characterData->Request(request, 1);
    bank->Request(request, 1);
  }

  // The effects draw into the renderer's own core, with the fixture's view and lights.
  RenderCore& effects = Renderer::Instance().Core();
  ASSERT_EQ(effects.CreateCommandBuffers(), kOk);
  ASSERT_EQ(effects.GetCurrentContext().Writer().Begin(), kOk);
  effects.shaderParams.SetScreenSize(kWidth, kHeight);
  snapshotCamera = new Camera;
  snapshotCamera->eye = kEye;
  snapshotCamera->interest = kInterest;
  snapshotCamera->dirty |= kCameraViewDirty;
  VfxBattleLinks& links = VfxLinks();
  links.random = [] { return &snapshotRandom; };
  links.camera = [] { return snapshotCamera; };
  links.frameStep = [] { return kFixedOne; };
  links.playerFrameStep = [](int32_t) { return kFixedOne; };
  links.manager = []() -> VfxManager* { return snapshotManager; };
  links.character = [](int32_t) -> BattleEntity* { return nullptr; };
  links.lightManager = []() -> LightManager* { return nullptr; };
  links.applyHemisphereLight = [](int32_t) {};
  void* particleBlock = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
  ASSERT_EQ(ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock), 1);
  snapshotManager = new BattleVfxManager;
  snapshotManager->Load(&setup);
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

    VfxSpawnParams params;
    params.Init();
    params.position = Vec4{0.0f, 1.25f, 0.0f, 1.0f};
    ASSERT_GE(snapshotManager->SpawnEffect(0x01000200, &params), 0);  // heavy sparks
    params.position = Vec4{0.75f, 1.05f, -0.2f, 1.0f};
    ASSERT_GE(snapshotManager->SpawnEffect(0x01000300, &params), 0);  // guard sparks
    params.position = Vec4{-1.2f, 0.0f, 0.0f, 1.0f};
    ASSERT_GE(snapshotManager->SpawnEffect(0x01020000, &params), 0);  // dust puffs
    params.position = Vec4{-0.9f, 0.1f, 0.3f, 1.0f};
    ASSERT_GE(snapshotManager->SpawnEffect(0x01010100, &params), 0);  // super-move burst
    for (int i = 0; i < 5; ++i) snapshotManager->RunUpdate();
    EXPECT_EQ(snapshotManager->GetContainer(1)->LiveCount(), 4);

    for (GlobalShaderParams* p : {&core.shaderParams, &effects.shaderParams}) {
      Mat44LookAtLH(p->view, kEye, kInterest, Vec4{0, 1, 0, 0});
      Mat44PerspectiveFovLH(p->projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
      p->matrixDirty = kDirtyAllMatrices;
      p->lightDirection[0] = Vec4{0.35f, 0.6f, -0.7f, 0};
      p->lightColor0[0] = Vec4{1.0f, 0.97f, 0.92f, 1.0f};
      p->ambientColor[1] = Vec4{0.35f, 0.35f, 0.4f, 1.0f};
    }
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    effects.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    ClearTo(kBlack);
    Writer().SetRenderState(platform::kRsZEnable, 1);
    core.GetCurrentContext().state.zEnable = 1;
    core.shaderParams.UploadLights();
    for (BattleCharacter* character : characters) {
      ASSERT_NE(character->GetMainModel(), nullptr);
      core.drawParams.textureList = character->GetTextureList();
      core.drawParams.materialLibrary = character->GetMaterialLibrary();
      character->GetMainModel()->Draw(core);
    }
    Play();
    effects.shaderParams.Upload();
    snapshotManager->RunRender();
    RenderCommandPlayer::Instance().Play(effects.GetCurrentContext().List());
  }
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  datagen::WriteHostFile("particle_snapshot.png", datagen::WritePng(kWidth, kHeight, pixels, false));

  snapshotManager->Unload();
  delete snapshotManager;
  snapshotManager = nullptr;
  snapshotCamera->Delete();
  VfxRestoreDefaultLinks();
  effects.ReleaseCommandBuffers();
  bank->Shutdown();
  characterData->Shutdown();
  MaterialLibrary::DefaultInstance().Release();
  ParticleEngine::Instance().ReleasePools();
  std::free(particleBlock);

  // The sparks show as a warm burst at the middle of the picture, above the fighters' waists.
  EXPECT_GT(WarmPixels(pixels, kWidth / 2, 150, 50, kWidth), 60) << Messages();
}
