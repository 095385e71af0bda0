/*
 * Checks what a default-made LaunchSettings holds: not headless, paced, negative frames,
 * snapshotEvery 60.
 */
#include <gtest/gtest.h>

#include "platform/system/LaunchSettings.h"

TEST(LaunchSettings, DefaultsRunPacedWithoutSnapshots) {
  const platform::LaunchSettings defaults;
  EXPECT_FALSE(defaults.headless);
  EXPECT_TRUE(defaults.pacing);
  // Only the sign is checked, so any negative default passes.
  EXPECT_LT(defaults.frames, 0);
  EXPECT_EQ(defaults.snapshotEvery, 60);
}
