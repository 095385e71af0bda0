#pragma once
// Battle effects drawn on the GL device over two sample characters (5 and 2, facing each other):
// the sample shaders, characters and effects are written to a temporary data root, the effects
// module is loaded with the fixture's camera and links, the listed effects are spawned (each
// after its delay) while the module updates five frames, then the fighters and the effects are
// drawn and read back. The picture is written next to the test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

struct SnapshotEffect {
  uint32_t id;
  Vec4 position;
  int32_t delay = 0;  // updates of the module before this effect is spawned (below five)
};

class EffectSnapshotTest : public GlGraphicsTest {
 protected:
  static int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

  // Pixels of a window around a screen point that are bright and warm (red well over blue).
  static int WarmPixels(const std::vector<uint32_t>& pixels, int cx, int cy, int half) {
    int count = 0;
    for (int y = cy - half; y <= cy + half; ++y) {
      for (int x = cx - half; x <= cx + half; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
        if (Channel(p, 16) > 150 && Channel(p, 16) > Channel(p, 0) + 60) ++count;
      }
    }
    return count;
  }

  // Pixels of a window around a screen point that are near white.
  static int WhitePixels(const std::vector<uint32_t>& pixels, int cx, int cy, int half) {
    int count = 0;
    for (int y = cy - half; y <= cy + half; ++y) {
      for (int x = cx - half; x <= cx + half; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
        if (Channel(p, 16) > 200 && Channel(p, 8) > 200 && Channel(p, 0) > 200) ++count;
      }
    }
    return count;
  }

  // Draws the effects over the fighters and returns the picture; `container` is the kind whose
  // live count must equal the number of effects after the five updates. With `particles` the
  // particle engine gets the game's pools for the run.
  std::vector<uint32_t> DrawEffects(const std::vector<SnapshotEffect>& spawned, int32_t container,
                                    bool particles, const char* pngName) {
    std::vector<uint32_t> pixels;
    TempDataRoot root;
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    datagen::BuildCharacterContent(tree);
    datagen::BuildVfxContent(tree);
    EXPECT_EQ(tree.Failures(), 0);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    EXPECT_EQ(LoadGameShaderSet(), kOk) << Messages();
    MaterialLibrary::BuildProgramMaterials();
    CharacterDataManager* characterData = CharacterDataManager::Instance();
    characterData->Shutdown();
    EXPECT_EQ(characterData->Initialize(), kOk);
    VfxResourceBank* bank = VfxResourceBank::Instance();
    bank->Shutdown();
    EXPECT_EQ(bank->Initialize(), 0);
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
    EXPECT_EQ(effects.CreateCommandBuffers(), kOk);
    EXPECT_EQ(effects.GetCurrentContext().Writer().Begin(), kOk);
    effects.shaderParams.SetScreenSize(kWidth, kHeight);
    camera_ = new Camera;
    camera_->eye = kEye;
    camera_->interest = kInterest;
    camera_->dirty |= kCameraViewDirty;
    VfxBattleLinks& links = VfxLinks();
    links.random = [] { return &random_; };
    links.camera = [] { return camera_; };
    links.frameStep = [] { return kFixedOne; };
    links.playerFrameStep = [](int32_t) { return kFixedOne; };
    links.manager = []() -> VfxManager* { return manager_; };
    links.character = [](int32_t) -> BattleEntity* { return nullptr; };
    links.lightManager = []() -> LightManager* { return nullptr; };
    links.applyHemisphereLight = [](int32_t) {};
    void* particleBlock = nullptr;
    if (particles) {
      particleBlock = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
      EXPECT_EQ(ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock), 1);
    }
    manager_ = new BattleVfxManager;
    manager_->Load(&setup);
    if (!HasFailure()) pixels = DrawOverFighters(setup, effects, spawned, container);
    if (!pixels.empty()) datagen::WriteHostFile(pngName, datagen::WritePng(kWidth, kHeight, pixels, false));

    manager_->Unload();
    delete manager_;
    manager_ = nullptr;
    camera_->Delete();
    VfxRestoreDefaultLinks();
    effects.ReleaseCommandBuffers();
    bank->Shutdown();
    characterData->Shutdown();
    MaterialLibrary::DefaultInstance().Release();
    if (particles) {
      ParticleEngine::Instance().ReleasePools();
      std::free(particleBlock);
    }
    return pixels;
  }

 private:
  static constexpr Vec4 kEye{0, 1.05f, -4.6f, 1};
  static constexpr Vec4 kInterest{0, 0.95f, 0, 1};
  static inline Random random_{3};
  static inline Camera* camera_ = nullptr;
  static inline BattleVfxManager* manager_ = nullptr;

  std::vector<uint32_t> DrawOverFighters(const BattleSetup& setup, RenderCore& effects,
                                         const std::vector<SnapshotEffect>& spawned, int32_t container) {
    BattleCharacter first(0);
    BattleCharacter second(1);
    BattleCharacter* characters[2] = {&first, &second};
    for (BattleCharacter* character : characters) {
      EXPECT_EQ(character->Setup(&setup), kOk);
      if (character->GetMainModel() == nullptr) return {};
    }
    first.SetOpponent(&second);
    second.SetOpponent(&first);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    for (BattleCharacter* character : characters) character->CommitPose();

    VfxSpawnParams params;
    params.Init();
    for (int i = 0; i < 5; ++i) {
      for (const SnapshotEffect& effect : spawned) {
        if (effect.delay != i) continue;
        params.position = effect.position;
        EXPECT_GE(manager_->SpawnEffect(effect.id, &params), 0) << std::hex << effect.id;
      }
      manager_->RunUpdate();
    }
    EXPECT_EQ(manager_->GetContainer(container)->LiveCount(), static_cast<int32_t>(spawned.size()));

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
      core.drawParams.textureList = character->GetTextureList();
      core.drawParams.materialLibrary = character->GetMaterialLibrary();
      character->GetMainModel()->Draw(core);
    }
    Play();
    effects.shaderParams.Upload();
    manager_->RunRender();
    RenderCommandPlayer::Instance().Play(effects.GetCurrentContext().List());
    return ReadBackBuffer();
  }
};
