// The scene manager's covers on the GL device: each prepares its own 2D pass, so it covers the
// frame whatever program, declaration and constants a 3D draw left bound.
#include <gtest/gtest.h>

#include <cstring>

#include "scene/SceneDraw.h"
#include "scene/SceneInterlude.h"
#include "scene/SceneTransition.h"
#include "tests/graphics/gl/GlGraphicsFixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Declaration 19: position, normal, blend indices (UBYTE4), blend weights (3 floats).
struct SkinnedVertex {
  float x, y, z;
  float nx, ny, nz;
  uint8_t indices[4];
  float weights[3];
};
static_assert(sizeof(SkinnedVertex) == 40);

class GlSceneCoverTest : public GlGraphicsTest {
 protected:
  void SetUp() override {
    GlGraphicsTest::SetUp();
    SetSceneDrawTarget({&core});
  }
  void TearDown() override {
    SetSceneDrawTarget({});
    GlGraphicsTest::TearDown();
  }

  // A lit, depth-tested triangle through a skinned 3D program with a projection of its own in
  // c0-c3 (clip space straight from the positions), leaving its program, declaration and
  // constants bound.
  void Draw3D() {
    const ShaderProgram* skinned = ShaderLibrary::Instance().At(3);
    ASSERT_NE(skinned, nullptr);
    Writer().SetRenderState(platform::kRsZEnable, 1);
    Writer().SetRenderState(platform::kRsZWriteEnable, 1);
    skinned->Bind(core);
    VertexDeclarationTable::Instance().Bind(19, core);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Writer().SetVertexShaderConstantF(0, &identity[0][0], 4);
    const SkinnedVertex triangle[3] = {
        {-1, -1, 0.5f, 0, 0, -1, {0, 0, 0, 0}, {1, 0, 0}},
        {-1, 1, 0.5f, 0, 0, -1, {0, 0, 0, 0}, {1, 0, 0}},
        {1, 1, 0.5f, 0, 0, -1, {0, 0, 0, 0}, {1, 0, 0}},
    };
    void* block = Writer().AllocInlineData(16, sizeof triangle);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, triangle, sizeof triangle);
    Writer().DrawPrimitiveUP(platform::kPrimTriangleList, 1, sizeof(SkinnedVertex), block);
  }

  // Every sampled pixel, across the whole back buffer, is black.
  void ExpectAllBlack() {
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    for (uint32_t y = 0; y < kHeight; y += 37) {
      for (uint32_t x = 0; x < kWidth; x += 41) {
        ASSERT_EQ(At(pixels, x, y), kBlack) << x << ", " << y;
      }
    }
    EXPECT_EQ(At(pixels, kWidth - 1, kHeight - 1), kBlack);
  }
};

TEST_F(GlSceneCoverTest, AFullBlackCoverOverAWhiteFrameGivesBlack) {
  ClearTo(kWhite);
  FadeBlackTransition().Draw(1.0f);
  Play();
  ExpectAllBlack();
}

TEST_F(GlSceneCoverTest, TheCoverAndTheInterludeStillCoverAfterA3DDraw) {
  ClearTo(kWhite);
  Draw3D();
  FadeBlackTransition().Draw(1.0f);
  Play();
  ExpectAllBlack();

  ClearTo(kWhite);
  Draw3D();
  BlackInterlude().Render();
  Play();
  ExpectAllBlack();
  EXPECT_TRUE(Messages().empty()) << Messages();
}

TEST_F(GlSceneCoverTest, AHalfWhiteCoverBlendsOverABlackFrame) {
  ClearTo(kBlack);
  FadeWhiteTransition().Draw(0.5f);
  Play();
  const uint32_t pixel = At(ReadBackBuffer(), 320, 240);
  // 0x7F of white over black.
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x7F, 1) << std::hex << pixel;
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x7F, 1) << std::hex << pixel;
}

}  // namespace
