// Skinned mesh drawing with materials on the GL device: a quad bound to a bone lands where a
// motion puts the bone, and the lit program multiplies texel, material colour and light terms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "platform/system/MessageBox.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/ShaderContent.h"

namespace {

// Vertex format 0x207: position, normal, texture coordinate, blend indices, blend weights.
datagen::Bytes LitVertices(const float corners[4][2], uint8_t slot) {
  // Each vertex takes 48 bytes, the part's stride: position 12, normal 12, texture coordinate 8,
  // one index byte and three padding bytes 4, and three weights 12.
  datagen::ByteWriter out;
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    out.F32(corners[i][0]);
    out.F32(corners[i][1]);
    // Every corner sits at depth 0.5, which the fixture's pixel projection keeps as it is.
    out.F32(0.5f);
    out.F32(0);
    out.F32(0);
    out.F32(-1);  // facing the viewer
    out.F32(uv[i][0]);
    out.F32(uv[i][1]);
    // The slot indexes the sub-part's palette, not the skeleton directly; the three zero bytes pad
    // the indices out to four bytes.
    out.U8(slot);
    out.Zeros(3);
    // Weights (1, 0, 0) bind each vertex wholly to the bone of its first index.
    out.F32(1);
    out.F32(0);
    out.F32(0);
  }
  return out.Take();
}

// "Root" and "Arm", both at the origin; a 40 x 40 quad at (10, 10) in pixels on "Arm".
datagen::ModelSpec QuadOnArm() {
  datagen::ModelSpec spec;
  spec.skeleton.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()},
                         {"Arm", 0, 0, 1.0f, datagen::IdentityMatrix()}};
  datagen::PartSpec part;
  part.vertexFlags = 0x207;
  part.stride = 48;
  part.vertexCount = 4;
  const float corners[4][2] = {{10, 10}, {50, 10}, {10, 50}, {50, 50}};
  part.vertices = LitVertices(corners, 0);
  part.samplerSets = {{datagen::SamplerEntrySpec{}}};
  datagen::SubPartSpec sub;
  sub.indices = {0, 1, 2, 1, 3, 2};
  // Vertex slot 0 picks palette entry 0, which is node 1, "Arm". That is why the motion on node 1
  // later moves the whole quad.
  sub.palette = {1};
  sub.material = "Cloth";
  part.subParts = {sub};
  // Centred on the quad at (30, 30, 0.5) with radius 40, which is more than the centre-to-corner
  // distance of about 28.3.
  part.sphere = {30, 30, 0.5f, 40};
  spec.meshes = {{{datagen::VariantSpec{0, {part}}}}};
  return spec;
}

class GlMeshDrawTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = root.Tree();
    // The order matters: shaders are written into the temporary root, the shader set is cleared,
    // and the built-in and then the game sets are loaded. Program materials are built only after
    // that.
    datagen::BuildShaders(tree);
    ClearShaderSet();
    LoadBuiltinShaderSet();
    ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
    MaterialLibrary::BuildProgramMaterials();
    // Pixel coordinates: x right, y down, z kept.
    GlobalShaderParams& p = core.shaderParams;
    Mat44Identity(p.view);
    // With row vectors and the translation in the last row, pixel x 0 maps to -1 and 640 to +1,
    // and pixel y 0 maps to +1, the top. For example, (30, 30) maps to (-0.906, 0.875).
    p.projection = Mat44{{{2.0f / kWidth, 0, 0, 0},
                          {0, -2.0f / kHeight, 0, 0},
                          {0, 0, 1, 0},
                          {-1, 1, 0, 1}}};
    p.matrixDirty = kDirtyAllMatrices;
    p.lightColor0[0] = Vec4{1, 1, 1, 1};
    p.lightDirection[0] = Vec4{0, 0, 1, 0};  // shining away from the viewer, onto the quad
    p.ambientColor[1] = Vec4{0, 0, 0, 1};
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
  }
  void TearDown() override {
    // Both stay null when Load never ran or failed early, so they are checked here and deleting
    // null does nothing.
    if (instance != nullptr) instance->Delete();
    delete textures;
    MaterialLibrary::DefaultInstance().Release();
    GlGraphicsTest::TearDown();
  }
  void Load(const std::vector<datagen::MaterialParamSpec>& cloth, uint32_t texel) {
    datagen::DdsSpec dds;
    dds.width = 8;
    dds.height = 8;
    datagen::EmbWriter pack;
    pack.Add("cloth", datagen::WriteFlatDds(dds, texel));
    packBytes = pack.Build();
    textures = TextureList::CreateFromPack(packBytes.data(), static_cast<uint32_t>(packBytes.size()), 0);
    ASSERT_NE(textures, nullptr);
    // The material name matches the sub-part's "Cloth", so BindMaterials finds it and draws with
    // the "CharaLit" program and the given parameters.
    emm = datagen::WriteEmm({{"Cloth", "CharaLit", cloth}});
    ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
    emo = datagen::WriteEmo(QuadOnArm());
    instance = ModelInstance::Create(emo.data(), static_cast<uint32_t>(emo.size()));
    ASSERT_NE(instance, nullptr);
    instance->BindMaterials(&library);
    core.drawParams.textureList = textures;
    core.drawParams.materialLibrary = &library;
  }
  void DrawFrame() {
    ClearTo(kBlack);
    // Uploaded on every frame, so light values a test sets after Load still reach the draw.
    core.shaderParams.UploadLights();
    instance->Draw(core);
    Play();
  }

  TempDataRoot root;
  datagen::Bytes packBytes, emm, emo;
  TextureList* textures = nullptr;
  MaterialLibrary library;
  ModelInstance* instance = nullptr;
};

}  // namespace

TEST_F(GlMeshDrawTest, ASkinnedQuadLandsWhereTheMotionPutsItsBone) {
  Load({datagen::FloatParam("MatCol0R", 1), datagen::FloatParam("MatCol0G", 1),
        datagen::FloatParam("MatCol0B", 1)},
       0xFFFFFFFFu);
  DrawFrame();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  // The quad covers pixels 10 to 50 on both axes: its centre is lit and a point 200 pixels right
  // is still empty.
  EXPECT_TRUE(Bright(At(pixels, 30, 30))) << std::hex << At(pixels, 30, 30) << Messages();
  EXPECT_EQ(At(pixels, 230, 30), kBlack);

  // The motion moves "Arm" 200 pixels right and 100 down.
  datagen::MotionFileSpec spec;
  spec.skeleton = QuadOnArm().skeleton;
  datagen::AnimationSpec pose;
  pose.name = "Reach";
  const float offset[3] = {200, 100, 0};
  for (uint8_t axis = 0; axis < 3; ++axis) {
    // The keys at 0 and 1 hold the same offset on node 1, so each track is constant.
    pose.tracks.push_back(datagen::LinearTrack(1, 0, axis, {{0, offset[axis]}, {1, offset[axis]}}));
  }
  spec.animations = {pose};
  const datagen::Bytes ema = datagen::WriteEma(spec);
  Motion motion;
  ASSERT_EQ(motion.SetData(ema.data(), static_cast<uint32_t>(ema.size())), kOk);
  motion.Update();
  ASSERT_EQ(instance->ApplyMotion(motion), 0);
  instance->CommitPose();
  DrawFrame();
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 30, 30), kBlack);
  // After the motion, the quad spans x 210 to 250 and y 110 to 150. The points checked lie just
  // inside its corners and just outside its right and bottom edges.
  EXPECT_TRUE(Bright(At(pixels, 230, 130))) << std::hex << At(pixels, 230, 130);
  EXPECT_TRUE(Bright(At(pixels, 212, 112)));
  EXPECT_TRUE(Bright(At(pixels, 248, 148)));
  EXPECT_EQ(At(pixels, 252, 130), kBlack);
  EXPECT_EQ(At(pixels, 230, 152), kBlack);
}

TEST_F(GlMeshDrawTest, TexelMaterialColourAndLightTermsMultiply) {
  // Texel grey 0x80; material colour (1, 0.5, 0.25); diffuse colour 0.5; light 0 at 60 degrees
  // from the normal; ambient 0.25: light = 0.5 x cos 60 + 0.25 = 0.5.
  Load({datagen::FloatParam("MatCol0R", 1), datagen::FloatParam("MatCol0G", 0.5f),
        datagen::FloatParam("MatCol0B", 0.25f), datagen::FloatParam("MatDifR", 0.5f),
        datagen::FloatParam("MatDifG", 0.5f), datagen::FloatParam("MatDifB", 0.5f)},
       0xFF808080u);
  GlobalShaderParams& p = core.shaderParams;
  const float angle = 3.14159265f / 3;
  p.lightDirection[0] = Vec4{0, std::sin(angle), std::cos(angle), 0};
  p.ambientColor[1] = Vec4{0.25f, 0.25f, 0.25f, 1};
  DrawFrame();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  const uint32_t pixel = At(pixels, 30, 30);
  // The texel is 128 / 255, about 0.502, and the light term is 0.5. Red is 0.502 x 1 x 0.5 x 255,
  // about 64; green is 32 and blue is 16.
  EXPECT_NEAR(Channel(pixel, 16), 64, 2) << std::hex << pixel;
  EXPECT_NEAR(Channel(pixel, 8), 32, 2) << std::hex << pixel;
  EXPECT_NEAR(Channel(pixel, 0), 16, 2) << std::hex << pixel;
  // x 60 lies beyond the quad's right edge at 50.
  EXPECT_EQ(At(pixels, 60, 30), kBlack);
}
