// The 3D path and the blend modes on the GL device, recorded into a command list and played
// through the command player, then read back. Expected pixels are worked out by hand from the
// projection and the blend equations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/render/PackedBlendState.h"
#include "graphics/render/RenderCommand.h"
#include "tests/graphics/gl/GlShaderPairFixture.h"

namespace {

// Camera at the origin looking down +z (left-handed, y up): c0 = (x scale, y scale, z scale,
// z offset) of a perspective projection; the colour is c0 of the pixel stage.
constexpr char kCameraVertex[] =
    "layout(location = VX_POSITION) in vec4 inPosition;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition.x * c[0].x, inPosition.y * c[0].y,\n"
    "                     inPosition.z * c[0].z + c[0].w, inPosition.z);\n"
    "}\n";
constexpr char kColourPixel[] = "void main() { oC0 = c[0]; }\n";

// 90 degrees vertically on 640 x 480, near 1, far 100: y scale 1, x scale 480 / 640, z scale
// 100 / 99, z offset -100 / 99 (depth 0 at the near plane, 1 at the far one).
constexpr float kProjection[4] = {0.75f, 1.0f, 100.0f / 99.0f, -100.0f / 99.0f};

struct Position {
  float x, y, z;
};

class GlPixelPathTest : public GlShaderPairTest {
 protected:
  void SetUp() override {
    GlShaderPairTest::SetUp();
    if (HasFatalFailure()) return;
    CreatePair(kCameraVertex, kColourPixel, platform::kDeclTypeFloat3);
  }

  const void* Inline(const void* data, uint32_t bytes) {
    void* block = Writer().AllocInlineData(16, bytes);
    EXPECT_NE(block, nullptr);
    if (block != nullptr) std::memcpy(block, data, bytes);
    return block;
  }

  // Records a quad of four corners (drawn as a fan in the given order) in one colour.
  void Quad(const Position (&corners)[4], const float (&colour)[4]) {
    Writer().SetVertexShader(vertex_);
    Writer().SetPixelShader(pixel_);
    Writer().SetVertexDeclaration(declaration_);
    Writer().SetVertexShaderConstants(kConstantFloat4, 0, 1, Inline(kProjection, sizeof kProjection));
    Writer().SetPixelShaderConstants(kConstantFloat4, 0, 1, Inline(colour, sizeof colour));
    const void* vertices = Inline(corners, sizeof corners);
    Writer().DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(Position), vertices);
  }

  // A quad in the plane z, from (left, bottom) to (right, top), clockwise on the screen.
  static void Facing(float left, float bottom, float right, float top, float z,
                     Position (&out)[4]) {
    out[0] = {left, bottom, z};
    out[1] = {left, top, z};
    out[2] = {right, top, z};
    out[3] = {right, bottom, z};
  }

  // The same quad wound the other way: its back faces the camera.
  static void Backwards(float left, float bottom, float right, float top, float z,
                        Position (&out)[4]) {
    out[0] = {left, bottom, z};
    out[1] = {right, bottom, z};
    out[2] = {right, top, z};
    out[3] = {left, top, z};
  }

  static void ExpectColour(uint32_t pixel, int red, int green, int blue, int tolerance = 2) {
    EXPECT_LE(std::abs(static_cast<int>(pixel >> 16 & 0xFF) - red), tolerance) << std::hex << pixel;
    EXPECT_LE(std::abs(static_cast<int>(pixel >> 8 & 0xFF) - green), tolerance) << std::hex << pixel;
    EXPECT_LE(std::abs(static_cast<int>(pixel & 0xFF) - blue), tolerance) << std::hex << pixel;
  }

};

constexpr float kRedRgba[4] = {1, 0, 0, 1};
constexpr float kGreenRgba[4] = {0, 1, 0, 1};
constexpr float kBlueRgba[4] = {0, 0, 1, 1};

}  // namespace

// Far quad (red, z 10) from -5 to 5 both ways: x = +-5 * 0.75 / 10 = +-0.375 of the half width,
// pixels 200-440; y = +-0.5, rows 120-360. Near quad (green, z 5) from 0 to 5: x 0 to 0.75,
// pixels 320-560; y 0 to 1, rows 0-240. The near one is drawn first; the far one, drawn after,
// loses where both cover. A back-facing blue quad at z 3 over the centre is culled, and shows
// when culling is off.
TEST_F(GlPixelPathTest, TheNearerQuadWinsAtPredictedPixelsAndBackFacesAreCulled) {
  Writer().SetRenderState(platform::kRsZEnable, 1);
  Position nearQuad[4];
  Position farQuad[4];
  Position back[4];
  Facing(0, 0, 5, 5, 5, nearQuad);
  Facing(-5, -5, 5, 5, 10, farQuad);
  Backwards(-1, -1, 1, 1, 3, back);
  ClearTo(kBlack);
  Quad(nearQuad, kGreenRgba);
  Quad(farQuad, kRedRgba);
  Quad(back, kBlueRgba);
  Play();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  ExpectColour(At(pixels, 400, 180), 0, 255, 0);  // both: the nearer green
  ExpectColour(At(pixels, 250, 300), 255, 0, 0);  // far only
  ExpectColour(At(pixels, 500, 100), 0, 255, 0);  // near only
  ExpectColour(At(pixels, 300, 250), 255, 0, 0);  // under the culled quad
  EXPECT_EQ(At(pixels, 600, 400), kBlack);
  // Edges: the far quad's columns 200-439 and rows 120-359.
  EXPECT_EQ(At(pixels, 198, 300), kBlack);
  ExpectColour(At(pixels, 202, 300), 255, 0, 0);
  EXPECT_EQ(At(pixels, 250, 362), kBlack);
  ExpectColour(At(pixels, 250, 357), 255, 0, 0);

  Writer().SetRenderState(platform::kRsZEnable, 1);
  Writer().SetRenderState(platform::kRsCullMode, platform::kCullNone);
  ClearTo(kBlack);
  Quad(farQuad, kRedRgba);
  Quad(back, kBlueRgba);
  Play();
  pixels = ReadBackBuffer();
  // z 3: x +-0.25 (columns 240-400), y +-1/3 (rows 160-320), over the red.
  ExpectColour(At(pixels, 320, 240), 0, 0, 255);
  ExpectColour(At(pixels, 220, 300), 255, 0, 0);
  EXPECT_TRUE(Messages().empty()) << Messages();
}

// Over a background of (0x40, 0x80, 0xC0), a full-screen quad of colour (0.5, 0.25, 0.125) and
// alpha 0.5 through each blend state of the command list:
//   add       dst + 0.5 src          -> (0x40 + 64, 0x80 + 32, 0xC0 + 16) = (128, 160, 208)
//   subtract  dst - 0.5 src          -> (64 - 64, 128 - 32, 192 - 16)    = (0, 96, 176)
//   alpha     0.5 src + 0.5 dst      -> (63.75 + 32, 31.9 + 64, 15.9 + 96) = (96, 96, 112)
TEST_F(GlPixelPathTest, AddSubtractAndAlphaBlendingThroughTheCommandList) {
  struct Case {
    PackedBlendState state;
    int red, green, blue;
  };
  const Case cases[] = {{kBlendAdditive, 128, 160, 208},
                        {kBlendSubtractive, 0, 96, 176},
                        {kBlendAlpha, 96, 96, 112}};
  const float colour[4] = {0.5f, 0.25f, 0.125f, 0.5f};
  Position screen[4];
  Facing(-20, -20, 20, 20, 10, screen);  // beyond the edges of the view
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.state);
    ClearTo(0xFF4080C0u);
    Writer().SetBlendState(c.state);
    Quad(screen, colour);
    Play();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    ExpectColour(At(pixels, 320, 240), c.red, c.green, c.blue);
    ExpectColour(At(pixels, 10, 470), c.red, c.green, c.blue);
  }
  EXPECT_TRUE(Messages().empty()) << Messages();
}
