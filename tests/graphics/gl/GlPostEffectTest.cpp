// Post-effect passes on the GL device, each run as its task runs in a frame and drawn into the
// back buffer from targets filled by hand: a blur spreads a bright pixel, the colour filter maps
// a colour, depth of field leaves the focus plane sharp and motion blur follows the velocity
// target.
#include <gtest/gtest.h>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/ShaderContent.h"

namespace {

class GlPostEffectTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    Renderer::Instance().backBufferWidth = kWidth;
    Renderer::Instance().backBufferHeight = kHeight;
    post.ResolveTechniques();
    post.ResetParameters();
    post.ResetPasses();
    post.CreateTargets(kFeatureBattle | 0x80000000u);
    ASSERT_EQ(Renderer::Instance().Core().CreateCommandBuffers(), kOk);
    ASSERT_EQ(Frame().Writer().Begin(), kOk);
  }
  void TearDown() override {
    post.DeleteTargets();
    post.ResetPasses();
    Renderer::Instance().Core().ReleaseCommandBuffers();
    GlGraphicsTest::TearDown();
  }
  RenderContext& Frame() { return Renderer::Instance().Core().GetCurrentContext(); }

  // Clears a target (or a rectangle of it) to a colour on the device.
  void Fill(uint32_t handle, uint32_t color, const platform::Rect* rect = nullptr) {
    RenderTarget* target = RenderTargetPool::Instance().Get(handle);
    ASSERT_NE(target, nullptr);
    platform::ObjectId back = 0;
    device_->GetRenderTarget(0, &back);
    device_->SetRenderTarget(0, target->surface);
    device_->Clear(rect != nullptr ? 1 : 0, rect, platform::kClearTarget, color, 1.0f, 0);
    device_->SetRenderTarget(0, back);
    device_->ReleaseObject(back);
  }
  // A pass drawing into the back buffer from the given sources, run as its task.
  PostEffectPass& BackBufferPass(const char* name, std::initializer_list<uint32_t> sources) {
    PostEffectPass* pass = post.AllocPass();
    pass->name = name;
    pass->layer = kLayerIndexPostEffect;
    pass->callback = PassCallbackFor(name);
    pass->output.flags = kBlockBindTargets;
    pass->output.backBuffer = 1;
    uint32_t stage = 0;
    for (uint32_t source : sources) pass->output.AddSource(post.Color(source), stage++);
    return *pass;
  }
  void RunAndPlay(PostEffectPass& pass) {
    Task task{};
    uint32_t data[2] = {static_cast<uint32_t>(pass.index), 0};
    task.data = data;
    TaskHandle handle(&task, 0);
    pass.callback(&handle);
    ASSERT_EQ(Frame().Writer().End(), kOk);
    // The depth surface goes back afterwards, as the Application's frame puts it back.
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(Frame().List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);
    ASSERT_EQ(Frame().Writer().Begin(), kOk);
  }

  TempDataRoot root;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
};

}  // namespace

TEST_F(GlPostEffectTest, TheConeBlurSpreadsABrightPixel) {
  Fill(post.Color(kTmpScene), 0xFF000000u);
  const platform::Rect dot = {100, 100, 101, 101};
  Fill(post.Color(kTmpScene), 0xFFFFFFFFu, &dot);
  ClearTo(kBlack);
  RunAndPlay(BackBufferPass("LowRezBlur", {kTmpScene}));
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  // Weights of the 3 x 3 cone: centre 4, sides 2, corners 1, over 16.
  EXPECT_NEAR(Channel(At(pixels, 100, 100), 8), 64, 2) << Messages();
  EXPECT_NEAR(Channel(At(pixels, 101, 100), 8), 32, 2);
  EXPECT_NEAR(Channel(At(pixels, 100, 99), 8), 32, 2);
  EXPECT_NEAR(Channel(At(pixels, 101, 101), 8), 16, 2);
  EXPECT_EQ(At(pixels, 103, 100), kBlack);
}

TEST_F(GlPostEffectTest, TheColourFilterMapsAColourAndIsACopyWhenOff) {
  Fill(post.Color(kTmpScene), 0xFF808080u);
  ClearTo(kBlack);
  PostEffectPass& pass = BackBufferPass("ColorFilter", {kTmpScene});
  RunAndPlay(pass);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 320, 240), 0xFF808080u);

  post.params.colorFilter = 1;
  ClearTo(kBlack);
  RunAndPlay(pass);
  pixels = ReadBackBuffer();
  // out = out-low + (1 - out-low) x (c - low) / (high - low), c = 128 / 255:
  // red (0.11, 0.8, 0.4) 0.741, green (0.12, 0.9, 0.4) 0.694, blue (0, 1.3, 0.4) 0.632.
  const uint32_t pixel = At(pixels, 320, 240);
  EXPECT_NEAR(Channel(pixel, 16), 189, 2) << std::hex << pixel << Messages();
  EXPECT_NEAR(Channel(pixel, 8), 177, 2);
  EXPECT_NEAR(Channel(pixel, 0), 161, 2);
}

TEST_F(GlPostEffectTest, DepthOfFieldLeavesTheFocusPlaneSharp) {
  post.switches.depthOfField = 1;
  // The blurred image is red; the MRT depth is near (in focus) on the left, far on the right.
  Fill(post.Color(kTempSmall2), 0xFFFF0000u);
  Fill(post.Color(kMrtScene), 0x10000000u);
  const platform::Rect right = {320, 0, 640, 480};
  Fill(post.Color(kMrtScene), 0xFF000000u, &right);
  ClearTo(0xFF00FF00u);
  PostEffectPass& pass = BackBufferPass("DofComposite", {kTempSmall2, kMrtScene});
  pass.stateFlags = kPassStateBlend | kPassStateWriteMasks;
  pass.blend = kBlendAlpha;
  pass.writeMask0 = 7;
  pass.writeMask1 = 0;
  RunAndPlay(pass);
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 100, 240), 0xFF00FF00u) << std::hex << At(pixels, 100, 240) << Messages();
  EXPECT_EQ(At(pixels, 500, 240), 0xFFFF0000u) << std::hex << At(pixels, 500, 240);
}

TEST_F(GlPostEffectTest, MotionBlurFollowsTheVelocityTarget) {
  Fill(post.Color(kTmpScene), 0xFF000000u);
  const platform::Rect band = {100, 0, 130, 480};
  Fill(post.Color(kTmpScene), 0xFFFFFFFFu, &band);
  Fill(post.Color(kVelocity1), 0xFF808000u);
  PostEffectPass& pass = BackBufferPass("MotionBlurSampling", {kTmpScene, kVelocity0, kVelocity1});

  Fill(post.Color(kVelocity0), 0xFF808000u);  // still
  ClearTo(kBlack);
  RunAndPlay(pass);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 160, 50), kBlack);
  EXPECT_TRUE(Bright(At(pixels, 115, 50)));

  Fill(post.Color(kVelocity0), 0xFFA08000u);  // moving right
  ClearTo(kBlack);
  RunAndPlay(pass);
  pixels = ReadBackBuffer();
  EXPECT_GT(Channel(At(pixels, 160, 50), 8), 20) << std::hex << At(pixels, 160, 50);
  EXPECT_GT(Channel(At(pixels, 70, 50), 8), 20);
  EXPECT_LT(Channel(At(pixels, 115, 50), 8), 0xF0);  // the band itself spreads out
  EXPECT_EQ(At(pixels, 300, 50), kBlack);
}
