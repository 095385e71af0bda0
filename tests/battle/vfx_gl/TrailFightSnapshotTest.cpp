// Streaks of a running fight drawn on the GL device: two sample characters in a battle run by the
// real character, command, camera and effects modules; after the entrances the left fighter
// steps in and throws a heavy blow whose script plays a streak behind the striking limb. While
// the streak is live the frame is drawn as the battle camera sees it, once with every effect and
// once with the trails hidden; the streak is what differs, and it lies along the limb's path.
// The pictures are written next to the test binary (trail_fight_kick.png, trail_fight_punch.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/BattleSystem.h"
#include "battle/ResourceModuleRegistry.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/BattleCharacterManager.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/modules/BattleCamera.h"
#include "battle/modules/CommandManager.h"
#include "battle/vfx/BattleVfxManager.h"
#include "battle/vfx/VfxContainer.h"
#include "battle/vfx/VfxEffectId.h"
#include "battle/vfx/VfxResourceBank.h"
#include "battle/vfx/VfxTrailEffect.h"
#include "battle/vfx/particle/ParticleEngine.h"
#include "battle/vfx/trail/TrailGenerator.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/DataTree.h"
#include "tools/datagen/PngWriter.h"
#include "tools/datagen/ShaderContent.h"
#include "tools/datagen/VfxContent.h"
#include "support/ScriptedNetInput.h"

namespace {

int32_t gFightFrame = -1;

// Player 0 walks right for 40 frames, then presses the attack button (input bits 4-9) once.
constexpr int32_t kWalkFrames = 40;
constexpr int32_t kAttackFrame = 46;
uint32_t gAttackWord = 0;
uint32_t Word(int32_t player, int32_t f) {
  if (f < 0 || player != 0) return 0;
  if (f < kWalkFrames) return 0x8u;
  return f == kAttackFrame ? gAttackWord : 0u;
}

uint32_t FightWord(int32_t player) { return Word(player, gFightFrame); }

// Distance in pixels from (x, y) to the polyline of screen points {x0, y0, x1, y1, ...}.
float DistanceToPath(const std::vector<int>& path, int x, int y) {
  float best = 1e9f;
  for (size_t k = 0; k + 3 < path.size(); k += 2) {
    const float ax = static_cast<float>(path[k]), ay = static_cast<float>(path[k + 1]);
    const float bx = static_cast<float>(path[k + 2]), by = static_cast<float>(path[k + 3]);
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((static_cast<float>(x) - ax) * dx + (static_cast<float>(y) - ay) * dy) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = ax + t * dx - static_cast<float>(x), ey = ay + t * dy - static_cast<float>(y);
    const float d = std::sqrt(ex * ex + ey * ey);
    if (d < best) best = d;
  }
  return best;
}

}  // namespace

class TrailFightSnapshotTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    datagen::BuildCharacterContent(tree);
    datagen::BuildVfxContent(tree);
    ASSERT_EQ(tree.Failures(), 0);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    MaterialLibrary::BuildProgramMaterials();
    particleBlock_ = std::aligned_alloc(64, (ParticleEngine::BlockSize(kGameParticlePools) + 63) & ~63ull);
    ASSERT_EQ(ParticleEngine::Instance().SetupPools(&kGameParticlePools, particleBlock_), 1);
    RenderCore& effects = Renderer::Instance().Core();
    ASSERT_EQ(effects.CreateCommandBuffers(), kOk);
    effects.shaderParams.SetScreenSize(kWidth, kHeight);
  }

  void TearDown() override {
    BattleSystem& battle = BattleSystem::Instance();
    battle.Stop();
    battle.End();
    battle.Shutdown();
    for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    CharacterDataManager::Instance()->Shutdown();
    VfxResourceBank::Instance()->Shutdown();
    MaterialLibrary::DefaultInstance().Release();
    Renderer::Instance().Core().ReleaseCommandBuffers();
    ParticleEngine::Instance().ReleasePools();
    std::free(particleBlock_);
    gFightFrame = -1;
    GlGraphicsTest::TearDown();
  }

  // Loads a battle of characters 5 (left) and 2 and runs it into the fight.
  void StartFight() {
    const int32_t ids[2] = {5, 2};
    ResourceModuleRegistry::Instance().SetEntry(2, []() -> ResourceModule* { return nullptr; });
    ResourceModuleRegistry::Instance().SetEntry(4, []() -> ResourceModule* { return nullptr; });
    BattleSystem& battle = BattleSystem::Instance();
    for (int32_t i = 0; i < kBattleModuleCount; ++i) battle.SetModuleFactory(i, nullptr);
    battle.SetModuleFactory(kModuleCharacters, &BattleCharacterManager::Create);
    battle.SetModuleFactory(kModuleCommands, &CreateCommandManager);
    battle.SetModuleFactory(kModuleCamera, &BattleCamera::Create);
    battle.SetModuleFactory(kModuleVfx, &CreateBattleVfxManager);
    battle.SetModuleFactory(kModuleNetSync, []() -> BattleModule* { return new ScriptedNetInput(&FightWord); });
    ASSERT_EQ(battle.Initialize(), kOk);
    for (int32_t p = 0; p < 2; ++p) {
      ResourceRequest request(kRequestCharacter);
      request.words[1] = ids[p];
      request.words[2] = 0;
      request.words[3] = p;
      CharacterDataManager::Instance()->Request(request, 1);
      VfxResourceBank::Instance()->Request(request, 1);
    }
    BattleSetupBuilder builder;
    builder.SetBattleMode(0);
    builder.SetStage(2);
    builder.SetRandomSeed(99);
    for (int32_t p = 0; p < 2; ++p) {
      builder.SetCharacterId(p, ids[p]);
      builder.SetCostume(p, 0);
      builder.SetColour(p, p);
      builder.SetPlayerKind(p, 0);
      builder.SetPadIndex(p, p);
    }
    ASSERT_GE(battle.Setup(&builder), 0);
    int32_t step = 0;
    for (int32_t i = 0; i < 20000 && step != 1; ++i) {
      step = battle.LoadStep();
      ASSERT_GE(step, 0);
      if (step != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    battle.Start();
    for (int32_t i = 0; i < 3000 && !battle.IsFighting(); ++i) Frame();
    ASSERT_TRUE(battle.IsFighting());
    auto* characters = static_cast<BattleCharacterManager*>(battle.GetModule(kModuleCharacters));
    ASSERT_NE(characters, nullptr);
    striker_ = characters->GetBattleCharacter(0);
    ASSERT_NE(striker_, nullptr);
    vfx_ = static_cast<BattleVfxManager*>(battle.GetModule(kModuleVfx));
    ASSERT_NE(vfx_, nullptr);
    gFightFrame = 0;
  }

  // One battle frame; the finished particle effects are swept before it as the game does.
  void Frame() {
    ParticleEngine::Instance().Sweep();
    BattleSystem::Instance().RunUpdate();
  }

  VfxContainer& Trails() { return *vfx_->GetContainer(kVfxKindTrail); }

  // Draws the fighters and the effects whose containers `mask` shows, from the battle camera.
  std::vector<uint32_t> Draw(int32_t mask) {
    RenderCore& effects = Renderer::Instance().Core();
    EXPECT_EQ(effects.GetCurrentContext().Writer().Begin(), kOk);
    auto* camera = static_cast<BattleCamera*>(BattleSystem::Instance().GetModule(kModuleCamera));
    Mat44 view, projection;
    camera->UpdateCameraMatrices(&view, &projection);
    Mat44PerspectiveFovLH(projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
    for (GlobalShaderParams* p : {&core.shaderParams, &effects.shaderParams}) {
      p->view = view;
      p->projection = projection;
      p->matrixDirty = kDirtyAllMatrices;
      p->lightDirection[0] = Vec4{0.35f, 0.6f, -0.7f, 0};
      p->lightColor0[0] = Vec4{1.0f, 0.97f, 0.92f, 1.0f};
      p->ambientColor[1] = Vec4{0.35f, 0.35f, 0.4f, 1.0f};
    }
    viewProjection_ = Mat44{};
    Mat44Multiply(viewProjection_, view, projection);
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    effects.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    ClearTo(kBlack);
    Writer().SetRenderState(platform::kRsZEnable, 1);
    core.GetCurrentContext().state.zEnable = 1;
    core.shaderParams.UploadLights();
    auto* characters = static_cast<BattleCharacterManager*>(BattleSystem::Instance().GetModule(kModuleCharacters));
    for (int32_t p = 0; p < 2; ++p) {
      BattleCharacter* c = characters->GetBattleCharacter(p);
      core.drawParams.textureList = c->GetTextureList();
      core.drawParams.materialLibrary = c->GetMaterialLibrary();
      c->GetMainModel()->Draw(core);
    }
    Play();
    const int32_t saved = vfx_->GetVisibleMask();
    vfx_->SetVisibleMask(mask);
    effects.shaderParams.Upload();
    vfx_->RunRender();
    vfx_->SetVisibleMask(saved);
    EXPECT_EQ(effects.GetCurrentContext().Writer().End(), kOk);
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().Play(effects.GetCurrentContext().List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
    return ReadBackBuffer();
  }

  // Screen position of a world point under the last drawn camera.
  void Project(const Vec4& point, int* x, int* y) const {
    const Mat44& m = viewProjection_;
    float out[4];
    for (int c = 0; c < 4; ++c) {
      out[c] = point.x * m.m[0][c] + point.y * m.m[1][c] + point.z * m.m[2][c] + m.m[3][c];
    }
    *x = static_cast<int>((out[0] / out[3] * 0.5f + 0.5f) * kWidth);
    *y = static_cast<int>((0.5f - out[1] / out[3] * 0.5f) * kHeight);
  }

  // Runs the fight until the blow of `button` has drawn its streak for seven frames behind body
  // point `limb`, then checks the pixels the streak adds and writes the picture as `png`.
  void CheckStreak(uint32_t button, int32_t limb, size_t leastPixels, const char* png) {
    gAttackWord = button;
    StartFight();
    if (HasFatalFailure()) return;
    int32_t liveFrames = 0;
    std::vector<Vec4> track;
    for (; gFightFrame < 200 && liveFrames < 7; ++gFightFrame) {
      Frame();
      if (Trails().LiveCount() > 0) {
        ++liveFrames;
        track.push_back(*striker_->GetPointPosition(limb));
      }
    }
    ASSERT_EQ(liveFrames, 7) << "no streak played";
    const std::vector<uint32_t> without = Draw(vfx_->GetVisibleMask() & ~(1 << kVfxKindTrail));
    const std::vector<uint32_t> with = Draw(vfx_->GetVisibleMask());
    ASSERT_EQ(with.size(), without.size());
    datagen::WriteHostFile(png, datagen::WritePng(kWidth, kHeight, with, false));

    // The streak brightens the picture where it passes (additive blending): the pixels it lifts
    // lie along the limb's path on screen, and the path is covered from the wind-up on.
    std::vector<int> path;
    for (const Vec4& p : track) {
      int x = 0, y = 0;
      Project(p, &x, &y);
      path.push_back(x);
      path.push_back(y);
    }
    std::vector<int> lifted;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + static_cast<size_t>(x);
        int gain = 0;
        for (int shift : {0, 8, 16}) gain = std::max(gain, Channel(with[i], shift) - Channel(without[i], shift));
        if (gain > 60) {
          lifted.push_back(x);
          lifted.push_back(y);
        }
      }
    }
    const size_t liftedCount = lifted.size() / 2;
    EXPECT_GT(liftedCount, leastPixels) << Messages();
    size_t nearPath = 0;
    for (size_t i = 0; i < lifted.size(); i += 2) {
      if (DistanceToPath(path, lifted[i], lifted[i + 1]) < 16.0f) ++nearPath;
    }
    EXPECT_GT(nearPath, liftedCount * 9 / 10);
    for (size_t k = 0; k + 2 < path.size(); k += 2) {
      bool covered = false;
      for (size_t i = 0; i < lifted.size() && !covered; i += 2) {
        const int dx = lifted[i] - path[k], dy = lifted[i + 1] - path[k + 1];
        covered = dx * dx + dy * dy < 12 * 12;
      }
      EXPECT_TRUE(covered) << "no streak near the limb's position " << k / 2 << " (" << path[k] << ", "
                           << path[k + 1] << ")";
    }
  }

  TempDataRoot root;
  void* particleBlock_ = nullptr;
  BattleCharacter* striker_ = nullptr;
  BattleVfxManager* vfx_ = nullptr;
  Mat44 viewProjection_{};
};

// The round kick (button 6) sweeps the foot up from the floor: a blue-white arc.
TEST_F(TrailFightSnapshotTest, AHeavyRoundKickDrawsAStreakAlongTheFootsPath) {
  CheckStreak(0x200u, 19, 500, "trail_fight_kick.png");
}

// The straight punch (button 3) drives the fist forward and, as the chest turns, towards the
// camera: a short gold streak behind the fist.
TEST_F(TrailFightSnapshotTest, AHeavyStraightPunchDrawsAStreakBehindTheFist) {
  CheckStreak(0x40u, 15, 100, "trail_fight_punch.png");
}
