/*
 * Tests the 2D drawing helpers against a recording device fixture. Each test draws through the
 * helpers, reads the recorded commands as text from Recorded(), and decodes the vertices of the
 * last user-memory draw with LastQuad. The fixture registers the built-in shaders, programs and
 * vertex declarations in their shared tables and sets a 1280×720 screen, so the expected
 * projections and image scales follow from that size. Its destructor empties the tables again.
 * Shader and Declaration turn table entries into the handle numbers the recorded text prints.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/render/DeviceFixture.h"
#include "graphics/shader/BuiltinShaderPairs.h"
#include "graphics/shader/BuiltinShaders.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/shader/ShaderLibrary.h"
#include "graphics/shader/ShaderTable.h"
#include "graphics/resource/Texture.h"
#include "graphics/shader/VertexDeclarationTable.h"

using testing::ElementsAre;
using testing::StartsWith;

namespace {

class Draw2DTest : public DeviceTest {
 protected:
  Draw2DTest() {
    AddBuiltinVertexShaders(VertexShaderTable::Instance());
    AddBuiltinPixelShaders(PixelShaderTable::Instance());
    ShaderLibrary::Instance().AddBuiltinPrograms();
    VertexDeclarationTable::Instance().CreateBuiltin();
    core.shaderParams.SetScreenSize(1280, 720);
    // This drops the commands the setup recorded, so each test's first Recorded() holds only its
    // own.
    Recorded();
  }
  ~Draw2DTest() override {
    // The tables are singletons; emptying them keeps one test's entries out of the next test.
    VertexDeclarationTable::Instance().Clear();
    ShaderLibrary::Instance().Clear();
    VertexShaderTable::Instance().Clear();
    PixelShaderTable::Instance().Clear();
  }

  // The vertices of the last fan drawn from user memory since `from`, as floats.
  std::vector<float> LastQuad(const uint32_t* from, uint32_t* stride) {
    std::vector<float> floats;
    // This walks every command since `from`, stepping by the length DecodeCommand reports. Each
    // user-memory draw overwrites the result, so the last one wins, and with no draw the vector
    // stays empty.
    for (const uint32_t* c = from; c < List().Cursor();) {
      uint32_t length = 1;
      DecodeCommand(c, &length);
      if (CommandOp(c[0]) == kOpDrawPrimitiveUP) {
        *stride = c[2];
        const auto* data = static_cast<const float*>(OperandData(c, c[3]));
        // Four vertices of c[2] bytes each, read as 4-byte floats, give 4 × stride / 4 floats. For
        // example, stride 20 gives 20 floats, five per vertex.
        floats.assign(data, data + 4 * c[2] / 4);
      }
      c += length;
    }
    return floats;
  }
  std::string Shader(const char* program, bool vertex) {
    // Returns the handle number of the named program's vertex or pixel shader, as the recorded
    // text prints it.
    const ShaderProgram* p = ShaderLibrary::Instance().At(ShaderLibrary::Instance().FindProgram(program));
    return std::to_string(vertex ? p->vertexShader->shader : p->pixelShader->shader);
  }
  std::string Declaration(int32_t index) {
    return std::to_string(VertexDeclarationTable::Instance().At(index)->declaration);
  }
};

uint32_t Bits(float value) {
  uint32_t bits;
  // Copying the bits lets slots that hold packed 32-bit words be compared exactly rather than as
  // float values.
  std::memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

TEST_F(Draw2DTest, ARectRecordsProgramDeclarationProjectionAndAFanOfFourVertices) {
  const uint32_t* from = List().Cursor();
  Draw2DRect(core, Rect2D{0, 0, 10, 10});
  // In the projection, c0 scales x by 2/1280 = 0.0015625 and shifts by -1, and c1 scales y by
  // -2/720 ≈ -0.00277778 and shifts by +1. This maps pixel (0,0) to (-1,1) and (1280,720) to
  // (1,-1). prims=2 is the two triangles of a four-vertex fan, and stride 16 is x, y, z and a
  // colour word.
  EXPECT_THAT(Recorded(),
              ElementsAre("VS b2=0", "VShader " + Shader("VertexColor", true),
                          "PShader " + Shader("VertexColor", false), "Decl " + Declaration(1),
                          "VS c0=(0.0015625,0,0,-1) c1=(0,-0.00277778,0,1) c2=(0,0,1,0) c3=(0,0,0,1)",
                          "DrawUP 6 prims=2 stride=16"));
  uint32_t stride = 0;
  const std::vector<float> quad = LastQuad(from, &stride);
  ASSERT_EQ(quad.size(), 16u);
  // The corners come in fan order: top-left, top-right, bottom-right, bottom-left.
  const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad[i * 4 + 0], corners[i][0]);
    EXPECT_EQ(quad[i * 4 + 1], corners[i][1]);
    EXPECT_EQ(quad[i * 4 + 2], 0.0f);
    // The fourth slot of each vertex is a colour word, so it is checked by its bits.
    EXPECT_EQ(Bits(quad[i * 4 + 3]), 0x80000000u);
  }
}

TEST_F(Draw2DTest, TexturedAndColourTexturedQuadsCarryTheirCornersInFanOrder) {
  const uint32_t* from = List().Cursor();
  Draw2DTexturedRect(core, Rect2D{1, 2, 3, 4}, TexRect2D{0.25f, 0.5f, 0.75f, 1.0f});
  EXPECT_THAT(Recorded(), ElementsAre("VS b2=0", "VShader " + Shader("Sampler0", true),
                                      "PShader " + Shader("Sampler0", false),
                                      "Decl " + Declaration(2), StartsWith("VS c0="),
                                      "DrawUP 6 prims=2 stride=20"));
  uint32_t stride = 0;
  // At stride 20 each vertex holds x, y, z, u and v. The corners of both rectangles come in the
  // same fan order.
  EXPECT_EQ(LastQuad(from, &stride),
            (std::vector<float>{1, 2, 0, 0.25f, 0.5f, 3, 2, 0, 0.75f, 0.5f, 3, 4, 0, 0.75f, 1,
                                1, 4, 0, 0.25f, 1}));

  from = List().Cursor();
  const CornerColors colors{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  Draw2DColorTexturedRect(core, Rect2D{0, 0, 8, 8}, TexRect2D{0, 0, 1, 1}, colors);
  EXPECT_THAT(Recorded(), ElementsAre("VS b2=0", "VShader " + Shader("DecalColor", true),
                                      "PShader " + Shader("DecalColor", false),
                                      "Decl " + Declaration(4), StartsWith("VS c0="),
                                      "DrawUP 6 prims=2 stride=24"));
  // At stride 24 each vertex holds x, y, z, colour, u and v, so vertex i's colour sits at 6i+3.
  // quad[12] is therefore the third corner's x, and quad[21..23] are the fourth corner's colour, u
  // and v.
  const std::vector<float> quad = LastQuad(from, &stride);
  ASSERT_EQ(quad.size(), 24u);
  EXPECT_EQ(Bits(quad[3]), 0xFF000001u);
  EXPECT_EQ(Bits(quad[9]), 0xFF000002u);
  EXPECT_EQ(quad[12], 8.0f);  // bottom-right x
  EXPECT_EQ(Bits(quad[21]), 0xFF000004u);
  EXPECT_EQ(quad[22], 0.0f);  // bottom-left u
  EXPECT_EQ(quad[23], 1.0f);
}

TEST_F(Draw2DTest, EmittersBindNothingAndFullScreenFollowsTheScreenSize) {
  core.shaderParams.SetScreenSize(640, 480);
  const uint32_t* from = List().Cursor();
  EmitFullScreenTexturedQuad(core, TexRect2D{0, 0, 1, 1});
  // Emitters record only the draw; no program or declaration is bound.
  EXPECT_THAT(Recorded(), ElementsAre("DrawUP 6 prims=2 stride=20"));
  uint32_t stride = 0;
  const std::vector<float> quad = LastQuad(from, &stride);
  // Floats 10 and 11, at five per vertex, are the third vertex, the bottom-right corner. They sit
  // at the 640×480 screen size set above.
  EXPECT_EQ(quad[10], 640.0f);
  EXPECT_EQ(quad[11], 480.0f);
  Bind2DVertexDeclaration(kVertex2DColorTextured, core);
  Bind2DVertexDeclaration(kVertex2DPosition, core);
  // Index 7 records nothing, so only declarations 4 and 0 reach the record.
  Bind2DVertexDeclaration(7, core);
  EXPECT_THAT(Recorded(), ElementsAre("Decl " + Declaration(4), "Decl " + Declaration(0)));

  RenderCommandWriter& writer = Writer();
  RenderCommandList* list = writer.list;
  // With no list, Emit2DColorQuad has to record nothing. The list is put back before Recorded() so
  // the fixture can read it again.
  writer.list = nullptr;  // no list: nothing is recorded
  Emit2DColorQuad(core, Rect2D{0, 0, 1, 1}, CornerColors{});
  writer.list = list;
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Draw2DTest, ScreenLayoutsSwitchTheProjectionAndRestoreOnce) {
  ScreenSize saved{7, 7};
  // Layout 2 and a null core are both refused before anything changes: `saved` keeps its 7 and
  // nothing is recorded.
  EXPECT_FALSE(SetScreenLayout(2, &saved, &core));
  EXPECT_FALSE(SetScreenLayout(0, &saved, nullptr));
  EXPECT_EQ(saved.width, 7u);
  EXPECT_TRUE(Recorded().empty());

  // The standard layout is 640×480, so the projection becomes 2/640 = 0.003125 and -2/480 ≈
  // -0.00416667. `saved` keeps the 1280 it replaced.
  ASSERT_TRUE(SetScreenLayout(kScreenLayoutStandard, &saved, &core));
  EXPECT_EQ(core.shaderParams.screenWidth, 640u);
  EXPECT_EQ(core.shaderParams.screenHeight, 480u);
  EXPECT_EQ(saved.width, 1280u);
  EXPECT_THAT(Recorded(), ElementsAre(StartsWith("VS c0=(0.003125,0,0,-1) c1=(0,-0.00416667")));
  RestoreScreenLayout(&saved, core);
  EXPECT_EQ(core.shaderParams.screenWidth, 1280u);
  EXPECT_THAT(Recorded(), ElementsAre(StartsWith("VS c0=(0.0015625,")));
  RestoreScreenLayout(&saved, core);  // nothing saved any more
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(core.shaderParams.screenWidth, 1280u);
}

TEST_F(Draw2DTest, ScreenImagesScaleFromTheirLayout) {
  struct Case {
    int32_t layout;
    float x, y;
    uint32_t flags;
    Rect2D expected;
  };
  // On the 1280×720 screen, the standard layout scales x by 1280/640 = 2 and y by 720/480 = 1.5. A
  // 100×50 image therefore becomes 200×75 by default, 200×100 by width alone, 150×75 by height
  // alone and 100×50 unscaled. The wide layout scales by 1, so an image centred at (640,360) spans
  // 590 to 690 and 335 to 385. The fractional position (0.5, 0.25) centres it at 640, 180.
  const Case cases[] = {
      {kScreenLayoutStandard, 0, 0, 0, {0, 0, 200, 75}},
      {kScreenLayoutStandard, 0, 0, kImageScaleByWidth, {0, 0, 200, 100}},
      {kScreenLayoutStandard, 0, 0, kImageScaleByHeight, {0, 0, 150, 75}},
      {kScreenLayoutStandard, 0, 0, kImageUnscaled | kImageScaleByWidth, {0, 0, 100, 50}},
      {kScreenLayoutWide, 640, 360, kImageCentred, {590, 335, 690, 385}},
      {kScreenLayoutWide, 0.5f, 0.25f, kImageFractionalPosition | kImageCentred,
       {590, 155, 690, 205}},
  };
  Texture image;
  image.storedWidth = 100;
  image.storedHeight = 50;
  for (const Case& c : cases) {
    const uint32_t* from = List().Cursor();
    DrawScreenImage(&image, c.layout, core, c.x, c.y, c.flags);
    uint32_t stride = 0;
    const std::vector<float> quad = LastQuad(from, &stride);
    ASSERT_EQ(quad.size(), 20u) << c.flags;
    EXPECT_FLOAT_EQ(quad[0], c.expected.left) << c.flags;
    EXPECT_FLOAT_EQ(quad[1], c.expected.top) << c.flags;
    // Floats 10 and 11 are the third vertex, the bottom-right corner.
    EXPECT_FLOAT_EQ(quad[10], c.expected.right) << c.flags;
    EXPECT_FLOAT_EQ(quad[11], c.expected.bottom) << c.flags;
  }
  // This discards the draws above, so the check sees only the two calls below. The unknown layout
  // and the null image both draw nothing.
  Recorded();
  DrawScreenImage(&image, 2, core, 0, 0, 0);
  DrawScreenImage(nullptr, 0, core, 0, 0, 0);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(Draw2DTest, BuiltinPairsCompileAndSelectIntoAWriter) {
  CompileBuiltinShaders(&device);
  for (int32_t pair = 0; pair < kBuiltinPairCount; ++pair) {
    const BuiltinPairObjects objects = BuiltinPair(pair);
    EXPECT_NE(objects.vertexShader, 0u) << pair;
    EXPECT_NE(objects.pixelShader, 0u) << pair;
    EXPECT_NE(objects.declaration, 0u) << pair;
  }
  EXPECT_EQ(device.Resource(BuiltinPair(3).declaration)->elements[2].offset, 16);
  SelectBuiltinShader(2, Writer());
  SelectBuiltinShader(4, Writer());
  const BuiltinPairObjects two = BuiltinPair(2);
  // Only pair 2's declaration, vertex shader and pixel shader are recorded, in that order.
  EXPECT_THAT(Recorded(), ElementsAre("Decl " + std::to_string(two.declaration),
                                      "VShader " + std::to_string(two.vertexShader),
                                      "PShader " + std::to_string(two.pixelShader)));
  // A pair whose shader the device refuses stays without it.
  ReleaseBuiltinShaders(&device);
  // The device's next pixel shader creation fails, so pair 0 stays without a pixel shader while
  // pair 1 still gets its own.
  device.createPixelShaderResults.Push(platform::kD3dFail);
  CompileBuiltinShaders(&device);
  EXPECT_EQ(BuiltinPair(0).pixelShader, 0u);
  EXPECT_NE(BuiltinPair(1).pixelShader, 0u);
  ReleaseBuiltinShaders(&device);
  // Releasing sets the handles back to 0.
  EXPECT_EQ(BuiltinPair(1).pixelShader, 0u);

  SetBuiltinScreenSize(0, 0);
  // A zero size gives 2 and -2, the values a size of 1 would give.
  EXPECT_EQ(BuiltinScreenProjection()[0], 2.0f);
  EXPECT_EQ(BuiltinScreenProjection()[5], -2.0f);
  SetBuiltinScreenSize(640, 480);
  // Element 0 is the x scale, 2/640. Element 7 is the +1 y offset, the last entry of the second
  // row, as in c1.
  EXPECT_EQ(BuiltinScreenProjection()[0], 2.0f / 640);
  EXPECT_EQ(BuiltinScreenProjection()[7], 1.0f);
}

// A restore brings back both the saved width and the saved height, and only when both were saved.
TEST_F(Draw2DTest, ScreenLayoutRestoreBringsBackWidthAndHeight) {
  core.shaderParams.SetScreenSize(1000, 600);
  Recorded();
  ScreenSize saved;
  // The wide layout saves both the 1000 and the 600 it replaces.
  ASSERT_TRUE(SetScreenLayout(kScreenLayoutWide, &saved, &core));
  EXPECT_EQ(saved.width, 1000u);
  EXPECT_EQ(saved.height, 600u);
  Recorded();
  RestoreScreenLayout(&saved, core);
  EXPECT_EQ(core.shaderParams.screenWidth, 1000u);
  EXPECT_EQ(core.shaderParams.screenHeight, 600u);
  // 2 / 1000 and -2 / 600.
  EXPECT_THAT(Recorded(), ElementsAre(StartsWith("VS c0=(0.002,0,0,-1) c1=(0,-0.00333333,0,1)")));
  // A restore clears `saved`, so a second restore finds nothing to bring back.
  EXPECT_EQ(saved.width, 0u);
  EXPECT_EQ(saved.height, 0u);

  // With only one of width and height saved, a restore changes nothing and records nothing, yet
  // still clears both.
  for (const ScreenSize half : {ScreenSize{640, 0}, ScreenSize{0, 480}}) {
    ScreenSize partial = half;
    RestoreScreenLayout(&partial, core);
    EXPECT_EQ(core.shaderParams.screenWidth, 1000u);
    EXPECT_EQ(core.shaderParams.screenHeight, 600u);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(partial.width, 0u);
    EXPECT_EQ(partial.height, 0u);
  }
}
