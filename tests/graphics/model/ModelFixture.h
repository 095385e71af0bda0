#pragma once
// A recording device behind the Renderer with the built-in vertex declarations, and small model
// files written with the data generator's writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Mat44.h"
#include "core/Quat.h"
#include "graphics/resource/IndexBufferManager.h"
#include "graphics/model/ModelDataCache.h"
#include "graphics/render/Renderer.h"
#include "graphics/resource/VertexBufferManager.h"
#include "graphics/shader/VertexDeclarationTable.h"
#include "platform/video/RecordingDevice.h"
#include "tools/datagen/EmoWriter.h"

class ModelTest : public testing::Test {
 protected:
  ModelTest() {
    device.logCalls = false;
    Renderer::Instance().device = &device;
    VertexDeclarationTable::Instance().CreateBuiltin();
  }
  ~ModelTest() override {
    EXPECT_EQ(ModelDataCache::DefaultInstance().Count(), 0) << "an instance was not deleted";
    VertexDeclarationTable::Instance().Clear();
    Renderer::Instance().device = nullptr;
  }

  platform::RecordingDevice device;
};

// Three nodes in a row along X: "Root" at the origin, "Upper" one unit on, "Lower" one more.
inline datagen::SkeletonSpec ChainSkeleton() {
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Root", -1, 0, 1.0f, datagen::IdentityMatrix()},
                {"Upper", 0, 0, 1.0f, datagen::TranslationMatrix(1, 0, 0)},
                {"Lower", 1, 0, 1.0f, datagen::TranslationMatrix(1, 0, 0)}};
  return spec;
}

inline Mat44 ToMat44(const datagen::Matrix& m) {
  Mat44 out;
  std::memcpy(out.m, m.data(), sizeof(out.m));
  return out;
}

inline void ExpectMatrixNear(const Mat44& a, const Mat44& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
    }
  }
}

inline void ExpectVecNear(const Vec4& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}
