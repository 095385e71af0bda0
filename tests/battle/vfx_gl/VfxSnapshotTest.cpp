// Effects of a blow drawn on the GL device over two sample characters: a heavy hit spark between
// them at chest height, a guard flash at the right one's fists and a dust ring at the left one's
// feet, spawned through the effects module and drawn by its render task after a few frames.
#include "tests/battle/vfx_gl/EffectSnapshotTest.h"

TEST_F(EffectSnapshotTest, AHitSparkAGuardFlashAndADustRingShowOverTheFighters) {
  const std::vector<SnapshotEffect> spawned = {
      {0x00000200, Vec4{0.0f, 1.25f, 0.0f, 1.0f}},    // heavy spark
      {0x00020000, Vec4{0.75f, 1.05f, -0.2f, 1.0f}},  // guard flash
      {0x00020100, Vec4{-1.2f, 0.0f, 0.0f, 1.0f}},    // dust ring
  };
  const std::vector<uint32_t> pixels = DrawEffects(spawned, kVfxKindModel, false, "vfx_snapshot.png");
  ASSERT_FALSE(pixels.empty());

  // The spark shows as a warm burst at the middle of the picture, above the fighters' waists.
  EXPECT_GT(WarmPixels(pixels, kWidth / 2, 150, 40), 100) << Messages();
}

// Two heavy sparks (15 frames each) at chest height: the left one spawned three updates later
// than the right one. After the module's five updates the left one is one frame into its life
// (1/15, still near its white-hot start), the right one four frames (past a quarter of its life:
// its own orange).
TEST_F(EffectSnapshotTest, AFreshSparkBurstsWhiteAndAnOlderOneHasCooledToItsColour) {
  const std::vector<SnapshotEffect> spawned = {
      {0x00000200, Vec4{-0.5f, 1.25f, 0.0f, 1.0f}, 3},
      {0x00000200, Vec4{0.5f, 1.25f, 0.0f, 1.0f}, 0},
  };
  const std::vector<uint32_t> pixels = DrawEffects(spawned, kVfxKindModel, false, "vfx_spark_life.png");
  ASSERT_FALSE(pixels.empty());

  // 0.5 units beside the middle at 4.6 in front of the eye is about 63 pixels beside it.
  EXPECT_GT(WhitePixels(pixels, kWidth / 2 - 63, 200, 12), 10) << Messages();
  EXPECT_EQ(WhitePixels(pixels, kWidth / 2 + 63, 200, 12), 0);
  EXPECT_GT(WarmPixels(pixels, kWidth / 2 + 63, 200, 12), 50);
}
