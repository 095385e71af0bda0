#pragma once
// Shared by the camera and light tests: pi as the tests write angles, and a vector check.
#include <gtest/gtest.h>

#include "core/Vec4.h"

inline constexpr float kPi = 3.14159265f;

inline void ExpectVec(const Vec4& v, float x, float y, float z, float w, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
  EXPECT_NEAR(v.w, w, tolerance);
}
