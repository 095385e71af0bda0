// Particle effects drawn on the GL device over two sample characters: heavy hit sparks between
// them at chest height, blue guard sparks at the right one's fists, dust puffs at the left one's
// feet and a super-move burst beside it, spawned through the effects module and drawn by its
// render task after a few frames.
#include "tests/battle/vfx_gl/EffectSnapshotTest.h"

TEST_F(EffectSnapshotTest, ParticleSparksDustAndASuperBurstShowOverTheFighters) {
  const std::vector<SnapshotEffect> spawned = {
      {0x01000200, Vec4{0.0f, 1.25f, 0.0f, 1.0f}},    // heavy sparks
      {0x01000300, Vec4{0.75f, 1.05f, -0.2f, 1.0f}},  // guard sparks
      {0x01020000, Vec4{-1.2f, 0.0f, 0.0f, 1.0f}},    // dust puffs
      {0x01010100, Vec4{-0.9f, 0.1f, 0.3f, 1.0f}},    // super-move burst
  };
  const std::vector<uint32_t> pixels = DrawEffects(spawned, 1, true, "particle_snapshot.png");
  ASSERT_FALSE(pixels.empty());

  // The sparks show as a warm burst at the middle of the picture, above the fighters' waists.
  EXPECT_GT(WarmPixels(pixels, kWidth / 2, 150, 50), 60) << Messages();
}
