// Lua chunks calling the engine script libraries and the effect they have on the engine.
#include <gtest/gtest.h>

#include <string>

#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "platform/video/RecordingDevice.h"
#include "script/ScriptObject.h"
#include "script/lib/ScriptLibSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"

namespace {

class EngineLibraryTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    device.logCalls = false;
    Renderer::Instance().device = &device;
    script = new ScriptObject;
    ASSERT_EQ(script->OpenLibraries(0xFF), 1);
    ASSERT_EQ(RegisterEngineScriptLibraries(*script), 8);
  }
  void TearDown() override {
    delete script;
    Renderer::Instance().device = nullptr;
    ScriptTest::TearDown();
  }
  void Run(const std::string& code) { ASSERT_EQ(RunText(*script, code.c_str()), 1) << code; }
  double Number(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  bool Bool(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const bool value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
  }
  bool IsNil(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const bool value = lua_isnil(state, -1) != 0;
    lua_pop(state, 1);
    return value;
  }

  platform::RecordingDevice device;
  ScriptObject* script = nullptr;
};

}  // namespace

TEST_F(EngineLibraryTest, CameraSettersAndGettersAndApply) {
  Run(R"(
    c = Camera.Create()
    Camera.SetAspect(c, 1.5)
    aspect = Camera.GetAspect(c)
    Camera.SetFovY(c, 90)
    fov = Camera.GetFovY(c)
    Camera.SetRoll(c, 30)
    roll = Camera.GetRoll(c)
    Camera.SetPosition(c, 1, 2, 3)
    x, y, z = Camera.GetPosition(c)
    Camera.SetClip(c, 0.5, 80)
    near, far = Camera.GetClip(c)
    Camera.Apply(c)
  )");
  EXPECT_FLOAT_EQ(Number("aspect"), 1.5);
  EXPECT_NEAR(Number("fov"), 90, 1e-3);
  EXPECT_NEAR(Number("roll"), 30, 1e-3);
  EXPECT_FLOAT_EQ(Number("y"), 2);
  EXPECT_FLOAT_EQ(Number("near"), 0.5);
  EXPECT_FLOAT_EQ(Number("far"), 80);
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  EXPECT_EQ(params.matrixDirty & kDirtyAllMatrices, kDirtyAllMatrices);
  EXPECT_FLOAT_EQ(params.world.m[3][0], 0);
  // The projection was rebuilt from the new lens: m11 = cot(45 degrees) = 1.
  EXPECT_NEAR(params.projection.m[1][1], 1.0f, 1e-4f);
  EXPECT_NEAR(params.projection.m[0][0], 1.0f / 1.5f, 1e-4f);
  Run("Camera.Release(c)");
}

TEST_F(EngineLibraryTest, LightsAndTheRenderersColours) {
  Run(R"(
    m = Light.Create()
    l = Light.Add(m)
    Light.SetType(l, 7)
    t = Light.GetType(l)
    Light.SetDiffuse(l, 0.5, 0.25, 1, 2)
    r, g, b, i = Light.GetDiffuse(l)
    Light.SetAttenuationRange(l, 3, 9, true)
    a1, a2 = Light.GetAttenuationRange(l)
    Light.SetHemiSphereUpperColor(0.1, 0.2, 0.3, 1)
    Light.SetRimColorParam(0.25, 0.75)
  )");
  EXPECT_EQ(Number("t"), 0);
  EXPECT_FLOAT_EQ(Number("g"), 0.25);
  EXPECT_FLOAT_EQ(Number("i"), 2);
  EXPECT_FLOAT_EQ(Number("a2"), 9);
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  EXPECT_FLOAT_EQ(params.ambientColor[0].z, 0.3f);
  EXPECT_FLOAT_EQ(params.rimEnd, 0.75f);
  Run("Light.Remove(m, l); Light.Release(m)");
}

TEST_F(EngineLibraryTest, AnObjectOfAnotherKindOrAReleasedOneReadsAsMissing) {
  Run(R"(
    m = Light.Create()
    c = Camera.Create()
    Camera.SetAspect(m, 2)
    wrong = Camera.GetAspect(m)
    Light.SetType(c, 2)
    Camera.Release(c)
    released = Camera.GetAspect(c)
    Camera.Release(c)
    Light.Release(m)
    gone = Light.Add(m)
  )");
  EXPECT_EQ(Number("wrong"), 0);
  EXPECT_EQ(Number("released"), 0);
  EXPECT_TRUE(IsNil("gone"));
}

TEST_F(EngineLibraryTest, TexturesMotionsMaterialsAndFiles) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::DdsSpec dds;
  datagen::EmbWriter pack;
  pack.Add("Glow", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  pack.Add("Ring", datagen::WriteFlatDds(dds, 0xFF808080u));
  ASSERT_TRUE(tree.Write("Game\\fx.emb", pack.Build()));
  datagen::MotionFileSpec motion;
  motion.skeleton.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()}};
  datagen::AnimationSpec idle;
  idle.name = "Idle";
  idle.frameCount = 30;
  idle.tracks = {datagen::LinearTrack(0, 0, 0, {{0, 0.0f}, {29, 1.0f}})};
  datagen::AnimationSpec wave = idle;
  wave.name = "Wave";
  wave.frameCount = 12;
  motion.animations = {idle, wave};
  ASSERT_TRUE(tree.Write("Game\\pose.ema", datagen::WriteEma(motion)));
  AddBuiltinVertexShaders(VertexShaderTable::Instance());
  AddBuiltinPixelShaders(PixelShaderTable::Instance());
  ShaderLibrary::Instance().AddBuiltinPrograms();
  ASSERT_TRUE(tree.Write("Game\\skin.emm", datagen::WriteEmm({{"Skin", "White", {}}})));

  Run(R"(
    t = Texture.Create("Game\\fx.emb", 0)
    ring = Texture.GetTextureIndex(t, "RING")
    none = Texture.GetTextureIndex(t, "Star")
    Texture.Release(t)
    m = Motion.Create("Game\\pose.ema")
    ids = Motion.GetIdCount(m)
    Motion.SetId(m, "Wave")
    frames = Motion.GetFrameCount(m)
    Motion.SetFrame(m, 3)
    Motion.Update(m)
    Motion.Release(m)
    missing = Motion.Create("Game\\nothing.ema")
    mat = Material.Create("Game\\skin.emm")
    Material.Release(mat)
    f = File.Load("Game\\fx.emb")
    data, size = File.GetBuffer(f)
    entry, entrySize = File.GetBindBuffer(f, "glow")
    complete = File.IsComplete(f)
    File.Unload(f)
    nofile = File.Load("Game\\nothing.bin")
  )");
  EXPECT_EQ(Number("ring"), 1);
  EXPECT_EQ(Number("none"), -1);
  EXPECT_EQ(Number("ids"), 2);
  EXPECT_EQ(Number("frames"), 12);
  EXPECT_FALSE(IsNil("mat"));
  EXPECT_GT(Number("size"), 0);
  EXPECT_EQ(Number("entrySize"), static_cast<double>(datagen::WriteFlatDds(dds, 0).size()));
  EXPECT_TRUE(Bool("complete"));
  EXPECT_TRUE(IsNil("nofile"));
  ShaderLibrary::Instance().Clear();
  VertexShaderTable::Instance().Clear();
  PixelShaderTable::Instance().Clear();
}

TEST_F(EngineLibraryTest, PostEffectSettersFillTheParameterBlockAndPadsReadTheInput) {
  PostEffectRenderer::Instance().ResetParameters();
  Run(R"(
    PostEffect.SetEdgeType(5)
    PostEffect.SetColorG(0.2, 0.7, 0.3)
    PostEffect.SetGlareCommon(3, 1.5, 0.5)
    PostEffect.SetRadialBlurEnable(1)
    held = Pad.GetDirect()
    pressed = Pad.GetPress(1, 0)
  )");
  const PostEffectParams& p = PostEffectRenderer::Instance().params;
  EXPECT_EQ(p.edgeType, 5);
  EXPECT_FLOAT_EQ(p.filterHigh[1], 0.7f);
  EXPECT_FLOAT_EQ(p.filterOutLow[1], 0.3f);
  EXPECT_FLOAT_EQ(p.glareStep, 1.5f);
  EXPECT_EQ(p.radialBlur, 1);
  EXPECT_FALSE(Bool("held"));
  EXPECT_FALSE(Bool("pressed"));
  PostEffectRenderer::Instance().ResetParameters();
}
