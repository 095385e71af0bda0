// The projected background shadow on the GL device: a cube seen from shadow light 0 marks the
// shadow map, the floor fills the rest, and the floor drawn through the camera is darker where
// the light puts the cube's shadow and nowhere else.
#include <gtest/gtest.h>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/resource/RenderTargetPool.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/SampleScene.h"
#include "tools/datagen/ShaderContent.h"

namespace {

// The hooks are lambdas without captures, so they reach the two models through these pointers,
// which are set while the models live and cleared before they are deleted.
ModelInstance* gCube = nullptr;
ModelInstance* gFloor = nullptr;

// Holds generated model bytes, the model's own material library and the instance bound to it; the
// destructor deletes the instance before the library member is destroyed.
struct Model {
  datagen::Bytes emo, emm;
  MaterialLibrary library;
  ModelInstance* instance = nullptr;
  void Load(const datagen::ModelSpec& model, const std::vector<datagen::MaterialSpec>& materials) {
    emo = datagen::WriteEmo(model);
    emm = datagen::WriteEmm(materials);
    ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
    instance = ModelInstance::Create(emo.data(), static_cast<uint32_t>(emo.size()));
    ASSERT_NE(instance, nullptr);
    instance->BindMaterials(&library);
  }
  ~Model() {
    if (instance != nullptr) instance->Delete();
  }
};

// The screen pixel of a world point.
void ScreenOf(const GlobalShaderParams& p, Vec4 world, uint32_t width, uint32_t height,
              uint32_t* x, uint32_t* y) {
  Vec4 v;
  // View then projection, then divide by w; clip x and y in -1..1 map to pixels with y flipped.
  // Example: the camera looks at the origin, so the origin lands at (0, 0) after the divide, which
  // is pixel (width/2, height/2).
  Vec4Transform(v, world, p.view);
  Vec4Transform(v, v, p.projection);
  *x = static_cast<uint32_t>((v.x / v.w * 0.5f + 0.5f) * static_cast<float>(width));
  *y = static_cast<uint32_t>((0.5f - v.y / v.w * 0.5f) * static_cast<float>(height));
}

}  // namespace

TEST_F(GlGraphicsTest, ACubesShadowDarkensTheFloorWhereTheLightPutsIt) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  MaterialLibrary::BuildProgramMaterials();
  // The back buffer size is set before the post targets are created.
  Renderer::Instance().backBufferWidth = kWidth;
  Renderer::Instance().backBufferHeight = kHeight;
  PostEffectRenderer& post = PostEffectRenderer::Instance();
  post.ResolveTechniques();
  post.ResetParameters();
  post.ResetPasses();
  // Post techniques, parameters and passes are reset before the targets are made; the same targets
  // and passes are removed at the end of the test.
  post.CreateTargets(kFeatureBattle | 0x80000000u);
  RenderCore& frame = Renderer::Instance().Core();
  // Command buffers and an open writer are needed before anything records into the current
  // context.
  ASSERT_EQ(frame.CreateCommandBuffers(), kOk);
  ASSERT_EQ(frame.GetCurrentContext().Writer().Begin(), kOk);

  // Two flat white 8 by 8 textures fill the texture list the materials bind from.
  datagen::DdsSpec dds;
  dds.width = 8;
  dds.height = 8;
  datagen::EmbWriter pack;
  pack.Add("white", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  pack.Add("white2", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  const datagen::Bytes image = pack.Build();
  TextureList* textures =
      TextureList::CreateFromPack(image.data(), static_cast<uint32_t>(image.size()), 0);
  ASSERT_NE(textures, nullptr);
  {
    Model cube;
    Model floor;
    cube.Load(datagen::SampleCube(0.5f, 0.5f), datagen::SampleCubeMaterials());
    std::vector<datagen::MaterialSpec> floorMaterials = datagen::SampleFloorMaterials();
    // Only the floor's first material changes program, to BgShadowLit; the cube keeps its sample
    // materials.
    floorMaterials[0].program = "BgShadowLit";
    floor.Load(datagen::SampleFloor(), floorMaterials);
    gCube = cube.instance;
    gFloor = floor.instance;

    GlobalShaderParams& p = frame.shaderParams;
    p.writer = &frame.GetCurrentContext().Writer();
    p.SetScreenSize(kWidth, kHeight);
    // Shadow light 0 straight above the origin.
    Mat44LookAtLH(p.shadowView0, Vec4{0, 10, 0, 1}, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0});
    // A 60 degree square frustum from 1 to 20 holds the floor 10 units below the light.
    Mat44PerspectiveFovLH(p.shadowProjection0, 3.14159265f / 3, 1.0f, 1.0f, 20.0f);
    p.SetShadowTexBias0(512, 512);
    // The camera sits 8 up and 8 back, looking down at the origin at 45 degrees.
    Mat44LookAtLH(p.view, Vec4{0, 8, -8, 1}, Vec4{0, 0, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 4.0f / 3.0f, 0.5f, 50.0f);
    p.matrixDirty = kDirtyAllMatrices;
    // Light straight down, white, with zero ambient: the lit floor gets the full diffuse term and
    // the shadowed floor only what the shadow leaves of it.
    p.lightDirection[0] = Vec4{0, -1, 0, 0};
    p.lightColor0[0] = Vec4{1, 1, 1, 1};
    p.ambientColor[1] = Vec4{0, 0, 0, 1};
    frame.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    frame.drawParams.textureList = textures;

    post.hooks[kHookBgShadowCaster] = [](RenderCore& core, void*) { gCube->Draw(core); };
    post.hooks[kHookBgShadowReceiver] = [](RenderCore& core, void*) { gFloor->Draw(core); };
    // Building the background shadow passes from a count of zero must give two passes, which the
    // loop below runs in order.
    post.ClearPassCount();
    post.BuildBackgroundPasses(kFeatureBgShadow);
    ASSERT_EQ(post.PassCount(), 2u);
    for (uint32_t i = 0; i < post.PassCount(); ++i) {
      // Each pass callback gets a task whose data is {pass index, 0} and runs directly on this
      // thread.
      Task task{};
      uint32_t data[2] = {i, 0};
      task.data = data;
      TaskHandle handle(&task, 0);
      post.Pass(i).callback(&handle);
    }

    // The camera's view of the floor, with the blurred shadow map on stage 1.
    PassBlock screen;
    screen.Reset();
    // Clears the back buffer to black and binds it, so pixels the floor misses stay black.
    screen.flags = kBlockBindTargets | kBlockClear;
    screen.backBuffer = 1;
    screen.clearColor = kBlack;
    screen.Begin(frame);
    RenderContext& context = frame.GetCurrentContext();
    context.SetDepthState(1, 1);
    RenderTargetPool::Instance().BindTexture(1, frame, post.Color(kBgProj));
    // Clamp addressing keeps lookups past the map's edge on its edge texels instead of wrapping to
    // the other side.
    context.SetSamplerFilter(1, platform::kTexFilterLinear, platform::kTexFilterLinear, 0, 1);
    context.SetSamplerAddress(1, platform::kTexAddressClamp, platform::kTexAddressClamp);
    p.UploadLights();
    frame.drawParams.materialLibrary = &floor.library;
    floor.instance->Draw(frame);
    // Cleared because the floor's library is destroyed at the end of this block.
    frame.drawParams.materialLibrary = nullptr;
    ASSERT_EQ(context.Writer().End(), kOk);
    // The current depth surface is fetched before playback and set back after it, then the
    // reference taken by the fetch is released.
    platform::ObjectId depth = 0;
    device_->GetDepthStencilSurface(&depth);
    RenderCommandPlayer::Instance().SetDevice(device_);
    RenderCommandPlayer::Instance().Play(context.List());
    device_->SetDepthStencilSurface(depth);
    if (depth != 0) device_->ReleaseObject(depth);

    const std::vector<uint32_t> pixels = ReadBackBuffer();
    uint32_t x, y;
    // The origin lies under the cube; (3, 0, 2) and (-3, 0, -2) are floor points away from it.
    ScreenOf(p, Vec4{0, 0, 0, 1}, kWidth, kHeight, &x, &y);
    const uint32_t under = At(pixels, x, y);
    ScreenOf(p, Vec4{3, 0, 2, 1}, kWidth, kHeight, &x, &y);
    const uint32_t right = At(pixels, x, y);
    ScreenOf(p, Vec4{-3, 0, -2, 1}, kWidth, kHeight, &x, &y);
    const uint32_t nearLeft = At(pixels, x, y);
    // Lit floor: white x 0.8 x diffuse 1; shadowed: half of it.
    EXPECT_NEAR(Channel(right, 8), 204, 6) << std::hex << right << Messages();
    EXPECT_NEAR(Channel(nearLeft, 8), 204, 6) << std::hex << nearLeft;
    EXPECT_NEAR(Channel(under, 8), 102, 8) << std::hex << under;
    // The hooks and both pointers are cleared before the models are deleted at the end of the
    // block.
    post.ClearHooks();
    gCube = nullptr;
    gFloor = nullptr;
  }
  delete textures;
  // The rest is torn down in turn: post targets, passes, command buffers, then the default
  // material instance.
  post.DeleteTargets();
  post.ResetPasses();
  frame.ReleaseCommandBuffers();
  MaterialLibrary::DefaultInstance().Release();
}
