// The post-effect tables, targets, layer roles and pass list on the recording device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/post/ScreenQuads.h"
#include "graphics/render/DeviceFixture.h"
#include "graphics/resource/RenderTargetPool.h"

using testing::ElementsAre;

namespace {

class PostEffectTest : public DeviceTest {
 protected:
  // The renderers are process-wide singletons, so the constructor sets a 1280x720 back buffer and
  // empties the pass list. The destructor deletes targets, resets passes, clears the resolution
  // choices and restores the pool scale to 1024, so each test starts from the same state.
  PostEffectTest() {
    Renderer::Instance().backBufferWidth = 1280;
    Renderer::Instance().backBufferHeight = 720;
    post.ResetPasses();
  }
  ~PostEffectTest() override {
    post.DeleteTargets();
    post.ResetPasses();
    post.internalResolution = 0;
    post.viewportScaling = 0;
    RenderTargetPool::Instance().SetScale(1024, 1024);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < post.PassCount(); ++i) names.push_back(post.Pass(i).name);
    return names;
  }
  // The pass count is cleared, then background, scene and post passes are appended in that order,
  // which is the order Names() reports.
  void Build(uint32_t flags) {
    post.ClearPassCount();
    post.BuildBackgroundPasses(flags);
    post.BuildScenePasses(flags);
    post.BuildPostPasses(flags);
  }

  PostEffectRenderer& post = PostEffectRenderer::Instance();
};

}  // namespace

TEST_F(PostEffectTest, MenuAndBattleFlagsBuildTheirPassLists) {
  Build(kFeatureMenus);
  EXPECT_EQ(post.PassCount(), 37u);
  const std::vector<std::string> menu = Names();
  EXPECT_EQ(menu.front(), "ChangeMRT");
  EXPECT_EQ(std::count(menu.begin(), menu.end(), "Color To Depth"), 2);
  EXPECT_EQ(std::count(menu.begin(), menu.end(), "Low Rez"), 0);
  EXPECT_EQ(menu.back(), "ColorFilter");

  Build(kFeatureBattle);
  EXPECT_EQ(post.PassCount(), 49u);
  const std::vector<std::string> battle = Names();
  EXPECT_EQ(std::count(battle.begin(), battle.end(), "BgRefract"), 0);
  EXPECT_EQ(std::count(battle.begin(), battle.end(), "Low Rez"), 2);
  EXPECT_EQ(battle.front(), "BgReflect");
  // The first flat shadow's third pass and the second's second share a name.
  EXPECT_EQ(std::count(battle.begin(), battle.end(), "FlatShadowBlur0_1"), 2);
}

TEST_F(PostEffectTest, TargetsAreCreatedOnceAtTheChosenSize) {
  const uint32_t before = RenderTargetPool::Instance().LiveCount();
  post.CreateTargets(0x40000000u | kFeatureBattle);
  // A second call with the same flags creates no further targets.
  EXPECT_EQ(RenderTargetPool::Instance().LiveCount(), before + 31);
  post.CreateTargets(0x40000000u | kFeatureBattle);
  EXPECT_EQ(RenderTargetPool::Instance().LiveCount(), before + 31);
  const RenderTarget* scene = RenderTargetPool::Instance().Get(post.Color(kMainScene));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->width, 1600u);  // 1280 per 1024
  // The pool scale is 1024, so sizes grow by 1280 / 1024: 1280 becomes 1600 and 720 becomes 900.
  EXPECT_EQ(scene->height, 900u);
  const RenderTarget* glare = RenderTargetPool::Instance().Get(post.Color(kGlare3));
  ASSERT_NE(glare, nullptr);
  // 1280 / 32 = 40.
  EXPECT_EQ(glare->width, 40u);  // back buffer / 32
  EXPECT_STREQ(post.Targets()->ColorName(kLowRezSmokeTemp), "LowRezSmoke Temp");
  post.DeleteTargets();
  // Deleting returns all 31 targets to the pool.
  EXPECT_EQ(RenderTargetPool::Instance().LiveCount(), before);
}

TEST_F(PostEffectTest, ViewportScalingKeepsFullSizeTargets) {
  // The viewport is drawn at 0.9375 of the back buffer, 1200x675, while the targets stay full
  // size.
  EXPECT_EQ(post.ChooseResolution(0x1000000u), 1);
  EXPECT_EQ(post.viewportScaling, 1);
  EXPECT_FLOAT_EQ(post.scaleX, 0.9375f);
  EXPECT_FLOAT_EQ(1280 * post.scaleX, 1200.0f);
  EXPECT_FLOAT_EQ(720 * post.scaleY, 675.0f);
  // This bit also returns 1 but turns viewport scaling off, and the pool scale stays at 1024.
  EXPECT_EQ(post.ChooseResolution(0x80000000u), 1);
  EXPECT_EQ(post.viewportScaling, 0);
  EXPECT_EQ(RenderTargetPool::Instance().ScaleX(), 1024u);
}

TEST_F(PostEffectTest, BindLayersFillsTheRolesAndThePrologues) {
  RenderContext& context = core.GetCurrentContext();
  // Zeroing first shows that BindLayers writes every role slot.
  for (uint32_t& layer : context.roleLayers) layer = 0;
  post.BindLayers(core);
  EXPECT_THAT(context.roleLayers, ElementsAre(11u, 14u, 16u, 25u, 23u, 24u, 29u));
  const std::vector<std::string> words = Recorded();
  // Separate alpha blending for the low-resolution layers.
  EXPECT_GE(std::count(words.begin(), words.end(), "RS 206=1"), 6);
  // After binding, the current sort key sits on layer 11, the first role's layer.
  EXPECT_EQ(SortKeyLayer(context.CurrentKey()), 11u);
}

TEST_F(PostEffectTest, ChangeBlurGlarePrioMovesTheBlurRoleForTheFrame) {
  RenderContext& context = core.GetCurrentContext();
  post.BindLayers(core);
  // The task moves the blur role to layer 26 in the renderer's current context; writing 25 there
  // is seen through the fixture's context, so both name the same context.
  ChangeBlurGlarePrioTask(nullptr);
  EXPECT_EQ(Renderer::Instance().Core().GetCurrentContext().roleLayers[kRoleBlur0], 26u);
  Renderer::Instance().Core().GetCurrentContext().roleLayers[kRoleBlur0] = 25;
  EXPECT_EQ(context.roleLayers[kRoleBlur0], 25u);
}

TEST_F(PostEffectTest, PassesAreRegisteredAsTasksWithTheirIndex) {
  Build(kFeatureMenus);
  TaskList* list = TaskManager::Instance().CreateTaskList(&kDefaultTaskListDesc);
  ASSERT_NE(list, nullptr);
  post.RegisterPassTasks(*list);
  // One task per built pass.
  EXPECT_EQ(list->GetTaskCount(), 37);
  TaskManager::Instance().DestroyTaskList(list);
}

TEST_F(PostEffectTest, APassWithoutStatesStillRestoresItsBlockAndTheMainKey) {
  PostEffectPass* pass = post.AllocPass();
  pass->layer = 17;
  pass->subpass = 8;
  pass->restore.flags = kBlockClear;
  pass->restore.clearColor = 0xFF102030u;
  post.BeginPass(*pass, core);
  // BeginPass builds the key from the pass's layer and subpass.
  EXPECT_EQ(core.GetCurrentContext().CurrentKey(), PackDrawSortKey(0, 17, 8, 0));
  // Draining the words recorded by BeginPass means the count below sees only EndPass.
  Recorded();
  post.EndPass(*pass, core);
  const std::vector<std::string> words = Recorded();
  EXPECT_EQ(std::count(words.begin(), words.end(), "Op 05"), 1);  // the restore block's clear
  // After the restore, the key returns to the main layer 11 with subpass 0.
  EXPECT_EQ(core.GetCurrentContext().CurrentKey(), PackDrawSortKey(0, 11, 0, 0));
}

// The program each edge type draws with; a type outside 0-9 draws as the default type 3.
TEST(EdgeDetect, EachEdgeTypeDrawsWithItsProgram) {
  const char* const programs[10] = {"EdgeDetectLap",      "EdgeDetectLapSub", "EdgeDetectColor",
                                    "EdgeDetectSubColor", "EdgeDetectAlpha",  "EdgeDetectSubAlpha",
                                    "EdgeDetectRgb",      "EdgeDetectSubRgb", "EdgeDetectQC",
                                    "EdgeDetectQCC"};
  for (int32_t type = 0; type < 10; ++type) {
    EXPECT_STREQ(TechniqueName(EdgeTechnique(type)), programs[type]) << "edge type " << type;
  }
  // Each out-of-range type gets the same program as type 3.
  for (int32_t type : {-1, 10, 1000}) {
    EXPECT_STREQ(TechniqueName(EdgeTechnique(type)), "EdgeDetectSubColor") << "edge type " << type;
  }
}

// The velocity targets of the two object blur passes are cleared to "no motion" (0x80 in red and
// green): the characters' with alpha 0 together with its depth, the effects' with alpha 0xFF and
// the colour target alone.
TEST_F(PostEffectTest, ObjectBlurPassesClearTheirVelocityTargets) {
  Build(kFeatureBattle);
  const struct {
    const char* name;
    uint32_t color;
    uint32_t flags;
  } cases[] = {{"BlurCharaObject", 0x00808000u, 7}, {"BlurVfxObject", 0xFF808000u, 1}};
  for (const auto& c : cases) {
    const PostEffectPass* found = nullptr;
    for (uint32_t i = 0; i < post.PassCount(); ++i) {
      // If several passes shared the name, the last one would be checked.
      if (std::string(post.Pass(i).name) == c.name) found = &post.Pass(i);
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_NE(found->output.flags & kBlockClear, 0u) << c.name;
    EXPECT_EQ(found->output.clearColor, c.color) << c.name;
    EXPECT_EQ(found->output.clearFlags, c.flags) << c.name;
  }
}

TEST(GaussianKernel, ThirteenTapsOfTheDiamondSumToOne) {
  Vec4 weights[13];
  Vec4 offsets[13];
  BuildGaussianKernel(weights, 1, 1, 100, 100, 1, offsets);
  float sum = 0;
  for (int i = 0; i < 13; ++i) {
    sum += weights[i].x;
    EXPECT_LE(std::fabs(offsets[i].x) + std::fabs(offsets[i].y), 0.02f + 1e-6f);
    // Each x offset is a whole multiple of 0.01; the 1e-6 nudge keeps fmod from landing just under
    // 0.01 for a value stored slightly below 0.02.
    EXPECT_NEAR(std::fmod(std::fabs(offsets[i].x) + 1e-6f, 0.01f), 0, 1e-5f);
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // dx = -2 first: (-0.02, 0); the centre tap is the seventh; exp(0) over the sum.
  EXPECT_FLOAT_EQ(offsets[0].x, -0.02f);
  EXPECT_FLOAT_EQ(offsets[6].x, 0.0f);
  EXPECT_FLOAT_EQ(offsets[6].y, 0.0f);
  // Weights follow exp(-d²/2) around the centre: four taps at d² = 1, four diagonal taps at d² = 2
  // and four taps at distance 2 with d² = 4.
  const float total = 1 + 4 * std::exp(-0.5f) + 4 * std::exp(-1.0f) + 4 * std::exp(-2.0f);
  EXPECT_NEAR(weights[6].x, 1 / total, 1e-6f);
}

TEST(Gradation, AVerticalLineThroughTheCentreSpansTheLeftHalf) {
  GradationBlock g = {};
  g.angle = 90;  // the line runs up the screen; its positive side is the left
  g.colorA = Vec4{1, 0, 0, 1};
  g.colorB = Vec4{0, 0, 1, 0.5f};
  g.rebuild = 1;
  RebuildGradation(g);
  // Rebuilding clears the rebuild request.
  EXPECT_EQ(g.rebuild, 0);
  float minX = 2, maxX = -2, minY = 2, maxY = -2;
  for (const GradationBlock::Vertex& v : g.vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  EXPECT_NEAR(minX, -1, 1e-5f);
  EXPECT_NEAR(maxX, 0, 1e-5f);
  EXPECT_NEAR(minY, -1, 1e-5f);
  EXPECT_NEAR(maxY, 1, 1e-5f);
  // The edge on the line (x = 0) carries colour A, the far edge (x = -1) colour B at half alpha.
  for (const GradationBlock::Vertex& v : g.vertices) {
    if (std::fabs(v.x) < 1e-5f) EXPECT_EQ(v.color, 0xFFFF0000u);
    else EXPECT_EQ(v.color, 0x7F0000FFu);
  }
}
