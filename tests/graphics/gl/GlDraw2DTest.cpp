/*
 * Drives 2D drawing through the GL test fixture: colour rectangles, corner colour blending, the
 * two screen layouts, pooled vertex and index buffers across a device reset, and the built-in
 * shader pairs. Each test records commands through `core` or Writer(), plays them with Play(),
 * then checks single pixels of the read-back buffer. The shader pair tests compile the built-in
 * shaders first and release them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "graphics/shader/BuiltinShaderPairs.h"
#include "graphics/2d/Draw2D.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/resource/Texture.h"
#include "graphics/resource/TextureManager.h"
#include "graphics/resource/VertexBufferManager.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"
#include "tools/datagen/DdsWriter.h"

namespace {

// Gives all four corners the same colour.
CornerColors All(uint32_t color) { return CornerColors{color, color, color, color}; }

}  // namespace

TEST_F(GlGraphicsTest, AColourRectangleCoversExactlyItsPixels) {
  ClearTo(kBlack);
  // The rect runs from (10, 20) to (30, 60) with the right and bottom edges excluded. Pixel 29, 59
  // is therefore inside and 30 or 60 is outside.
  Draw2DColorRect(core, Rect2D{10, 20, 30, 60}, All(kRed));
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 10, 20), kRed);
  EXPECT_EQ(At(pixels, 29, 59), kRed);
  EXPECT_EQ(At(pixels, 20, 40), kRed);
  EXPECT_EQ(At(pixels, 9, 20), kBlack);
  EXPECT_EQ(At(pixels, 30, 20), kBlack);
  EXPECT_EQ(At(pixels, 10, 19), kBlack);
  EXPECT_EQ(At(pixels, 10, 60), kBlack);
  EXPECT_TRUE(Messages().empty()) << Messages();
}

TEST_F(GlGraphicsTest, CornerColoursBlendAcrossTheRectangle) {
  ClearTo(kBlack);
  Draw2DColorRect(core, Rect2D{0, 0, 100, 100},
                  CornerColors{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  // Near each corner its own colour dominates (D3DCOLOR words arrive as BGRA bytes).
  EXPECT_GT((At(pixels, 1, 1) >> 16) & 0xFF, 0xF0u);
  EXPECT_GT((At(pixels, 98, 1) >> 8) & 0xFF, 0xF0u);
  EXPECT_GT(At(pixels, 98, 98) & 0xFF, 0xF0u);
  EXPECT_GT(At(pixels, 1, 98) & 0xFF, 0xF0u);
  EXPECT_GT((At(pixels, 1, 98) >> 8) & 0xFF, 0xF0u);
}

TEST_F(GlGraphicsTest, BothScreenLayoutsMapToTheBackBuffer) {
  ClearTo(kBlack);
  ScreenSize saved;
  // Layout 0 (1280 x 720) on the 640 x 480 back buffer: its right half starts at pixel 320.
  ASSERT_TRUE(SetScreenLayout(kScreenLayoutWide, &saved, &core));
  // The wide layout is scaled to the back buffer: x 640 x 0.5 = 320 and y 360 x 480 / 720 = 240.
  Draw2DColorRect(core, Rect2D{640, 360, 1280, 720}, All(kRed));
  // Restoring after each draw puts the saved screen size back before the next layout is set.
  RestoreScreenLayout(&saved, core);
  // Layout 1 (640 x 480) matches the back buffer.
  ASSERT_TRUE(SetScreenLayout(kScreenLayoutStandard, &saved, &core));
  Draw2DColorRect(core, Rect2D{0, 0, 100, 100}, All(kGreen));
  RestoreScreenLayout(&saved, core);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 320, 240), kRed);
  EXPECT_EQ(At(pixels, 639, 479), kRed);
  EXPECT_EQ(At(pixels, 319, 240), kBlack);
  EXPECT_EQ(At(pixels, 320, 239), kBlack);
  EXPECT_EQ(At(pixels, 99, 99), kGreen);
  EXPECT_EQ(At(pixels, 100, 99), kBlack);
}

TEST_F(GlGraphicsTest, PooledBuffersDrawAndSurviveAResetWithTheSameBytes) {
  struct Vertex {
    float x, y, z;
    uint32_t color;
  };
  static const Vertex kQuad[4] = {{200, 100, 0, kGreen}, {300, 100, 0, kGreen},
                                  {300, 200, 0, kGreen}, {200, 200, 0, kGreen}};
  // Two triangles, (0, 1, 2) and (0, 2, 3), cover the quad from 200, 100 to 300, 200.
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  VertexBufferManager vertices;
  IndexBufferManager indices;
  const uint32_t vb = vertices.Create(4, kQuad, sizeof(Vertex));
  const uint32_t ib = indices.Create(6, kIndices);
  ASSERT_NE(vb, kInvalidResourceHandle);
  ASSERT_NE(ib, kInvalidResourceHandle);

  // Everything is bound again on every call, because the buffers bound the first time are released
  // by the reset.
  auto draw = [&] {
    ClearTo(kBlack);
    ShaderLibrary::Instance().At(kProgramVertexColor)->Bind(core);
    VertexDeclarationTable::Instance().Bind(1, core);
    Upload2DProjection(core);
    vertices.BindStream(vb, core);
    indices.BindIndices(core, ib);
    Writer().DrawIndexedPrimitive(platform::kPrimTriangleList, 2, 0, 4, 0);
    Play();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(At(pixels, 200, 100), kGreen);
    EXPECT_EQ(At(pixels, 299, 199), kGreen);
    EXPECT_EQ(At(pixels, 300, 150), kBlack);
  };
  draw();

  // The buffers are released before Reset and recreated after it. RecreateAll must fill the new GL
  // buffers with the original bytes, which ReadBuffer and memcmp check.
  vertices.ReleaseAll();
  indices.ReleaseAll();
  ASSERT_EQ(device_->Reset(params_), platform::kD3dOk);
  vertices.RecreateAll();
  indices.RecreateAll();
  Vertex readVertices[4];
  uint16_t readIndices[6];
  ASSERT_EQ(gl_->ReadBuffer(vertices.Get(vb)->buffer, readVertices, sizeof readVertices),
            platform::kD3dOk);
  ASSERT_EQ(gl_->ReadBuffer(indices.Get(ib)->buffer, readIndices, sizeof readIndices),
            platform::kD3dOk);
  EXPECT_EQ(std::memcmp(readVertices, kQuad, sizeof kQuad), 0);
  EXPECT_EQ(std::memcmp(readIndices, kIndices, sizeof kIndices), 0);
  draw();
  vertices.Release(vb);
  indices.Release(ib);
}

TEST_F(GlGraphicsTest, BuiltinPairsDrawIntoTheApplicationsListAndBadSourceStaysNull) {
  // Every built-in pair must yield a vertex shader, a pixel shader and a declaration with non-zero
  // ids.
  CompileBuiltinShaders(device_);
  for (int32_t pair = 0; pair < kBuiltinPairCount; ++pair) {
    EXPECT_NE(BuiltinPair(pair).vertexShader, 0u) << Messages();
    EXPECT_NE(BuiltinPair(pair).pixelShader, 0u) << Messages();
    EXPECT_NE(BuiltinPair(pair).declaration, 0u);
  }
  ClearTo(kBlack);
  SetBuiltinScreenSize(kWidth, kHeight);
  struct Vertex {
    float x, y, z;
    uint32_t color;
  };
  const Vertex quad[4] = {{50, 50, 0, kRed}, {60, 50, 0, kRed}, {60, 60, 0, kRed}, {50, 60, 0, kRed}};
  SelectBuiltinShader(1, Writer());
  // The screen projection takes four float registers starting at c0.
  Writer().SetVertexShaderConstantF(0, BuiltinScreenProjection(), 4);
  void* block = Writer().AllocInlineData(16, sizeof quad);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, quad, sizeof quad);
  Writer().DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(Vertex), block);
  Play();
  const std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 50, 50), kRed);
  // The quad's right edge at 60 is excluded.
  EXPECT_EQ(At(pixels, 60, 55), kBlack);

  platform::ObjectId shader = 0;
  // Source that fails to compile leaves the shader id 0, and the compiler's message naming the bad
  // identifier reaches Messages().
  CompileBuiltinPixelShader(device_, "void main() { oC0 = undefinedThing; }\n", &shader);
  EXPECT_EQ(shader, 0u);
  EXPECT_NE(Messages().find("undefinedThing"), std::string::npos) << Messages();
  ReleaseBuiltinShaders(device_);
}

namespace {

// Draws a 64 x 64 quad at (100, 100) with a built-in pair from vertices of `stride` bytes, each
// corner given by its position (x, y) and the caller's fields after it.
void DrawBuiltinQuad(GlGraphicsTest& test, RenderCommandWriter& writer, int32_t pair,
                     uint32_t stride, const std::function<void(uint8_t*, float u, float v)>& fill) {
  const float corners[4][2] = {{100, 100}, {164, 100}, {164, 164}, {100, 164}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SelectBuiltinShader(pair, writer);
  writer.SetVertexShaderConstantF(0, BuiltinScreenProjection(), 4);
  // Each vertex is `stride` bytes: a 12-byte position, then the caller's fields. With no `fill`,
  // the stride is 12 and only positions are written.
  auto* block = static_cast<uint8_t*>(writer.AllocInlineData(16, 4 * stride));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4; ++i) {
    uint8_t* vertex = block + i * stride;
    const float position[3] = {corners[i][0], corners[i][1], 0.0f};
    std::memcpy(vertex, position, sizeof position);
    if (fill) fill(vertex + 12, uv[i][0], uv[i][1]);
  }
  writer.DrawPrimitiveUP(platform::kPrimTriangleFan, 2, stride, block);
  (void)test;
}

}  // namespace

// Pair 0 draws white, pair 2 the texture of stage 0, pair 3 the vertex colour times the texture:
// a texture whose top quarter is red and the rest blue, under cyan, is black on top and blue below.
TEST_F(GlGraphicsTest, BuiltinPairsZeroTwoAndThreeDrawWhiteTextureAndColourTimesTexture) {
  CompileBuiltinShaders(device_);
  SetBuiltinScreenSize(kWidth, kHeight);
  datagen::DdsSpec spec;
  const datagen::Bytes dds = datagen::WriteDds(
      spec, [](uint32_t, uint32_t, uint32_t, uint32_t y) { return y < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
  Texture* entry = TextureManager::Instance().CreateTexture(dds.data(), static_cast<uint32_t>(dds.size()), 0);
  ASSERT_NE(entry, nullptr);
  auto uvAfter = [](uint32_t offset) {
    return [offset](uint8_t* fields, float u, float v) {
      const float coordinates[2] = {u, v};
      std::memcpy(fields + offset, coordinates, sizeof coordinates);
    };
  };

  ClearTo(kBlack);
  // Pair 0 takes positions only and draws white over exactly the 64 x 64 quad.
  DrawBuiltinQuad(*this, Writer(), 0, 12, nullptr);
  Play();
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 110, 110), 0xFFFFFFFFu);
  EXPECT_EQ(At(pixels, 163, 163), 0xFFFFFFFFu);
  EXPECT_EQ(At(pixels, 99, 110), kBlack);

  ClearTo(kBlack);
  BindTexture(0, entry, core);
  // Pair 2 takes 12 bytes of position plus 8 of uv. Row 105 is 5/64 of the way down, within the
  // red rows, and row 150 is in the blue ones.
  DrawBuiltinQuad(*this, Writer(), 2, 20, uvAfter(0));
  Play();
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 110, 105), kRed);
  EXPECT_EQ(At(pixels, 110, 150), 0xFF0000FFu);

  ClearTo(kBlack);
  BindTexture(0, entry, core);
  // Pair 3 takes a 4-byte colour followed by the uv, 24 bytes in all. Cyan times red is black and
  // cyan times blue is blue.
  DrawBuiltinQuad(*this, Writer(), 3, 24, [&](uint8_t* fields, float u, float v) {
    const uint32_t cyan = 0xFF00FFFFu;
    std::memcpy(fields, &cyan, 4);
    uvAfter(4)(fields, u, v);
  });
  Play();
  pixels = ReadBackBuffer();
  EXPECT_EQ(At(pixels, 110, 105), kBlack);
  EXPECT_EQ(At(pixels, 110, 150), 0xFF0000FFu);
  EXPECT_TRUE(Messages().empty()) << Messages();
  TextureManager::Instance().FreeTexture(entry);
  ReleaseBuiltinShaders(device_);
}
