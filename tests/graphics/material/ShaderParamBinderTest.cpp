/*
 * Checks the commands each kind of shader-parameter binder records when a material's binders are
 * applied: matrices, global light, eye and rim values, diffuse and specular terms combined with
 * the lights, grouped colours under animation and brush overrides, and the binder pool. Each test
 * adds a program whose sections pick the binders. It then sets global inputs on core.shaderParams
 * and material values through SetParameter, and compares the recorded lines in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/material/MaterialParams.h"
#include "graphics/material/ShaderParamBinder.h"
#include "tests/graphics/material/MaterialFixture.h"

using testing::ElementsAre;

namespace {

void Set(Material& m, int32_t id, float value) { m.binders.SetParameter(1, id, &value); }

}  // namespace

TEST_F(MaterialTest, MatrixBindersRecordInBitOrder) {
  AddProgram("Mats", "/MtxP WV WVP");
  // With view and projection at identity, both products equal the world matrix, so each upload
  // shows its translation (2, 3, 4) in the last column. The second upload has only three
  // registers, c32 to c34.
  core.shaderParams.world = Mat44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}}};
  Mat44Identity(core.shaderParams.view);
  Mat44Identity(core.shaderParams.projection);
  core.shaderParams.matrixDirty = kDirtyAllMatrices;
  Material* m = Bound("Mats");
  // World x view x projection is the translation; uploads are transposed: row i = column i.
  EXPECT_THAT(Applied(*m), ElementsAre("VS c0=(1,0,0,2) c1=(0,1,0,3) c2=(0,0,1,4) c3=(0,0,0,1)",
                                       "VS c32=(1,0,0,2) c33=(0,1,0,3) c34=(0,0,1,4)"));
  delete m;
}

TEST_F(MaterialTest, GlobalBindersComputeLightEyeAndRim) {
  AddProgram("Globals", "/GblP LightVec2_PS EyePos_VS RimLight_PS UserFlag1_VS SkinningEnable");
  GlobalShaderParams& p = core.shaderParams;
  // The world turns 90 degrees about y and moves: x goes to -z.
  p.world = Mat44{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 0, 0, 1}}};
  Mat44Identity(p.view);
  p.matrixDirty = kDirtyAllMatrices;
  // Its length is 2, yet c70 holds a unit vector: the direction is normalised and negated, which
  // is why its zero parts print as -0.
  p.lightDirection[2] = Vec4{0, 0, 2, 0};  // light 2 shines along +z in the world
  p.lightDirection[0] = Vec4{0, 0, -1, 0};  // facing the camera: f = -1, g = 1
  p.rimColor = Vec4{1, 0.5f, 0, 2};
  p.rimStart = -0.5f;
  p.rimEnd = 0.25f;
  p.userFlags[1] = 1;
  p.skinningSwitch = 1;
  Material* m = Bound("Globals");
  // +z in the world is -x in the object; toward the light is +x. The eye at the world origin is
  // (0, 0, -5) in the object. Rim: R = (2, 1, 0) x 0.25; w = 0 + (0.25 - 0) x 1.
  EXPECT_THAT(Applied(*m), ElementsAre("VS b0=1", "PS c70=(1,-0,-0,-0)", "VS c76=(0,0,-5,1)",
                                       "PS c60=(0.5,0.25,0,0.25)", "VS b13=1"));
  delete m;
}

// The vertex rim register c78 gets the specular coefficient 2.5, like c77, while only the pixel
// rim c78 takes the rim coefficient 0.75.
TEST_F(MaterialTest, SpecularRecordsReachSpcAndTheVertexRimOnly) {
  AddProgram("Shiny", "/VsP Spc_VS Rim_VS\t/PsP Spc_PS Rim_PS");
  Material* m = Bound("Shiny");
  Set(*m, kParamSpcCoeff, 2.5f);
  Set(*m, kParamRimCoeff, 0.75f);
  EXPECT_THAT(Applied(*m), ElementsAre("VS c77=(2.5,8,0,0)", "VS c78=(2.5,8,0,0)",
                                       "PS c77=(2.5,8,0,0)", "PS c78=(0.75,8,0,0)"));
  delete m;
}

TEST_F(MaterialTest, DiffuseAndSpecularCombineWithTheLights) {
  AddProgram("Lit", "/PsP MatDif0_PS MatDif1_PS MatSpc0_PS MatAmbUni_PS MatAmb_PS SSS_PS");
  GlobalShaderParams& p = core.shaderParams;
  p.lightColor0[0] = Vec4{1, 0.5f, 0.25f, 2};
  p.lightColor0[1] = Vec4{0.5f, 0.5f, 0.5f, 4};
  p.lightColor1[0] = Vec4{1, 1, 1, 1};
  p.ambientColor[0] = p.ambientColor[1] = p.ambientColor[2] = Vec4{0.5f, 0.5f, 0.5f, 2};
  p.ambientDirty = kDirtyAllAmbient;
  Material* m = Bound("Lit");
  const float difGroup[4] = {0.5f, 1, 0.5f, 9};
  // Sets four values from id 82 in one call. The expected c65 is this diffuse times light colour 0
  // times its w: 0.5 × 1 × 2, 1 × 0.5 × 2 and 0.5 × 0.25 × 2 give (1, 1, 0.25), with alpha 1
  // rather than the 9. c68 is likewise 1 × 0.5 × 4 = 2.
  m->binders.SetParameter(4, 82, difGroup);
  Set(*m, kParamMatSpcR, 0.25f);
  Set(*m, kParamMatAmbR, 0.5f);
  // With three equal ambient colours K = 1: term 0 and 1 are 0, term 2 is K.
  EXPECT_THAT(Applied(*m),
              ElementsAre("PS c65=(1,1,0.25,1)", "PS c68=(2,2,2,1)", "PS c66=(0.25,1,1,1)",
                          "PS c59=(0.5,1,1,1)", "PS c61=(0,0,0,1)", "PS c62=(0,0,0,1)",
                          "PS c63=(0.5,1,1,1)", "PS c79=(1,0.25,0.125,0.5)"));
  delete m;
}

TEST_F(MaterialTest, GroupIdsAndTheAnimationChannel) {
  AddProgram("Cols", "/VsP TexScrl1_VS MatCol0_VS MatCol1_VS VsFlag Brush_VS");
  GlobalShaderParams& p = core.shaderParams;
  p.materialOverride[1] = Vec4{9, 9, 9, 9};
  p.materialOverride[5] = Vec4{0.5f, 0.25f, 0, 0};
  Material* m = Bound("Cols");
  const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(m->binders.SetParameter(4, 86, colour), 0);  // the last binder is not MatCol0
  Set(*m, kParamTexScrl0U + 2, 3);
  // A flag value of 0.9 records as b8=0, while 1 records as b9=1.
  Set(*m, kParamVsFlag0, 0.9f);
  Set(*m, kParamVsFlag0 + 1, 1);
  core.animationChannel = 0x20002;  // MatCol1 and TexScrl1 animated
  // While the channel animates them, c81 and c85 carry materialOverride[5] and [1] in place of the
  // material's own values.
  EXPECT_THAT(Applied(*m), ElementsAre("VS c81=(0.5,0.25,0,0)", "VS c84=(0.1,0.2,0.3,0.4)",
                                       "VS c85=(9,9,9,9)", "VS b8=0 b9=1 b10=0 b11=0",
                                       "VS c98=(6,3,6,3)"));
  core.animationChannel = 0;
  p.brushOverride = 1;
  p.brushBlend = 0.5f;
  p.brushOverrideVector = Vec4{8, 5, 6, 1};
  // With the channel cleared, c81 shows the scroll value 3 and c85 its default ones. With the
  // brush override on at blend 0.5, c98 moves halfway from (6, 3, 6, 3), its value in the first
  // apply, toward (8, 5, 6, 1), giving (7, 4, 6, 2).
  EXPECT_THAT(Applied(*m), ElementsAre("VS c81=(3,0,0,0)", "VS c84=(0.1,0.2,0.3,0.4)",
                                       "VS c85=(1,1,1,1)", "VS b8=0 b9=1 b10=0 b11=0",
                                       "VS c98=(7,4,6,2)"));
  float values[4] = {};
  EXPECT_EQ(m->binders.GetParameter(4, 87, values), 1);
  EXPECT_THAT(values, ElementsAre(1, 1, 1, 1));
  delete m;
}

TEST_F(MaterialTest, MatDifScaleIsKeptButNotUsed) {
  AddProgram("Dif", "/PsP MatDif0_PS");
  Material* m = Bound("Dif");
  const float scale = 5;
  // SetParameter reports one value stored at id 3, yet the MatDif0 upload stays at its default
  // ones.
  EXPECT_EQ(m->binders.SetParameter(1, 3, &scale), 1);
  EXPECT_THAT(Applied(*m), ElementsAre("PS c65=(1,1,1,1)"));
  delete m;
}

// A binder-pool handle carries 1 in its top byte, and freeing it twice leaves the count unchanged.
// Once every slot is taken, a new material still binds, but with both binder chains null.
TEST_F(MaterialTest, BinderPoolHandlesAndExhaustion) {
  ShaderParamBinderPool& pool = ShaderParamBinderPool::Instance();
  const uint32_t before = pool.Used();
  const uint32_t handle = pool.Alloc();
  EXPECT_EQ(handle >> 24, 1u);
  EXPECT_NE(pool.Slot(handle), nullptr);
  pool.Free(handle);
  pool.Free(handle);  // stale generation: ignored
  EXPECT_EQ(pool.Used(), before);
  EXPECT_EQ(pool.Slot(handle), nullptr);

  std::vector<uint32_t> taken;
  while (pool.Used() < ShaderParamBinderPool::kCapacity) taken.push_back(pool.Alloc());
  AddProgram("Full", "/MtxP WVP\t/PsP MatDif0_PS");
  Material* m = Bound("Full");
  EXPECT_EQ(m->binders.systemChain, nullptr);
  EXPECT_EQ(m->binders.materialChain, nullptr);
  delete m;
  for (uint32_t h : taken) pool.Free(h);
  EXPECT_EQ(pool.Used(), before);
}
