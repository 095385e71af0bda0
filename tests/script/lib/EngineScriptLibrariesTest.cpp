// Lua chunks calling the engine script libraries and the effect they have on the engine.
#include <gtest/gtest.h>

#include <string>

#include "graphics/2d/SpriteManager.h"
#include "graphics/material/MaterialLibrary.h"
#include "graphics/model/ModelDataCache.h"
#include "graphics/post/PostEffectRenderer.h"
#include "graphics/render/CommandDecoder.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "graphics/render/Renderer.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/view/LightSource.h"
#include "platform/video/RecordingDevice.h"
#include "script/ScriptObject.h"
#include "script/lib/ScriptLibSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/DdsWriter.h"
#include "tools/datagen/EmaWriter.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/EmmWriter.h"
#include "tools/datagen/EmoWriter.h"
#include "tools/datagen/EmsWriter.h"
#include "tools/datagen/SampleScene.h"

namespace {

class EngineLibraryTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    device.logCalls = false;
    // The renderer singleton holds the fixture's own device for the life of one test. TearDown
    // clears the pointer again so the singleton never keeps the address of a member that dies with
    // the fixture.
    Renderer::Instance().device = &device;
    script = new ScriptObject;
    // Each setup step is asserted: OpenLibraries must report 1, and RegisterEngineScriptLibraries
    // must return exactly 10. Registering one library more or one fewer therefore stops every test
    // in this fixture before its chunk runs.
    ASSERT_EQ(script->OpenLibraries(0xFF), 1);
    ASSERT_EQ(RegisterEngineScriptLibraries(*script), 10);
  }
  void TearDown() override {
    // The script is deleted while the renderer still points at the device. Only after that is the
    // pointer cleared, and then the base fixture is torn down, the reverse of SetUp.
    delete script;
    Renderer::Instance().device = nullptr;
    ScriptTest::TearDown();
  }
  // RunText returns 1 on success, and a failure prints the chunk that failed. The ASSERT returns
  // only from this helper, so the test goes on to its checks after a failed chunk.
  void Run(const std::string& code) { ASSERT_EQ(RunText(*script, code.c_str()), 1) << code; }
  // lua_tonumber gives 0 for nil, a boolean, a table or a light userdata. So a getter that
  // returned nothing, or a null handle such as Model.Create's on a missing file, reads as 0 here.
  // The pop leaves the Lua stack as it was.
  double Number(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
  }
  // Uses Lua truthiness: only nil and false read as false, so a global holding the number 0 reads
  // as true.
  bool Bool(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const bool value = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
  }
  // The address a light userdata holds (null for anything else).
  void* Pointer(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    void* value = lua_islightuserdata(state, -1) ? lua_touserdata(state, -1) : nullptr;
    lua_pop(state, 1);
    return value;
  }
  // Tells a nil global from a null light userdata, which Pointer reads alike as null.
  bool IsNil(const char* name) {
    lua_State* state = ThreadOf(*script);
    lua_getglobal(state, name);
    const bool value = lua_isnil(state, -1) != 0;
    lua_pop(state, 1);
    return value;
  }

  // Takes every device call the renderer makes while the test runs.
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
  // Apply marks every matrix dirty so the renderer rebuilds them, and it leaves the world
  // translation at the origin.
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  EXPECT_EQ(params.matrixDirty & kDirtyAllMatrices, kDirtyAllMatrices);
  EXPECT_FLOAT_EQ(params.world.m[3][0], 0);
  // The projection was rebuilt from the new lens: m11 = cot(45 degrees) = 1.
  EXPECT_NEAR(params.projection.m[1][1], 1.0f, 1e-4f);
  // m00 is m11 divided by the aspect: cot(45°) / 1.5 = 0.6667.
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
  // Setting type 7 reads back 0, so the setter does not store that value as given.
  EXPECT_EQ(Number("t"), 0);
  EXPECT_FLOAT_EQ(Number("g"), 0.25);
  EXPECT_FLOAT_EQ(Number("i"), 2);
  EXPECT_FLOAT_EQ(Number("a2"), 9);
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  // The upper hemisphere colour lands in ambientColor[0]; its third argument, 0.3, is z.
  EXPECT_FLOAT_EQ(params.ambientColor[0].z, 0.3f);
  // The second rim argument, 0.75, is the rim end.
  EXPECT_FLOAT_EQ(params.rimEnd, 0.75f);
  Run("Light.Remove(m, l); Light.Release(m)");
}

// The three attenuation-mode bits: a range sets 1, or 2 with its flag; the three constants set
// 4; SetConstant clears the three. The primary flag beside them is never touched.
TEST_F(EngineLibraryTest, AttenuationSettersSetTheirModeBits) {
  Run("m = Light.Create(); l = Light.Add(m)");
  lua_State* state = ThreadOf(*script);
  lua_getglobal(state, "l");
  // Fetches the LightSource behind the handle, checked against the light kind, so the test can
  // read its mode bits directly.
  auto* light = static_cast<LightSource*>(ScriptObjectArg(state, -1, ScriptKind::kLight));
  lua_pop(state, 1);
  ASSERT_NE(light, nullptr);
  // 0x10 is set before the first step, so every expected mode below carries it alongside the
  // attenuation bits.
  light->attenuationMode = 0x10;
  // Each SetConstant between setters brings the mode back to bare 0x10. Every setter therefore
  // starts from cleared attenuation bits, and its expected value shows only its own bit.
  const struct {
    const char* code;
    uint32_t mode;
  } steps[] = {
      {"Light.SetAttenuationRange(l, 1, 10)", 0x11},
      {"Light.SetConstant(l)", 0x10},
      {"Light.SetAttenuationRange(l, 1, 10, 1)", 0x12},
      {"Light.SetConstant(l)", 0x10},
      {"Light.SetAttenuationCLQ(l, 1, 0.5, 0.25)", 0x14},
      {"Light.SetConstant(l)", 0x10},
  };
  for (const auto& step : steps) {
    Run(step.code);
    EXPECT_EQ(light->attenuationMode, step.mode) << step.code;
  }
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
  // Handing a light to a camera getter is treated as a missing camera. The chunk still runs to its
  // end, so the mismatched setters and the second release of c raise no Lua error.
  EXPECT_EQ(Number("wrong"), 0);
  EXPECT_EQ(Number("released"), 0);
  // Adding to a released manager gives nil, not a null light userdata.
  EXPECT_TRUE(IsNil("gone"));
}

TEST_F(EngineLibraryTest, TexturesMotionsMaterialsAndFiles) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::DdsSpec dds;
  datagen::EmbWriter pack;
  // Entries keep their order: Glow is index 0 and Ring is index 1. The script's lookup of "RING"
  // then shows that names match without regard to case.
  pack.Add("Glow", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  pack.Add("Ring", datagen::WriteFlatDds(dds, 0xFF808080u));
  ASSERT_TRUE(tree.Write("Game\\fx.emb", pack.Build()));
  datagen::MotionFileSpec motion;
  motion.skeleton.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()}};
  datagen::AnimationSpec idle;
  idle.name = "Idle";
  idle.frameCount = 30;
  // Keys at frames 0 and 29 span the 30 frames of Idle.
  idle.tracks = {datagen::LinearTrack(0, 0, 0, {{0, 0.0f}, {29, 1.0f}})};
  // Wave copies Idle but has 12 frames, so switching to it with SetId is visible in GetFrameCount.
  datagen::AnimationSpec wave = idle;
  wave.name = "Wave";
  wave.frameCount = 12;
  motion.animations = {idle, wave};
  ASSERT_TRUE(tree.Write("Game\\pose.ema", datagen::WriteEma(motion)));
  // The material creator needs the built-in shaders and programs. The test clears all three tables
  // at its end so later tests start empty.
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
  // Both entries are flat DDS images of the same spec, so any colour gives the same size. The
  // script looked up "glow" in lower case and still found the entry.
  EXPECT_EQ(Number("entrySize"), static_cast<double>(datagen::WriteFlatDds(dds, 0).size()));
  EXPECT_TRUE(Bool("complete"));
  EXPECT_TRUE(IsNil("nofile"));
  ShaderLibrary::Instance().Clear();
  VertexShaderTable::Instance().Clear();
  PixelShaderTable::Instance().Clear();
}

TEST_F(EngineLibraryTest, PostEffectSettersFillTheParameterBlockAndPadsReadTheInput) {
  // The post-effect parameters live in a singleton. They are reset before and after the test so no
  // other test sees these values.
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
  // SetColorG fills index 1 (green) of its filters: the first argument, 0.2, goes to the low end,
  // 0.7 to filterHigh and 0.3 to filterOutLow.
  EXPECT_FLOAT_EQ(p.filterHigh[1], 0.7f);
  EXPECT_FLOAT_EQ(p.filterOutLow[1], 0.3f);
  EXPECT_FLOAT_EQ(p.glareStep, 1.5f);
  EXPECT_EQ(p.radialBlur, 1);
  // With no pad input fed in, both the held and pressed reads come back false.
  EXPECT_FALSE(Bool("held"));
  EXPECT_FALSE(Bool("pressed"));
  PostEffectRenderer::Instance().ResetParameters();
}

// Flags that the libraries take as 0 or 1 read 0 as off, as the scripts pass them.
TEST_F(EngineLibraryTest, FlagsGivenAsZeroAreOff) {
  PostEffectRenderer::Instance().ResetParameters();
  const PostEffectParams& p = PostEffectRenderer::Instance().params;
  const struct {
    const char* argument;
    int32_t radialBlur;
  } cases[] = {{"1", 1}, {"0", 0}, {"true", 1}, {"false", 0}, {"", 0}, {"2", 1}};
  for (const auto& c : cases) {
    Run(std::string("PostEffect.SetRadialBlurEnable(") + c.argument + ")");
    EXPECT_EQ(p.radialBlur, c.radialBlur) << c.argument;
  }
  // The range's optional flag picks one of two attenuation bits: 0 picks the same as none.
  uint32_t modes[4] = {};
  const char* flags[4] = {"", ", 0", ", 1", ", true"};
  for (int i = 0; i < 4; ++i) {
    // Each round builds a fresh manager and light, so every mode starts from the same state.
    Run(std::string("m = Light.Create() l = Light.Add(m) Light.SetAttenuationRange(l, 3, 9") + flags[i] + ")");
    modes[i] = static_cast<LightSource*>(Pointer("l"))->attenuationMode;
    Run("Light.Release(m)");
  }
  // Passing 0 as the flag equals passing none, and true equals 1. Passing 1 differs from passing
  // none, so the flag does pick the other bit.
  EXPECT_EQ(modes[1], modes[0]);
  EXPECT_EQ(modes[3], modes[2]);
  EXPECT_NE(modes[2], modes[0]);
  PostEffectRenderer::Instance().ResetParameters();
}

TEST_F(EngineLibraryTest, RemovingALightOfAnotherManagerChangesNothing) {
  Run(R"(
    m1 = Light.Create()
    m2 = Light.Create()
    l1 = Light.Add(m1)
    Light.Remove(m2, l1)
    Light.SetType(l1, 2)
    kept = Light.GetType(l1)
    again = Light.Add(m1)
    Light.Remove(m1, l1)
    gone = Light.GetType(l1)
  )");
  // Removing l1 through m2 left it working: the type set afterwards reads back 2.
  EXPECT_EQ(Number("kept"), 2);
  EXPECT_NE(Pointer("again"), Pointer("l1"));  // l1 was still taken in its own manager
  // After its own manager removes l1, the light reads as missing, and its type reads 0.
  EXPECT_EQ(Number("gone"), 0);
  Run("Light.Release(m1) Light.Release(m2)");
}

// A creator copies at most the bytes its buffer holds, whatever size the script gives; data
// whose size is not known gives nothing to load.
TEST_F(EngineLibraryTest, CreatorsFromBuffersCopyNoMoreThanTheBufferHolds) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::MotionFileSpec motion;
  motion.skeleton.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()}};
  datagen::AnimationSpec idle;
  idle.name = "Idle";
  idle.frameCount = 30;
  idle.tracks = {datagen::LinearTrack(0, 0, 0, {{0, 0.0f}, {29, 1.0f}})};
  motion.animations = {idle, idle};
  motion.animations[1].name = "Wave";
  ASSERT_TRUE(tree.Write("Game\\pose.ema", datagen::WriteEma(motion)));
  datagen::DdsSpec dds;
  datagen::EmbWriter pack;
  pack.Add("Glow", datagen::WriteFlatDds(dds, 0xFFFFFFFFu));
  pack.Add("Ring", datagen::WriteFlatDds(dds, 0xFF808080u));
  ASSERT_TRUE(tree.Write("Game\\fx.emb", pack.Build()));
  ASSERT_TRUE(tree.Write("Game\\floor.emo", datagen::WriteEmo(datagen::SampleFloor())));
  Run(R"(
    f = File.Load("Game\\pose.ema", 0)
    data, size = File.GetBuffer(f)
    m = Motion.CreateFromBuffer(data, 2e9)
    ids = Motion.GetIdCount(m)
    Motion.Release(m)
    t = File.Load("Game\\fx.emb")
    pixels = File.GetBuffer(t)
    tex = Texture.CreateFromBuffer(pixels, 1e9, 0)
    ring = Texture.GetTextureIndex(tex, "Ring")
    Texture.Release(tex)
    entry = File.GetBindBuffer(t, "Ring")
    piece = Motion.CreateFromBuffer(entry, 1e9)
    o = File.Load("Game\\floor.emo")
    d = File.GetBuffer(o)
    model = Model.CreateFromBuffer(d, 1e9)
    Model.Release(model)
    cam = Camera.Create()
    foreign = Motion.CreateFromBuffer(cam, 100)
    foreignModel = Model.CreateFromBuffer(cam, 100)
    foreignMaterial = Material.CreateFromBuffer(cam, 100)
    Material.Release(foreignMaterial)
    Camera.Release(cam)
    File.Unload(f) File.Unload(t) File.Unload(o)
  )");
  EXPECT_GT(Number("size"), 0);
  EXPECT_EQ(Number("ids"), 2);
  EXPECT_EQ(Number("ring"), 1);
  EXPECT_EQ(Pointer("piece"), nullptr);  // a texture entry is no motion
  EXPECT_NE(Pointer("model"), nullptr);
  EXPECT_EQ(Pointer("foreign"), nullptr);
  EXPECT_EQ(Pointer("foreignModel"), nullptr);
  EXPECT_NE(Pointer("foreignMaterial"), nullptr);  // its holder, with nothing loaded
  // With the model released, no model data remains cached.
  EXPECT_EQ(ModelDataCache::DefaultInstance().Count(), 0);
}

// Material and texture creators return their holder also when the file does not load (motion
// and model creators return null then); without a path or data every creator returns null.
TEST_F(EngineLibraryTest, MaterialAndTextureHoldersComeBackEvenWhenNothingLoads) {
  Run(R"(
    mat = Material.Create("Game\\nothing.emm")
    tex = Texture.Create("Game\\nothing.emb", 0)
    index = Texture.GetTextureIndex(tex, "Ring")
    motion = Motion.Create("Game\\nothing.ema")
    model = Model.Create("Game\\nothing.emo")
    noPath = Material.Create()
    noTexture = Texture.Create()
    noData = Material.CreateFromBuffer(nil, 10)
    noTextureData = Texture.CreateFromBuffer(nil, 10, 0)
    Material.Release(mat)
    Texture.Release(tex)
  )");
  EXPECT_NE(Pointer("mat"), nullptr);
  EXPECT_NE(Pointer("tex"), nullptr);
  // A texture holder whose file never loaded finds no entry and reports -1.
  EXPECT_EQ(Number("index"), -1);
  EXPECT_EQ(Pointer("motion"), nullptr);
  EXPECT_EQ(Pointer("model"), nullptr);
  for (const char* name : {"noPath", "noTexture", "noData", "noTextureData"}) {
    EXPECT_FALSE(IsNil(name)) << name;  // a null light userdata, not nil
    EXPECT_EQ(Pointer(name), nullptr) << name;
  }
}

// Without a camera the position and interest getters give the eye of the view the renderer
// draws with.
TEST_F(EngineLibraryTest, CameraGettersWithoutACameraGiveTheRenderersEye) {
  Mat44& view = Renderer::Instance().Core().shaderParams.view;
  // The view matrix belongs to the renderer singleton. It is saved here and restored at the end so
  // later tests keep their own view.
  const Mat44 saved = view;
  // The eye sits at (1, 2, -5) and looks at the origin.
  Mat44LookAtLH(view, Vec4{1, 2, -5, 1}, Vec4{0, 0, 0, 1}, Vec4{0, 1, 0, 0});
  Run("x, y, z = Camera.GetPosition(nil) ix, iy, iz = Camera.GetInterest(nil)");
  EXPECT_NEAR(Number("x"), 1, 1e-4);
  EXPECT_NEAR(Number("y"), 2, 1e-4);
  EXPECT_NEAR(Number("z"), -5, 1e-4);
  // With no camera, the interest getter also returns the eye, (1, 2, -5), and not the look-at
  // point at the origin.
  EXPECT_NEAR(Number("ix"), 1, 1e-4);
  EXPECT_NEAR(Number("iy"), 2, 1e-4);
  EXPECT_NEAR(Number("iz"), -5, 1e-4);
  view = saved;
}

namespace {

// The renderer's own core records (the drawing libraries draw into it), over the built-in
// programs and vertex declarations.
class DrawingLibraryTest : public EngineLibraryTest {
 protected:
  // Vertex declarations, shaders and programs are in place before the command buffers are created.
  // Begin then opens the current context for writing, and mark is taken so Recorded sees only what
  // the test itself draws.
  void SetUp() override {
    EngineLibraryTest::SetUp();
    VertexDeclarationTable::Instance().CreateBuiltin();
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ShaderLibrary::Instance().AddBuiltinPrograms();
    RenderCore& core = Renderer::Instance().Core();
    ASSERT_EQ(core.CreateCommandBuffers(), kOk);
    ASSERT_EQ(core.GetCurrentContext().Writer().Begin(), kOk);
    mark = core.GetCurrentContext().List().Cursor();
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the command buffers go first, then the tables,
    // and last the base fixture.
    Renderer::Instance().Core().ReleaseCommandBuffers();
    ShaderLibrary::Instance().Clear();
    VertexShaderTable::Instance().Clear();
    PixelShaderTable::Instance().Clear();
    VertexDeclarationTable::Instance().Clear();
    EngineLibraryTest::TearDown();
  }
  // Decodes the words written between the mark and the cursor, then moves the mark up to the
  // cursor. Two calls in a row therefore never return the same words.
  std::vector<std::string> Recorded() {
    RenderCommandList& list = Renderer::Instance().Core().GetCurrentContext().List();
    std::vector<std::string> words = DecodeWords(mark, list.Cursor());
    mark = list.Cursor();
    return words;
  }
  // Matches the part anywhere inside a word, for example " b2=1" inside a register write.
  static bool Has(const std::vector<std::string>& words, const std::string& part) {
    for (const std::string& word : words) {
      if (word.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // rfind with a start position of 0 only matches at the front, so this counts words that begin
  // with the prefix.
  static int Count(const std::vector<std::string>& words, const std::string& prefix) {
    int n = 0;
    for (const std::string& word : words) n += word.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  const uint32_t* mark = nullptr;
};

}  // namespace

TEST_F(DrawingLibraryTest, AModelIsPlacedByItsBaseMatrixLitByItsLightsAndDrawn) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  ASSERT_TRUE(tree.Write("Game\\floor.emo", datagen::WriteEmo(datagen::SampleFloor())));
  ASSERT_TRUE(tree.Write("Game\\floor.emm", datagen::WriteEmm(datagen::SampleFloorMaterials())));
  Run(R"(
    m = Model.Create("Game\\floor.emo")
    missing = Model.Create("Game\\nothing.emo")
    mat = Material.Create("Game\\floor.emm")
    Model.AssignMaterial(m, mat)
    lights = Light.Create()
    sun = Light.Add(lights)
    Light.SetType(sun, 0)
    Light.SetDirection(sun, 0, -1, 0)
    Light.SetDiffuse(sun, 1, 0.5, 0.25, 2)
    Model.AssignLight(m, lights)
    Model.SetLightTarget(m, 0, 0, 0, 10)
    Model.InitBaseMatrix(m)
    Model.Scale(m, 2, 2, 2)
    Model.RotateY(m, 90)
    Model.Translate(m, 1, 2, 3)
    Model.Render(m)
  )");
  // Creating a model from a missing file returns a null light userdata, which Number reads as 0.
  EXPECT_EQ(Number("missing"), 0);  // a null light userdata
  const GlobalShaderParams& params = Renderer::Instance().Core().shaderParams;
  // Scale 2, then a quarter turn about Y (x goes to -z, z to x), then the move: the floor's
  // single node sits at the origin, so the world matrix is the base matrix.
  EXPECT_NEAR(params.world.m[0][0], 0, 1e-5);
  EXPECT_NEAR(params.world.m[0][2], -2, 1e-5);
  EXPECT_NEAR(params.world.m[2][0], 2, 1e-5);
  EXPECT_NEAR(params.world.m[1][1], 2, 1e-5);
  EXPECT_FLOAT_EQ(params.world.m[3][0], 1);
  EXPECT_FLOAT_EQ(params.world.m[3][1], 2);
  EXPECT_FLOAT_EQ(params.world.m[3][2], 3);
  // The directional light was chosen for the model: its colour with the intensity in w.
  EXPECT_FLOAT_EQ(params.lightColor0[0].y, 0.5f);
  EXPECT_FLOAT_EQ(params.lightColor0[0].w, 2.0f);
  EXPECT_FLOAT_EQ(params.lightDirection[0].y, -1.0f);
  const std::vector<std::string> words = Recorded();
  EXPECT_GT(Count(words, "DrawIndexed"), 0);
  // Every key pushed during the draw was popped again.
  EXPECT_EQ(Renderer::Instance().Core().GetCurrentContext().KeyStackDepth(), 0u);

  // The fixed projection is on for this draw only: switched on, then back off. The model's
  // position (1, 2, 3) lies 8 units in front of an eye at z = -5 looking along +z, so the scale
  // register holds 1/8 and the value.
  Mat44LookAtLH(Renderer::Instance().Core().shaderParams.view, Vec4{0, 0, -5, 1}, Vec4{0, 0, 0, 1},
                Vec4{0, 1, 0, 0});
  Run("Model.SetFixProjection(m, 1, 0.5); Model.Render(m)");
  const std::vector<std::string> fixed = Recorded();
  // The switch register was written twice in the same draw: on before it and off after it.
  EXPECT_TRUE(Has(fixed, " b2=1"));
  EXPECT_TRUE(Has(fixed, " c51=(0.125,0.125,0,0.5)")) << ::testing::PrintToString(fixed);
  EXPECT_TRUE(Has(fixed, " b2=0"));
  // The parameter block itself ends with the switch off.
  EXPECT_EQ(params.fixedProjectionSwitch, 0);

  // Released objects are dropped: the model draws on without them.
  Run(R"(
    Light.Release(lights)
    Material.Release(mat)
    Model.Render(m)
    Model.Release(m)
    Model.Render(m)
  )");
  EXPECT_EQ(ModelDataCache::DefaultInstance().Count(), 0);
  // Empties the material library singleton so no material outlives this test.
  MaterialLibrary::DefaultInstance().Release();
}

TEST_F(DrawingLibraryTest, AModelFollowsItsMotion) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  ASSERT_TRUE(tree.Write("Game\\figure.emo", datagen::WriteEmo(datagen::SampleFigure())));
  ASSERT_TRUE(tree.Write("Game\\idle.ema", datagen::WriteEma(datagen::SampleFigureMotion())));
  const datagen::Bytes emo = datagen::WriteEmo(datagen::SampleFigure());
  Run(R"(
    m = Model.Create("Game\\figure.emo")
    idle = Motion.Create("Game\\idle.ema")
    Model.AssignMotion(m, idle)
    Motion.SetFrame(idle, 0)
    Motion.Update(idle)
    Model.Update(m)
    Model.Render(m)
  )");
  const std::vector<std::string> first = Recorded();
  Run(R"(
    Motion.SetFrame(idle, 15)
    Motion.Update(idle)
    Model.Update(m)
    Model.Render(m)
  )");
  const std::vector<std::string> second = Recorded();
  // The skinned figure uploads its bone palette each draw; another frame of the motion gives
  // other palette values.
  EXPECT_GT(Count(first, "DrawIndexed"), 0);
  std::vector<std::string> palettes1, palettes2;
  // Keeps the words that write from register c104 onward, where the palette goes. The two draws
  // are compared on these words alone.
  for (const std::string& w : first) if (w.find(" c104=") != std::string::npos) palettes1.push_back(w);
  for (const std::string& w : second) if (w.find(" c104=") != std::string::npos) palettes2.push_back(w);
  ASSERT_FALSE(palettes1.empty());
  EXPECT_NE(palettes1, palettes2);
  // The model is updated after its motion is released, which must still run cleanly. Once the
  // model is released, no model data is left in the cache.
  Run("Motion.Release(idle); Model.Update(m); Model.Release(m)");
  EXPECT_EQ(ModelDataCache::DefaultInstance().Count(), 0);
}

TEST_F(DrawingLibraryTest, LayoutsNodesAndBatches) {
  SpriteManager::Instance().Start(nullptr);
  datagen::EmsWriter writer;
  datagen::EmsSpriteDesc quad;
  quad.name = "Quad";
  quad.length = 60;
  quad.rect = {-10, -10, 10, 10};
  const int32_t sprite = writer.AddSprite(quad);
  // Panel and Title are roots; Badge is Panel's child, since Panel's index is passed as the
  // parent.
  const int32_t panel = writer.AddElement("Panel", 0, sprite);
  writer.AddElement("Badge", 0, sprite, panel);
  writer.AddElement("Title", 0, sprite);
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  ASSERT_TRUE(tree.Write("Game\\menu.ems", writer.Build()));
  // These six bytes are too short to hold a layout.
  ASSERT_TRUE(tree.Write("Game\\broken.ems", datagen::Bytes{'#', 'E', 'M', 'S', 1, 2}));
  Run(R"(
    l = Sprite.Create("Game\\menu.ems")
    broken = Sprite.Create("Game\\broken.ems")
    nopath = Sprite.Create()
    badge = Sprite.GetNodeId(l, "Badge")
    none = Sprite.GetNodeId(l, "Nothing")
    title = Sprite.GetNode(l, "Title")
    first = Sprite.GetNode(l, 0)
    brokenNode = Sprite.GetNode(broken, 0)
    b = Sprite.CreateBatch()
    Sprite.AddNode(b, title)
    Sprite.AddNode(b, first)
    Sprite.SetFrame(title, 5)
    Sprite.SetTechnique("Anything")
    Sprite.UpdateBatch(b)
    Sprite.RenderBatch(b)
  )");
  EXPECT_FALSE(IsNil("broken"));  // the holder comes back even when its data does not load
  EXPECT_TRUE(IsNil("brokenNode"));
  EXPECT_FALSE(IsNil("nopath"));  // a null light userdata

  EXPECT_EQ(Number("badge"), 2);  // roots are numbered first: Panel 0, Title 1, Badge 2
  EXPECT_EQ(Number("none"), -1);
  // Panel with its badge and the title: three quads joined in one strip (12 vertices and two
  // pairs of joining vertices: 14 triangles).
  const std::vector<std::string> both = Recorded();
  EXPECT_EQ(Count(both, "DrawUP"), 1) << ::testing::PrintToString(both);
  EXPECT_TRUE(Has(both, "DrawUP 5 prims=14 ")) << ::testing::PrintToString(both);
  // first is node 0, the Panel, so removing it also drops its Badge and leaves only the Title. One
  // quad gives 4 vertices, or 2 triangles in a strip. In general, n quads give 4n + 2(n − 1)
  // vertices and 2 fewer triangles: n = 3 gives 16 vertices and 14 triangles.
  Run("Sprite.RemoveNode(b, first); Sprite.UpdateBatch(b); Sprite.RenderBatch(b)");
  EXPECT_TRUE(Has(Recorded(), "DrawUP 5 prims=2 "));
  // A released layout leaves the batch; its nodes read as missing afterwards.
  Run(R"(
    Sprite.Release(l)
    Sprite.RenderNode(title)
    Sprite.RenderBatch(b)
    Sprite.ReleaseBatch(b)
    Sprite.Release(broken)
  )");
  // Releasing the layout took its nodes out of the batch, so neither the single node nor the batch
  // records a draw.
  EXPECT_EQ(Count(Recorded(), "DrawUP"), 0);
  SpriteManager::Instance().Stop();
}

TEST_F(DrawingLibraryTest, TestDrawingsCutByTheAlphaTestAndDrawThroughTheirPrograms) {
  SpriteManager::Instance().Start(nullptr);
  // The drawing spans x 10, y 20, with width 100 and height 50. Its alpha test uses the reference
  // 128.
  Run("Sprite.TestStrokeAlphaTest(10, 20, 100, 50, 128)");
  const std::vector<std::string> words = Recorded();
  EXPECT_TRUE(Has(words, "RS 15=1"));   // alpha test on
  EXPECT_TRUE(Has(words, "RS 25=7"));   // passing at or above
  EXPECT_TRUE(Has(words, "RS 24=128"));
  EXPECT_TRUE(Has(words, "DrawUP 6 prims=2")) << ::testing::PrintToString(words);
  EXPECT_EQ(words.back().rfind("SS 0:", 0), 0u);  // End2D closed the drawing
  SpriteAlphaTestState state;
  SpriteManager::Instance().GetAlphaTestState(&state);
  EXPECT_EQ(state.reference, 0);  // the sprite manager's own test is back
  // The built-in library has none of the sprite programs: the shader paths draw nothing.
  Run("Sprite.TestStrokeShaderT1(0, 0, 10, 10); Sprite.TestStrokeShaderT2(0, 0, 10, 10, 0xFFFFFFFF, 1, 2, 3)");
  EXPECT_EQ(Count(Recorded(), "DrawUP"), 0);
  SpriteManager::Instance().Stop();
}
