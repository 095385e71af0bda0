// The whole battle frame on the GL device: two sample fighters played by the computer on a sample
// stage with every battle module and the battle's post-effect pass list, recorded and played as
// the program's frame does. At the fight's start each fighter stands in its half of the picture;
// the same frame is drawn again without the fighters, so a fighter's pixels are those that
// differ. Each side's fighter must be as bright as the other, and its body must not be lighter in
// every channel than the stage behind it, which is what a body blended over the floor looks like:
// with the same character in the same colours on both sides, and with two characters that then
// swap sides in a second battle of the same process. The pictures are written next to the test
// binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ComFightBench.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/stage/StageManager.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "graphics/2d/SpriteManager.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/TextureCreateQueue.h"
#include "graphics/shader/ShaderSetup.h"
#include "io/FileSystem.h"
#include "platform/audio/FakeDirectSound.h"
#include "sound/SoundManager.h"
#include "tests/platform/video/GlDeviceFixture.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/PngWriter.h"

namespace {

using com_fight_bench::EndComFight;
using com_fight_bench::FightChoice;
using com_fight_bench::SampleData;
using com_fight_bench::StartComFight;
using com_fight_bench::StepServices;

int Difference(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift : {0, 8, 16}) sum += std::abs(Channel(a, shift) - Channel(b, shift));
  return sum;
}

// What the frame shows of one fighter: its pixels (those the fighter changes), the core of its
// body (pixels whose whole 5 x 5 neighbourhood is the fighter's), and the mean colour there.
struct FighterView {
  int32_t pixels = 0;
  int32_t core = 0;
  int32_t lighter = 0;  // core pixels lighter in every channel than the stage behind them
  double mean[3] = {};

  double Luminance() const { return 0.3 * mean[0] + 0.59 * mean[1] + 0.11 * mean[2]; }
};

class BattleFrameFightersTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    Renderer& renderer = Renderer::Instance();
    ASSERT_EQ(renderer.CreateCommandBuffers(), kOk);
    renderer.backBufferWidth = kWidth;
    renderer.backBufferHeight = kHeight;
    renderer.device = device_;
    RenderCommandPlayer::Instance().SetDevice(device_);
    LoadBuiltinShaderSet();
    const FileSystemCounts counts = {64, 64, 64};
    ASSERT_EQ(FileSystem::Instance().Start(&counts), kOk);
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
    TextureCreateQueue::Instance().SetMode(kCreateAtOnce);
    SpriteManager::Instance().Start(nullptr);
    SpriteManager::Instance().SetScreenForDisplay(kWidth, kHeight);
    particleBlock_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock_);
    ASSERT_EQ(LoadGameShaderSet(), kOk);
    MaterialLibrary::BuildProgramMaterials();
    PostEffectRenderer::Instance().ResolveTechniques();
  }

  void TearDown() override {
    // The stage's set-up wrote the post-effect parameters: the next test starts from the defaults.
    PostEffectRenderer::Instance().ResetParameters();
    PostEffectRenderer::Instance().ClearHooks();
    PostEffectRenderer::Instance().ResetPasses();
    PostEffectRenderer::Instance().DeleteTargets();
    ParticleEngine::Instance().ReleasePools();
    std::free(particleBlock_);
    SpriteManager::Instance().Stop();
    SoundManager::Finalize();
    platform::SetDirectSoundProvider(nullptr);
    FileSystem::Instance().Stop();
    ClearShaderSet();
    MaterialLibrary::DefaultInstance().Release();
    RenderCommandPlayer::Instance().SetDevice(nullptr);
    Renderer::Instance().Core().ReleaseCommandBuffers();
    Renderer::Instance().device = nullptr;
    GlDeviceTest::TearDown();
  }

  // The frames up to the fight are only updated (drawing them would cost the test minutes under
  // the sanitizers); the measured frames are drawn as the program draws them.
  static void UpdateFrame(BattleSystem& battle) {
    ParticleEngine::Instance().Sweep();
    StepServices();
    battle.RunUpdate();
  }

  static void RecordAndPlay(BattleSystem& battle) {
    RenderCore& core = Renderer::Instance().Core();
    core.shaderParams.renderWidth = kWidth;
    core.shaderParams.renderHeight = kHeight;
    core.shaderParams.SetScreenSize(kWidth, kHeight);
    core.GetCurrentContext().BeginFrame();
    PostEffectRenderer::Instance().BindLayers(core);
    core.shaderParams.Upload();
    core.WriteFramePrologue(0, 0, kWidth, kHeight);
    battle.RunRender();
    if (RenderCommandList* list = core.EndFrame()) RenderCommandPlayer::Instance().Play(*list);
  }

  // Fights characters `ids` (player 0 on the left) to the fight's start, then draws the frame
  // with and without the fighters; the two views of the fighters, left first.
  void DrawFight(const int32_t ids[2], const char* picture, FighterView views[2]) {
    BattleSystem& battle = BattleSystem::Instance();
    BattleSetupBuilder builder;
    FightChoice choice;
    choice.ids[0] = ids[0];
    choice.ids[1] = ids[1];
    choice.stage = 0;  // a street at dusk: embers glow over the lamp, drawn just before the fighters
    const auto frame = [&battle] { UpdateFrame(battle); };
    const bool started = StartComFight(battle, builder, choice, frame);
    EXPECT_TRUE(started);
    auto* characters = static_cast<BattleCharacterManager*>(battle.GetModule(kModuleCharacters));
    if (started && characters != nullptr) {
      RecordAndPlay(battle);
      RecordAndPlay(battle);
      const std::vector<uint32_t> fight = ReadBackBuffer();
      for (int32_t p = 0; p < 2; ++p) characters->GetBattleCharacter(p)->SetDrawEnabled(0);
      RecordAndPlay(battle);
      const std::vector<uint32_t> empty = ReadBackBuffer();
      for (int32_t p = 0; p < 2; ++p) characters->GetBattleCharacter(p)->SetDrawEnabled(1);
      datagen::WriteHostFile(picture, datagen::WritePng(kWidth, kHeight, fight, false));
      Measure(fight, empty, views);
    }
    EndComFight(battle, builder);
  }

  // A pixel is the fighter's when the fighters change it clearly; its half of the picture says
  // whose it is.
  static void Measure(const std::vector<uint32_t>& fight, const std::vector<uint32_t>& empty,
                      FighterView views[2]) {
    std::vector<uint8_t> body(fight.size(), 0);
    for (size_t i = 0; i < fight.size(); ++i) body[i] = Difference(fight[i], empty[i]) > 24 ? 1 : 0;
    for (uint32_t y = 2; y + 2 < kHeight; ++y) {
      for (uint32_t x = 2; x + 2 < kWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        if (!body[i]) continue;
        FighterView& view = views[x < kWidth / 2 ? 0 : 1];
        ++view.pixels;
        bool inside = true;
        for (int dy = -2; dy <= 2 && inside; ++dy) {
          for (int dx = -2; dx <= 2 && inside; ++dx) inside = body[i + dy * static_cast<int>(kWidth) + dx] != 0;
        }
        if (!inside) continue;
        ++view.core;
        bool lighter = true;
        for (int c = 0; c < 3; ++c) {
          view.mean[c] += Channel(fight[i], 16 - 8 * c);
          lighter = lighter && Channel(fight[i], 16 - 8 * c) >= Channel(empty[i], 16 - 8 * c);
        }
        view.lighter += lighter ? 1 : 0;
      }
    }
    for (int32_t side = 0; side < 2; ++side) {
      for (double& m : views[side].mean) m /= views[side].core > 0 ? views[side].core : 1;
    }
  }

  SampleData data_;  // the data root, before the shader set loads from it
  platform::FakeDirectSound card_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  void* particleBlock_ = nullptr;
};

// Both fighters solid, and neither side darker or lighter than the other by more than a quarter.
void ExpectSolidAndAlike(const FighterView views[2]) {
  for (int32_t side = 0; side < 2; ++side) {
    const FighterView& view = views[side];
    EXPECT_GT(view.core, 3000) << side;
    EXPECT_LT(view.lighter, view.core / 4) << side << ": " << view.lighter << " of " << view.core;
  }
  const double left = views[0].Luminance();
  const double right = views[1].Luminance();
  EXPECT_LT(left, right * 1.25) << left << " " << right;
  EXPECT_LT(right, left * 1.25) << left << " " << right;
}

TEST_F(BattleFrameFightersTest, BothFightersAreSolidAndAlikeOnEitherSide) {
  const int32_t ids[2] = {3, 3};
  FighterView views[2];
  DrawFight(ids, "battle_frame_fighters.png", views);
  ExpectSolidAndAlike(views);
}

// Two characters, then a second battle in the same process with their sides swapped: whichever
// side holds which character, both stay solid and alike, and each character is as bright (within
// a quarter) on the one side as on the other.
TEST_F(BattleFrameFightersTest, TwoCharactersStaySolidAndAlikeWhenTheySwapSides) {
  const int32_t ids[2] = {3, 5};
  const int32_t swapped[2] = {5, 3};
  FighterView views[2];
  FighterView swappedViews[2];
  DrawFight(ids, "battle_frame_fighters_3_5.png", views);
  DrawFight(swapped, "battle_frame_fighters_5_3.png", swappedViews);
  {
    SCOPED_TRACE("characters 3 and 5");
    ExpectSolidAndAlike(views);
  }
  {
    SCOPED_TRACE("characters 5 and 3");
    ExpectSolidAndAlike(swappedViews);
  }
  for (int32_t side = 0; side < 2; ++side) {
    const double here = views[side].Luminance();
    const double there = swappedViews[1 - side].Luminance();
    EXPECT_LT(here, there * 1.25) << "character " << ids[side] << ": " << here << " " << there;
    EXPECT_LT(there, here * 1.25) << "character " << ids[side] << ": " << here << " " << there;
  }
}

}  // namespace
