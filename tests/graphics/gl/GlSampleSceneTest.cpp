// The sample scene of the data generator drawn on the GL device: the figure in its idle motion
// stands on the checkered floor under the scene light, its cloth, skin and hair where a camera
// in front of it sees them.
#include <gtest/gtest.h>

#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/resource/TextureList.h"
#include "graphics/shader/ShaderSetup.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tests/io/TempDataRoot.h"
#include "tests/support/PixelChannels.h"
#include "tools/datagen/SampleScene.h"
#include "tools/datagen/ShaderContent.h"

namespace {

// Builds one model from generated data: Load writes the model and material bytes, binds the
// materials into the model's own library, creates the instance and points it at that library. The
// byte buffers are members so they last as long as the library and instance made from them.
struct LoadedModel {
  datagen::Bytes emo, emm;
  MaterialLibrary library;
  ModelInstance* instance = nullptr;

  void Load(const datagen::ModelSpec& model, const std::vector<datagen::MaterialSpec>& materials) {
    emo = datagen::WriteEmo(model);
    emm = datagen::WriteEmm(materials);
    // An ASSERT that fails inside this void helper returns from Load alone and leaves instance
    // null, which the destructor checks before deleting.
    ASSERT_EQ(library.Bind(emm.data(), static_cast<uint32_t>(emm.size())), kOk);
    instance = ModelInstance::Create(emo.data(), static_cast<uint32_t>(emo.size()));
    ASSERT_NE(instance, nullptr);
    instance->BindMaterials(&library);
  }
  // The body runs before the members are destroyed, so the instance is deleted while the library
  // it was bound to still exists.
  ~LoadedModel() {
    if (instance != nullptr) instance->Delete();
  }
};

}  // namespace

TEST_F(GlGraphicsTest, TheSampleSceneShowsTheFigureOnTheFloor) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildShaders(tree);
  ClearShaderSet();
  LoadBuiltinShaderSet();
  ASSERT_EQ(LoadGameShaderSet(), kOk) << Messages();
  MaterialLibrary::BuildProgramMaterials();
  const datagen::Bytes pack = datagen::SampleSceneTextures();
  TextureList* textures =
      TextureList::CreateFromPack(pack.data(), static_cast<uint32_t>(pack.size()), 0);
  ASSERT_NE(textures, nullptr);
  {
    // Both models live in this block, so their instances are deleted before the texture list and
    // the default material instance are released below.
    LoadedModel figure;
    LoadedModel floor;
    figure.Load(datagen::SampleFigure(), datagen::SampleFigureMaterials());
    floor.Load(datagen::SampleFloor(), datagen::SampleFloorMaterials());
    const datagen::Bytes ema = datagen::WriteEma(datagen::SampleFigureMotion());
    // The motion is set to frame value 15 << 16 (983040) before Update evaluates it; ApplyMotion
    // must return 0, and CommitPose then fixes that pose for the draw.
    Motion idle;
    ASSERT_EQ(idle.SetData(ema.data(), static_cast<uint32_t>(ema.size())), kOk);
    idle.SetFrame(15 << 16);
    idle.Update();
    ASSERT_EQ(figure.instance->ApplyMotion(idle), 0);
    figure.instance->CommitPose();

    GlobalShaderParams& p = core.shaderParams;
    // Left-handed look-at from 3.5 units in front of the figure at height 1 toward a point at 0.9,
    // +y up; then a 45 degree field, 640/480 aspect, near 0.1 and far 100.
    Mat44LookAtLH(p.view, Vec4{0, 1.0f, -3.5f, 1}, Vec4{0, 0.9f, 0, 1}, Vec4{0, 1, 0, 0});
    Mat44PerspectiveFovLH(p.projection, 3.14159265f / 4, 640.0f / 480.0f, 0.1f, 100.0f);
    // Marking every matrix dirty makes the new view and projection go out with the next upload.
    p.matrixDirty = kDirtyAllMatrices;
    const datagen::SampleLight light = datagen::SampleSceneLight();
    // w 0 makes the direction a vector; the colour goes to slot 0 of lightColor0 while the ambient
    // goes to slot 1 of ambientColor.
    p.lightDirection[0] = Vec4{light.direction[0], light.direction[1], light.direction[2], 0};
    p.lightColor0[0] = Vec4{light.color[0], light.color[1], light.color[2], light.color[3]};
    p.ambientColor[1] = Vec4{light.ambient[0], light.ambient[1], light.ambient[2], light.ambient[3]};
    core.drawParams.flags = kDrawBindTextures | kDrawUseMaterials;
    core.drawParams.textureList = textures;

    ClearTo(kBlack);
    // The render state is recorded into the command stream and the context's own copy of zEnable
    // is set to the same value, so both agree that depth testing is on.
    Writer().SetRenderState(platform::kRsZEnable, 1);
    core.GetCurrentContext().state.zEnable = 1;
    p.UploadLights();
    // Each model's materials live in its own library, so the draw parameters are switched to it
    // before that model draws: floor first, then figure.
    core.drawParams.materialLibrary = &floor.library;
    floor.instance->Draw(core);
    core.drawParams.materialLibrary = &figure.library;
    figure.instance->Draw(core);
    Play();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    // The chest (cloth, blue) at the centre, the face (skin: red over blue) above it, the floor
    // (grey) near the bottom edge, black sky at the top corners and between the legs.
    const uint32_t chest = At(pixels, 320, 200);
    // Shift 0 reads blue and shift 16 red: the chest needs blue 30 above red, the face the
    // reverse.
    EXPECT_GT(Channel(chest, 0), Channel(chest, 16) + 30) << std::hex << chest << Messages();
    const uint32_t face = At(pixels, 320, 90);
    EXPECT_GT(Channel(face, 16), Channel(face, 0) + 30) << std::hex << face;
    const uint32_t ground = At(pixels, 100, 460);
    // The grey floor needs green above 40 and red within 20 of green.
    EXPECT_GT(Channel(ground, 8), 40) << std::hex << ground;
    EXPECT_NEAR(Channel(ground, 16), Channel(ground, 8), 20);
    // The top-left corner and the gap between the legs must equal the clear colour exactly.
    EXPECT_EQ(At(pixels, 5, 5), kBlack);
    EXPECT_EQ(At(pixels, 320, 270), kBlack);
  }
  // The instances are gone by here; the texture list and the default material instance go last.
  delete textures;
  MaterialLibrary::DefaultInstance().Release();
}
