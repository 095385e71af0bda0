/*
 * Checks how a material's SetupRenderStates picks a draw sort key and sets render, sampler and
 * shader states for one sub-part, and how RestoreRenderStates puts them back. The fixture uses
 * identity world and view with a projection from 1 to 101, so a sub-part's reference z is its view
 * depth, and each sort key packs level, layer, pass and depth. Setup drains the recorded command
 * text first, so a test's next Recorded() holds only what that setup wrote. Results are read both
 * from that text and from the context's cached state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/material/MaterialParams.h"
#include "graphics/model/ModelFormat.h"
#include "graphics/render/DrawSortKey.h"
#include "tests/graphics/material/MaterialFixture.h"

using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::Not;

namespace {

// Fixture: a material bound to the White program, draw flags that use materials and sort by depth,
// and all matrices marked dirty so the projection is uploaded.
class DrawStatesTest : public MaterialTest {
 protected:
  DrawStatesTest() {
    GlobalShaderParams& p = core.shaderParams;
    Mat44Identity(p.world);
    Mat44Identity(p.view);
    // near 1, far 101
    Mat44PerspectiveFovLH(p.projection, 1.0f, 1.0f, 1.0f, 101.0f);
    p.matrixDirty = kDirtyAllMatrices;
    core.drawParams.flags = kDrawUseMaterials | kDrawSortByDepth;
    material.BindProgram("m", "White", 0);
  }
  RenderContext& Context() { return core.GetCurrentContext(); }
  // A sub-part whose reference point is at view depth z.
  ModelSubPartRecord SubPartAt(float z) {
    ModelSubPartRecord record = {};
    record.referencePoint[2] = z;
    record.referencePoint[3] = 1;
    return record;
  }
  // Recorded() is called here only to discard what earlier steps recorded.
  int32_t Setup(float z = 51) {
    const ModelSubPartRecord record = SubPartAt(z);
    Recorded();
    return material.SetupRenderStates(core, &record, nullptr, nullptr);
  }

  Material material;
};

// Level, layer and pass exactly; the depth within the rounding of near and far, which the
// projection matrix gives back only to a few ulps.
void ExpectKey(DrawSortKey key, uint32_t level, uint32_t layer, uint32_t pass, uint32_t depth) {
  EXPECT_EQ(SortKeyLevel(key), level);
  EXPECT_EQ(SortKeyLayer(key), layer);
  EXPECT_EQ(SortKeyPass(key), pass);
  EXPECT_NEAR(static_cast<double>(SortKeyDepth(key)), static_cast<double>(depth), 2.0);
}

}  // namespace

TEST_F(DrawStatesTest, OpaqueMaterialSortsNearFirstAndRestoresItsKey) {
  Context().SetSortKey(1, 0, 0, 77);
  EXPECT_EQ(Setup(51), 0);
  EXPECT_EQ(material.keyChosen, 1);
  // far - z = 50 of the range 1..101: depth 0xFFFFE - (0.49 x 1048573 + 1).
  const uint32_t depth = 0xFFFFE - static_cast<uint32_t>(0.49f * 1048573.0f + 1.0f);
  // Traced: 0.49 x 1048573 + 1 truncates to 513801, and 1048574 - 513801 gives 534773; the
  // caller's level 1 stays and the pass is 0.
  ExpectKey(Context().CurrentKey(), 1, 0, 0, depth);
  material.RestoreRenderStates(core);
  // Restoring brings back the caller's whole key, depth 77 included.
  EXPECT_EQ(Context().CurrentKey(), PackDrawSortKey(1, 0, 0, 77));
}

TEST_F(DrawStatesTest, TranslucentPassesByBlendType) {
  struct Case {
    uint8_t type;
    uint32_t pass;
    uint32_t depth;
  };
  // Type 0 sorts far first (z 51 is half way); 1 and 2 keep the depth; 3 keeps the pass and
  // takes far - z.
  const uint32_t half = 0xFFFFE - static_cast<uint32_t>(0.5f * 1048573.0f + 1.0f);
  // half traces to 1048574 - 524287 = 524287 and farMinus to 534773; types 1 and 2 expect the
  // caller's depth 33.
  const uint32_t farMinus = 0xFFFFE - static_cast<uint32_t>(0.49f * 1048573.0f + 1.0f);
  const Case cases[] = {{0, 7, half}, {1, 5, 33}, {2, 6, 33}, {3, 2, farMinus}};
  for (const Case& c : cases) {
    material.renderFlags.flags = kFlagAlphaBlend | kFlagAlphaTest;
    material.renderFlags.blendType = c.type;
    // Setup replaces the key, so each case starts again from level 0, pass 2, depth 33.
    Context().SetSortKey(0, 0, 2, 33);
    Setup(51);
    SCOPED_TRACE(int(c.type));
    ExpectKey(Context().CurrentKey(), 0, 0, c.pass, c.depth);
    material.RestoreRenderStates(core);
  }
}

// An alpha-tested part without blending sorts in pass 4 from either pass a key is chosen in,
// near parts first; without alpha test the caller's pass stays.
TEST_F(DrawStatesTest, AlphaTestedOpaquePartsSortInPassFour) {
  const uint32_t farMinus = 0xFFFFE - static_cast<uint32_t>(0.49f * 1048573.0f + 1.0f);
  struct Case {
    uint32_t flags;
    uint32_t callerPass;
    uint32_t pass;
  };
  // With alpha test the pass becomes 4 whether the caller had 0 or 2; without it the caller's pass
  // comes back unchanged, and the depth is far - z in every case.
  const Case cases[] = {{kFlagAlphaTest, 0, 4}, {kFlagAlphaTest, 2, 4}, {0, 0, 0}, {0, 2, 2}};
  for (const Case& c : cases) {
    material.renderFlags.flags = c.flags;
    Context().SetSortKey(0, 0, c.callerPass, 33);
    Setup(51);
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " caller pass " << c.callerPass);
    EXPECT_EQ(material.keyChosen, 1);
    ExpectKey(Context().CurrentKey(), 0, 0, c.pass, farMinus);
    material.RestoreRenderStates(core);
  }
}

TEST_F(DrawStatesTest, BlendTypeThreeRecordsNoBlendWhenAKeyWasChosen) {
  material.renderFlags.flags = kFlagAlphaBlend;
  material.renderFlags.blendType = 3;
  Context().SetSortKey(0, 0, 0, 0);
  Setup();
  // No recorded line may start with Blend.
  EXPECT_THAT(Recorded(), Not(Contains(testing::StartsWith("Blend"))));
}

TEST_F(DrawStatesTest, OtherPassesKeepTheCallersKeyAndGetTheBlendFromTheMaterial) {
  material.renderFlags.flags = kFlagAlphaBlend;
  material.renderFlags.blendType = 1;
  // With the caller's layer 3 and pass 4 no key is chosen, and the whole caller key must stay as
  // it was.
  Context().SetSortKey(0, 3, 4, 9);
  Setup();
  EXPECT_EQ(material.keyChosen, 0);
  EXPECT_EQ(Context().CurrentKey(), PackDrawSortKey(0, 3, 4, 9));
  // Setup records the material's blend value and restore records a different one; both are matched
  // as text.
  EXPECT_THAT(Recorded(), Contains("Blend 02250225"));
  material.RestoreRenderStates(core);
  EXPECT_THAT(Recorded(), Contains("Blend 01220122"));
}

TEST_F(DrawStatesTest, AlphaSortMaskTakesTheDepthOfTheLastTranslucentDraw) {
  material.renderFlags.flags = kFlagAlphaBlend;
  Context().SetSortKey(0, 0, 0, 0);
  // A plain translucent draw at z 26 sets a depth; the two masked draws at z 90 must each get that
  // same depth instead of their own.
  Setup(26);
  const uint32_t first = SortKeyDepth(Context().CurrentKey());
  material.RestoreRenderStates(core);
  material.renderFlags.flags = kFlagAlphaBlend | kFlagAlphaSortMask;
  for (int i = 0; i < 2; ++i) {
    Setup(90);
    EXPECT_EQ(SortKeyDepth(Context().CurrentKey()), first);
    material.RestoreRenderStates(core);
  }
}

TEST_F(DrawStatesTest, LayersFollowTheFlags) {
  struct Case {
    uint16_t flags;
    uint32_t drawFlags;
    RenderLayerRole role;
  };
  // Each flag set maps to a role whose layer comes from the context's roleLayers; draw flag 0x10
  // moves a plain alpha-blended material from the main role to the blend-only role.
  const Case cases[] = {
      {kFlagBlur | kFlagLowRez, 0, kRoleBlur0},
      {kFlagLowRez | kFlagNoEdge, 0, kRoleLowRez},
      {kFlagLowRezSmoke, 0, kRoleLowRezSmoke},
      {kFlagShimmer, 0, kRoleNoEdge},
      {kFlagAlphaBlend, 0x10, kRoleBlendOnly},
      {kFlagAlphaBlend, 0, kRoleMain},
  };
  for (const Case& c : cases) {
    material.renderFlags.flags = c.flags;
    core.drawParams.flags = kDrawUseMaterials | kDrawSortByDepth | c.drawFlags;
    // Every case starts from the main role's layer.
    Context().SetSortKey(0, Context().roleLayers[kRoleMain], 0, 0);
    Setup();
    EXPECT_EQ(SortKeyLayer(Context().CurrentKey()), Context().roleLayers[c.role]) << c.flags;
    material.RestoreRenderStates(core);
  }
}

TEST_F(DrawStatesTest, TwoSidedMaterialKeepsTheCullModeAndAsksForTwoDraws) {
  material.renderFlags.flags = kFlagBackFace | kFlagTwoSided;
  // Two-sided returns 1 and leaves cull mode 3; back face alone returns 0 and sets cull 1, and
  // restore brings back 3.
  EXPECT_EQ(Setup(), 1);
  EXPECT_EQ(Context().state.cullMode, 3u);
  material.renderFlags.flags = kFlagBackFace;
  EXPECT_EQ(Setup(), 0);
  EXPECT_EQ(Context().state.cullMode, 1u);
  material.RestoreRenderStates(core);
  EXPECT_EQ(Context().state.cullMode, 3u);
}

TEST_F(DrawStatesTest, AlphaTestDepthMaskAndShimmerAreRestored) {
  material.renderFlags.flags = kFlagAlphaTest | kFlagZWriteMask | kFlagShimmer;
  material.renderFlags.alphaRef = 0x40;
  Setup();
  const std::vector<std::string> setup = Recorded();
  // alphaRef 0x40 shows up in the records as RS 24=64, in decimal.
  EXPECT_THAT(setup, IsSupersetOf({"RS 15=1", "RS 25=7", "RS 24=64", "RS 190=8", "RS 7=1",
                                   "RS 14=0", "RS 190=7"}));
  EXPECT_EQ(Context().state.zWriteEnable, 0u);
  material.RestoreRenderStates(core);
  EXPECT_EQ(Context().state.alphaTestEnable, 0u);
  EXPECT_EQ(Context().state.alphaFunc, 8u);
  EXPECT_EQ(Context().state.zWriteEnable, 1u);
  EXPECT_EQ(Context().state.colorWriteMask[1], 15u);  // not the shimmer mask
}

TEST_F(DrawStatesTest, TextureFilterCodesHoldForTheDrawOnly) {
  // filterMask 4 has only bit 2 set, so only stage 2 takes filterCodes[2]; anisotropy 8 holds for
  // the draw, and after restore the three filters are back to 1, 1 and 0.
  material.renderFlags.filterMask = 4;
  material.renderFlags.filterCodes[2] = 3;
  Setup();
  EXPECT_THAT(Recorded(), IsSupersetOf({"SS 2:6=3", "SS 2:5=2", "SS 2:7=2", "SS 2:10=8"}));
  EXPECT_EQ(Context().state.samplers[2].maxAnisotropy, 8u);
  material.RestoreRenderStates(core);
  EXPECT_EQ(Context().state.samplers[2].minFilter, 1u);
  EXPECT_EQ(Context().state.samplers[2].magFilter, 1u);
  EXPECT_EQ(Context().state.samplers[2].mipFilter, 0u);
}

TEST_F(DrawStatesTest, GlareAndDepthRangeSwitches) {
  GlobalShaderParams& p = core.shaderParams;
  p.glareSwitch = 1;
  p.depthRangeSwitch = 1;
  p.depthRangeStart = 2;
  p.depthRangeEnd = 6;
  p.glareColor = Vec4{1, 0, 0, 1};
  material.renderFlags.flags = kFlagGlare;
  Setup();
  // With both switches on, setup sets pixel bools b3 and b4, sends the glare colour to c48 and the
  // depth range start 2 and end 6 to c50 beside 1.5 and -0.25; restore turns both bools off.
  EXPECT_THAT(Recorded(),
              IsSupersetOf({"PS b3=1", "PS c48=(1,0,0,1)", "PS b4=1", "VS c50=(2,6,1.5,-0.25)"}));
  material.RestoreRenderStates(core);
  EXPECT_THAT(Recorded(), IsSupersetOf({"PS b3=0", "PS b4=0"}));
  // Glare with alpha test turns the depth range off for the draw and masks target 1.
  material.renderFlags.flags = kFlagGlare | kFlagAlphaTest;
  Setup();
  EXPECT_EQ(p.depthRangeSwitch, 0);
  EXPECT_EQ(Context().state.colorWriteMask[1], 7u);
  material.RestoreRenderStates(core);
  EXPECT_EQ(p.depthRangeSwitch, 1);
  EXPECT_EQ(Context().state.colorWriteMask[1], 15u);
}

// Apply records the vertex shader, then the pixel shader, then one entry per binder in the program
// text; with two binders that makes four records, the last setting c84 to white.
TEST_F(DrawStatesTest, ApplyBindsTheProgramThenTheBinders) {
  AddProgram("Cols", "/MtxP WVP\t/PsP MatCol0_PS");
  Material cols;
  ASSERT_EQ(cols.BindProgram("c", "Cols", 0), kOk);
  Recorded();
  cols.Apply(core);
  const std::vector<std::string> words = Recorded();
  ASSERT_EQ(words.size(), 4u);
  EXPECT_THAT(words[0], testing::StartsWith("VShader"));
  EXPECT_THAT(words[1], testing::StartsWith("PShader"));
  EXPECT_THAT(words[3], "PS c84=(1,1,1,1)");
}
