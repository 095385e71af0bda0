// Shader constants through the command player to the GL device: float, integer and boolean
// registers of both stages reach the shaders, and a later write of a few registers reaches them
// while the others keep their values.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/render/RenderCommand.h"
#include "tests/graphics/gl/GlShaderPairFixture.h"

namespace {


// A full-screen quad; the vertex shader hands i1.y, c3.x and b2 on to the pixel shader, which
// writes red = i1.y / 255 (vertex integer), green = i2.z / 255 (pixel integer), blue = c0.x
// (pixel float) + c3.x (vertex float), alpha ignored (the back buffer has none); b2 of either
// stage off turns the pixel black.
constexpr char kVertexText[] =
    "layout(location = VX_POSITION) in vec4 inPosition;\n"
    "out vec2 vRegisters;\n"
    "flat out int vSwitch;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition.xy, 0.5, 1.0);\n"
    "  vRegisters = vec2(float(i[1].y) / 255.0, c[3].x);\n"
    "  vSwitch = b[2] ? 1 : 0;\n"
    "}\n";
constexpr char kPixelText[] =
    "in vec2 vRegisters;\n"
    "flat in int vSwitch;\n"
    "void main() {\n"
    "  vec4 colour = vec4(vRegisters.x, float(i[2].z) / 255.0, c[0].x + vRegisters.y, 1.0);\n"
    "  oC0 = (vSwitch == 1 && b[2]) ? colour : vec4(0.0, 0.0, 0.0, 1.0);\n"
    "}\n";

class GlConstantsTest : public GlShaderPairTest {
 protected:
  void SetUp() override {
    GlShaderPairTest::SetUp();
    if (HasFatalFailure()) return;
    CreatePair(kVertexText, kPixelText, platform::kDeclTypeFloat2);
  }

  // Records the shaders and a full-screen quad after whatever constants the caller recorded.
  void DrawQuad() {
    Writer().SetVertexShader(vertex_);
    Writer().SetPixelShader(pixel_);
    Writer().SetVertexDeclaration(declaration_);
    // Clockwise on the screen, as Direct3D draws by default.
    const float quad[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    void* block = Writer().AllocInlineData(16, sizeof quad);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, quad, sizeof quad);
    Writer().DrawPrimitiveUP(platform::kPrimTriangleFan, 2, 2 * sizeof(float), block);
  }

  // A copy of the registers in the list's own data, where constant commands take them from.
  const void* Inline(const void* data, uint32_t bytes) {
    void* block = Writer().AllocInlineData(16, bytes);
    EXPECT_NE(block, nullptr);
    if (block != nullptr) std::memcpy(block, data, bytes);
    return block;
  }
  void VertexConstants(uint32_t kind, uint32_t start, uint32_t count, const void* data,
                       uint32_t bytes) {
    ASSERT_EQ(Writer().SetVertexShaderConstants(kind, start, count, Inline(data, bytes)), kOk);
  }
  void PixelConstants(uint32_t kind, uint32_t start, uint32_t count, const void* data,
                      uint32_t bytes) {
    ASSERT_EQ(Writer().SetPixelShaderConstants(kind, start, count, Inline(data, bytes)), kOk);
  }

  uint32_t CentrePixel() {
    Play();
    return At(ReadBackBuffer(), kWidth / 2, kHeight / 2);
  }

};

}  // namespace

TEST_F(GlConstantsTest, IntegerFloatAndBooleanRegistersOfBothStagesReachTheShaders) {
  const int32_t vertexInts[2][4] = {{7, 7, 7, 7}, {0, 0x40, 0, 0}};  // i0, i1
  const int32_t pixelInt[4] = {0, 0, 0x90, 0};                        // i2
  const float pixelFloat[4] = {0.25f, 0, 0, 0};                       // c0
  const float vertexFloat[4] = {0.5f, 0, 0, 0};                       // c3
  const int32_t on = 1;
  ClearTo(kBlack);
  VertexConstants(kConstantInt4, 0, 2, vertexInts, sizeof vertexInts);
  PixelConstants(kConstantInt4, 2, 1, pixelInt, sizeof pixelInt);
  PixelConstants(kConstantFloat4, 0, 1, pixelFloat, sizeof pixelFloat);
  VertexConstants(kConstantFloat4, 3, 1, vertexFloat, sizeof vertexFloat);
  VertexConstants(kConstantBool, 2, 1, &on, sizeof on);
  PixelConstants(kConstantBool, 2, 1, &on, sizeof on);
  DrawQuad();
  const uint32_t first = CentrePixel();
  EXPECT_NEAR(static_cast<int>(first >> 16 & 0xFF), 0x40, 1) << std::hex << first;
  EXPECT_NEAR(static_cast<int>(first >> 8 & 0xFF), 0x90, 1) << std::hex << first;
  EXPECT_NEAR(static_cast<int>(first & 0xFF), 191, 1) << std::hex << first;  // 0.75 of 255

  // Only the pixel stage's i2 changes: the vertex integer and both floats keep their values.
  const int32_t pixelIntLater[4] = {0, 0, 0x20, 0};
  ClearTo(kBlack);
  PixelConstants(kConstantInt4, 2, 1, pixelIntLater, sizeof pixelIntLater);
  DrawQuad();
  const uint32_t second = CentrePixel();
  EXPECT_NEAR(static_cast<int>(second >> 16 & 0xFF), 0x40, 1) << std::hex << second;
  EXPECT_NEAR(static_cast<int>(second >> 8 & 0xFF), 0x20, 1) << std::hex << second;
  EXPECT_NEAR(static_cast<int>(second & 0xFF), 191, 1) << std::hex << second;

  // The pixel stage's b2 off: black.
  const int32_t off = 0;
  ClearTo(0xFFFFFFFFu);
  PixelConstants(kConstantBool, 2, 1, &off, sizeof off);
  DrawQuad();
  EXPECT_EQ(CentrePixel(), kBlack);
  EXPECT_TRUE(Messages().empty()) << Messages();
}
