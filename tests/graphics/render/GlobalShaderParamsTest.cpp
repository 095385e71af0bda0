/*
 * A fixture records GlobalShaderParams uploads into an 8192-word TestList, and Recorded decodes
 * whatever was written since the last call. The tests pin the exact order and values of a frame
 * upload, and the switches and dirty bits it clears. They also cover the projection-scale
 * constant, the screen matrix, cached ambient terms and matrix products that recompute only when
 * dirty bits are set, the grouping of the light upload and the constructor defaults.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandDecoder.h"
#include "CommandListFixture.h"
#include "graphics/render/GlobalShaderParams.h"

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

class ShaderParamsTest : public testing::Test {
 protected:
  ShaderParamsTest() : t(8192, 4) {
    params.writer = &t.writer;
    EXPECT_EQ(t.writer.Begin(), kOk);
    // The mark is taken after Begin, so the list's opening end-of-run word is not part of the
    // first Recorded.
    mark = t.list.Cursor();
  }
  std::vector<std::string> Recorded() {
    std::vector<std::string> words = DecodeWords(mark, t.list.Cursor());
    mark = t.list.Cursor();
    return words;
  }

  TestList t;
  GlobalShaderParams params;
  const uint32_t* mark;
};

}  // namespace

TEST_F(ShaderParamsTest, FrameUploadSwitchesEverythingOffAndRecordsTheFrameConstants) {
  params.skinningSwitch = params.ambientOcclusionSwitch = params.fixedProjectionSwitch = 1;
  params.fogEnable = params.frameSwitch = params.glareSwitch = params.depthRangeSwitch = 1;
  // Upload records every switch as 0 and clears the skinning, fixed-projection and glare switches,
  // as the checks after the list show.
  params.Upload();
  const std::vector<std::string> words = Recorded();
  // In c57, 1.05263 is 200/190 and -0.00526316 is -1/190, built from the 10 and 200 beside them.
  EXPECT_THAT(words, ElementsAre("VS b0=0", "VS b3=0", "VS c46=(0,0,0,1)", "VS b2=0", "PS b2=0",
                                 "VS c57=(10,200,1.05263,-0.00526316)", "PS c49=(0.7,0.6,0.5,1)",
                                 "PS c50=(0.5,0.6,0.7,1)", "VS b4=0", "VS c99=(1,1,1,1)",
                                 "PS c99=(1,1,1,1)", "PS b3=0", "PS b4=0",
                                 // far from the float projection: 1000 within 0.007 %
                                 testing::StartsWith("VS c49=(1280,720,0.1,999.9"),
                                 "VS c53=(5,10,20,1000)", "VS c54=(0.2,0.1,0.05,0.001)",
                                 "VS c55=(0.5,0.5,0.5,0.5)", "PS c51=(1,1,1,0)", "PS c52=(0,0,0,1)",
                                 "PS c53=(0,0,0,1)", "VS c47=(1,1,1,1)", "VS c48=(1,1,1,1)",
                                 "PS c54=(1,1,1,1)", "PS c55=(0,0,0,0)"));
  EXPECT_EQ(params.skinningSwitch + params.fixedProjectionSwitch + params.glareSwitch, 0);
  EXPECT_EQ(params.matrixDirty & kDirtyNearFar, 0u);
}

TEST_F(ShaderParamsTest, ProjScaleUsesTheReferencePointsViewDepth) {
  params.fixedProjectionSwitch = 1;
  Mat44Identity(params.view);
  params.projectionReference = Vec4{0, 0, 4, 0.5f};
  params.UploadProjScale();
  // x and y are 1/4 from the view depth of 4, and w carries the reference's 0.5.
  EXPECT_THAT(Recorded(), ElementsAre("VS b2=1", "VS c51=(0.25,0.25,0,0.5)"));
  params.projectionReference = Vec4{0, 0, -1, 1};  // behind the eye: c51 stays
  params.UploadProjScale();
  EXPECT_THAT(Recorded(), ElementsAre("VS b2=1"));
}

TEST_F(ShaderParamsTest, ScreenSizeMapsPixelsToClipSpace) {
  params.SetScreenSize(640, 480);
  const Mat44& m = params.screenProjection;
  // The shader multiplies the matrix by a column vector (640, 480, 0, 1).
  EXPECT_FLOAT_EQ(m.m[0][0] * 640 + m.m[0][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[1][1] * 480 + m.m[1][3], -1.0f);
  params.SetScreenSize(0, 0);
  // A zero size still yields a finite scale of 2, while screenWidth stores 0.
  EXPECT_EQ(params.screenProjection.m[0][0], 2.0f);
  EXPECT_EQ(params.screenWidth, 0u);
}

TEST_F(ShaderParamsTest, DefaultAmbientTerms) {
  const Vec4 t0 = params.GetAmbientTerm0();
  const Vec4 t1 = params.GetAmbientTerm1();
  const Vec4 t2 = params.GetAmbientTerm2();
  EXPECT_NEAR(t0.x, 0.0f, 1e-6f);
  EXPECT_EQ(t0.w, 1.0f);
  EXPECT_FLOAT_EQ(t1.y, 0.3f);
  EXPECT_FLOAT_EQ(t2.z, 0.5f);
  // After the reads, no ambient dirty bit is left set.
  EXPECT_EQ(params.ambientDirty, 0u);
  params.ambientColor[1] = Vec4{1, 1, 1, 1};  // without dirty bits the terms stay
  EXPECT_FLOAT_EQ(params.GetAmbientTerm2().z, 0.5f);
  params.ambientDirty = kDirtyAllAmbient;
  EXPECT_FLOAT_EQ(params.GetAmbientTerm2().z, 0.75f);
}

TEST_F(ShaderParamsTest, WorldChangeWithoutDirtyBitsKeepsTheOldProducts) {
  params.UploadWorldViewProjection();
  const std::vector<std::string> first = Recorded();
  const Mat44 worldView = params.GetWorldView();
  params.world.m[3][0] = 50.0f;
  params.UploadWorldViewProjection();
  // With no dirty bit set, the upload reuses the cached world-view product, so the moved world
  // changes neither the commands nor GetWorldView.
  EXPECT_EQ(Recorded(), first);
  EXPECT_EQ(params.GetWorldView().m[3][0], worldView.m[3][0]);
  params.matrixDirty |= kDirtyWorldView | kDirtyWorldViewProjection;
  params.UploadWorldViewProjection();
  EXPECT_NE(Recorded(), first);
  EXPECT_NE(params.GetWorldView().m[3][0], worldView.m[3][0]);
}

TEST_F(ShaderParamsTest, LightUploadOrder) {
  params.UploadLights();
  const std::vector<std::string> words = Recorded();
  // The lights come in groups of 8, 8, 2, 6 and 2 commands; the checks probe positions 0, 8, 16,
  // 18 and 24, where the groups start.
  ASSERT_EQ(words.size(), 8u + 8u + 2u + 6u + 2u);
  EXPECT_EQ(words[0], "VS c65=(1,1,1,1)");
  EXPECT_EQ(words[1], "PS c65=(1,1,1,1)");
  EXPECT_EQ(words[2], "VS c68=(0,0,0,1)");
  EXPECT_EQ(words[8], "VS c66=(1,1,1,1)");
  EXPECT_EQ(words[16], "VS c59=(0.5,0.5,0.5,1)");
  EXPECT_EQ(words[18].substr(0, 7), "VS c61=");
  EXPECT_EQ(words[24], "VS c60=(1,1,1,1)");
}

TEST(GlobalShaderParamsDefaults, MatricesAndNearFar) {
  GlobalShaderParams params;
  // These are a left-handed perspective for near 0.1 and far 1000: m22 = 1000/999.9 and m32 =
  // -0.1·m22.
  EXPECT_NEAR(params.projection.m[2][2], 1.0001f, 1e-6f);
  EXPECT_NEAR(params.projection.m[3][2], -0.10001f, 1e-6f);
  EXPECT_EQ(params.projection.m[2][3], 1.0f);
  EXPECT_EQ(params.projection.m[3][3], 0.0f);
  EXPECT_NEAR(params.nearZ, 0.1f, 1e-6f);
  EXPECT_NEAR(params.farZ, 1000.0f, 0.1f);
  EXPECT_EQ(params.matrixDirty, kDirtyAllMatrices);
  EXPECT_EQ(params.shadowTexBias0.m[3][0], 0.5f / 1024 + 0.5f);
  // The view looks from (7, 4, 7) at the origin: the origin lies ahead on +z.
  Vec4 origin{0, 0, 0, 1};
  Vec4Transform(origin, origin, params.view);
  // The view-space z of the origin is the eye's distance from it, sqrt(114) ≈ 10.68.
  EXPECT_NEAR(origin.z, SqrtF(49 + 16 + 49), 1e-4f);
}
