// A built-in skinned program on the GL device: blend indices arrive as UBYTE4 (whole numbers),
// the matrix palette sits at c104 + 3j, and the skinning switch b0 turns it on and off.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/2d/Draw2D.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"

namespace {

// Declaration 19: position, normal, blend indices (UBYTE4), blend weights (3 floats).
struct SkinnedVertex {
  float x, y, z;
  float nx, ny, nz;
  uint8_t indices[4];
  float weights[3];
};
static_assert(sizeof(SkinnedVertex) == 40);

}  // namespace

TEST_F(GlGraphicsTest, SkinningMovesVerticesByTheirBoneFromThePalette) {
  const ShaderProgram* skinned = ShaderLibrary::Instance().At(3);  // "VdotN_W"
  ASSERT_STREQ(skinned->name, "VdotN_W");
  SkinnedVertex quad[4];
  const float corners[4][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  for (int i = 0; i < 4; ++i) {
    quad[i] = SkinnedVertex{corners[i][0], corners[i][1], 0, 0, 0, -1, {1, 0, 0, 0}, {1, 0, 0}};
  }
  // Bone 0 stays; bone 1 moves 200 pixels right (three rows of the transposed matrix).
  const float palette[6][4] = {{1, 0, 0, 0},   {0, 1, 0, 0}, {0, 0, 1, 0},
                               {1, 0, 0, 200}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  const float eye[4] = {20, 20, -1000, 1};

  auto draw = [&](int32_t skinning) {
    ClearTo(kBlack);
    skinned->Bind(core);
    VertexDeclarationTable::Instance().Bind(19, core);
    Upload2DProjection(core);
    Writer().SetVertexShaderConstantF(104, &palette[0][0], 6);
    Writer().SetVertexShaderConstantF(76, eye, 1);
    Writer().SetVertexShaderConstantB(0, &skinning, 1);
    void* block = Writer().AllocInlineData(16, sizeof quad);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, quad, sizeof quad);
    Writer().DrawPrimitiveUP(platform::kPrimTriangleFan, 2, sizeof(SkinnedVertex), block);
    Play();
  };

  draw(1);
  std::vector<uint32_t> pixels = ReadBackBuffer();
  EXPECT_TRUE(Bright(At(pixels, 220, 20))) << std::hex << At(pixels, 220, 20);
  EXPECT_EQ(At(pixels, 20, 20), kBlack);

  draw(0);
  pixels = ReadBackBuffer();
  EXPECT_TRUE(Bright(At(pixels, 20, 20))) << std::hex << At(pixels, 20, 20);
  EXPECT_EQ(At(pixels, 220, 20), kBlack);
  EXPECT_TRUE(Messages().empty()) << Messages();
}
