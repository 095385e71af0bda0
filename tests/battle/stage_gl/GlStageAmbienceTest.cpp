// The ambience of the sample stages drawn by the stage's render task on the GL device: the same
// frame with and without the stage effects' draw-mask bit, so the difference is the particles
// alone. Falling snow lightens the snowy yard's backdrop, the street lamps glow orange with
// embers above them, and the temple court gets leaves. The pictures are written next to the test
// binary as stage_ambience_<id>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/stage/StageEffectPool.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/StageContent.h"

namespace {

int Brightness(uint32_t pixel) { return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0); }

class GlStageAmbienceTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    SetScriptHeap(&ScriptTestHeap());
    block_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ParticleEngine::Instance().SetupPools(&kGameParticlePools, block_);
    ParticleEngine::Instance().SetRandomState(1);
  }
  void TearDown() override {
    ParticleEngine::Instance().Sweep();
    ParticleEngine::Instance().ReleasePools();
    std::free(block_);
    SetScriptHeap(nullptr);
    GlGraphicsTest::TearDown();
  }

  // The stage after `frames` updates, drawn once with its effects and once without.
  void Draw(int32_t stageId, int frames, std::vector<uint32_t>* with, std::vector<uint32_t>* without) {
    const datagen::Bytes pack = datagen::BuildStagePack(stageId);
    StageFiles files;
    files.Clear();
    files.pack = pack.data();
    files.packSize = static_cast<int32_t>(pack.size());
    StageManager stage;
    stage.LoadFiles(files, stageId);
    ASSERT_EQ(stage.IsReady(), 1) << stage.GetLoadError();
    stage.Start(nullptr);
    for (int i = 0; i < frames; ++i) {
      ParticleEngine::Instance().Sweep();
      stage.Update();
    }
    *with = DrawOnce(stage, 15);
    *without = DrawOnce(stage, 7);
    stage.Stop();
    stage.Unload();
    datagen::WriteHostFile("stage_ambience_" + std::to_string(stageId) + ".png",
                           datagen::WritePng(kWidth, kHeight, *with, false));
  }

  std::vector<uint32_t> DrawOnce(StageManager& stage, int32_t mask) {
    stage.SetDrawMask(mask);
    RenderCore& rc = Renderer::Instance().Core();
    GlobalShaderParams& p = rc.shaderParams;
    Mat44LookAtLH(p.view, Vec4{0, 1.6f, -5.5f, 1}, Vec4{0, 1.2f, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 0.75f, 640.0f / 480.0f, 0.1f, 200.0f);
    Mat44Identity(p.world);
    p.matrixDirty = kDirtyAllMatrices;
    p.lightDirection[0] = Vec4{0.3f, -0.8f, 0.5f, 0};
    p.lightColor0[0] = Vec4{1.0f, 0.96f, 0.9f, 0.8f};
    rc.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    ClearTo(kBlack);
    RenderCommandWriter& writer = rc.GetCurrentContext().Writer();
    EXPECT_EQ(writer.Begin(), kOk);
    writer.SetRenderState(platform::kRsZEnable, 1);
    rc.GetCurrentContext().state.zEnable = 1;
    stage.RenderMain();
    EXPECT_EQ(writer.End(), kOk);
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(rc.GetCurrentContext().List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
    return ReadBackBuffer();
  }

  // Pixels inside the box that the particles made brighter, and that warm (red over blue).
  static void Compare(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without, int x0, int y0,
                      int x1, int y1, int* brighter, int* warm) {
    *brighter = *warm = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
        if (Brightness(with[i]) <= Brightness(without[i]) + 24) continue;
        ++*brighter;
        if (Channel(with[i], 16) > Channel(with[i], 0) + 60) ++*warm;
      }
    }
  }

  void LoadShaders() {
    TempDataRoot root;
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    MaterialLibrary::BuildProgramMaterials();
    ASSERT_EQ(Renderer::Instance().Core().CreateCommandBuffers(), kOk);
    Renderer::Instance().Core().shaderParams.SetScreenSize(kWidth, kHeight);
  }
  void ReleaseShaders() {
    Renderer::Instance().Core().ReleaseCommandBuffers();
    MaterialLibrary::DefaultInstance().Release();
  }

  void* block_ = nullptr;
};

TEST_F(GlStageAmbienceTest, SnowEmbersAndLeavesShowOverTheirStages) {
  LoadShaders();
  std::vector<uint32_t> with, without;
  int brighter = 0, warm = 0;

  // The snowy yard: flakes all over the upper half, in front of the dark backdrop.
  Draw(2, 300, &with, &without);
  ASSERT_FALSE(with.empty());
  Compare(with, without, 0, 0, kWidth, kHeight / 2, &brighter, &warm);
  EXPECT_GT(brighter, 150) << Messages();
  EXPECT_LT(warm, brighter / 10) << "snow is white";

  // The street: embers and a glow above both lamps (left and right of the picture's upper half).
  Draw(0, 200, &with, &without);
  Compare(with, without, 0, 0, kWidth / 2, kHeight / 2, &brighter, &warm);
  EXPECT_GT(warm, 20) << "left lamp";
  Compare(with, without, kWidth / 2, 0, kWidth, kHeight / 2, &brighter, &warm);
  EXPECT_GT(warm, 20) << "right lamp";

  // The temple court: leaves against the backdrop.
  Draw(1, 300, &with, &without);
  int changed = 0;
  for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i] ? 1 : 0;
  EXPECT_GT(changed, 150);
  ReleaseShaders();
}

}  // namespace
