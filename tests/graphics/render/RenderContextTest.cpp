/*
 * Tests the render context that records state changes through its writer while caching them, and
 * the sort keys that decide where recorded runs land. The fixture gives the context a command
 * buffer, resets its defaults, opens the writer and marks the cursor; `Recorded` decodes the words
 * written since the mark into short texts. Setters update the cached state and append commands.
 * Sort-key setters only change the current key until a run is opened, and the key stack, save slot
 * and layer prologue are checked against packed keys. A last group covers the core that owns two
 * contexts and alternates between them at each frame end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandDecoder.h"
#include "graphics/render/RenderContext.h"
#include "graphics/render/RenderCore.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The buffer must be allocated before `Begin`, and defaults are reset so that the cache holds
// known values.
class ContextTest : public testing::Test {
 protected:
  ContextTest() {
    EXPECT_EQ(context.AllocCommandBuffer(), kOk);
    context.ResetDefaults(1280, 720);
    EXPECT_EQ(context.Writer().Begin(), kOk);
    Mark();
  }
  // Records where the writer's cursor stands, as the start of the next span that `Recorded`
  // decodes.
  void Mark() { mark = context.List().Cursor(); }
  // The commands recorded since the last mark.
  std::vector<std::string> Recorded() {
    // Decodes only the words between the mark and the current cursor, then moves the mark so that
    // the next call sees only newer words.
    std::vector<std::string> words = DecodeWords(mark, context.List().Cursor());
    Mark();
    return words;
  }

  RenderContext context;
  const uint32_t* mark = nullptr;
};

}  // namespace

// Before `ResetDefaults` the role layers run 0 to 6 and all four blend slots are off. Afterwards
// the viewport takes its size from the arguments and every sampler, down to stage 15, gets default
// values.
TEST(RenderContext, ConstructionAndResetDefaults) {
  RenderContext context;
  EXPECT_FALSE(context.HasCommandBuffer());
  EXPECT_THAT(context.roleLayers, ElementsAre(0u, 1u, 2u, 3u, 4u, 5u, 6u));
  EXPECT_THAT(context.state.blend, ElementsAre(kBlendOff, kBlendOff, kBlendOff, kBlendOff));
  context.ResetDefaults(640, 480);
  const RenderStateCache& s = context.state;
  EXPECT_EQ(s.zEnable, 1u);
  EXPECT_EQ(s.zWriteEnable, 1u);
  EXPECT_EQ(s.zFunc, 4u);
  EXPECT_EQ(s.stencilFunc, 8u);
  EXPECT_EQ(s.stencilMask, 0xFFFFFFFFu);
  EXPECT_EQ(s.stencilPass, 1u);
  EXPECT_EQ(s.alphaFunc, 8u);
  EXPECT_THAT(s.colorWriteMask, ElementsAre(15u, 15u, 15u, 15u));
  EXPECT_EQ(s.cullMode, 3u);
  EXPECT_EQ(s.viewport.width, 640u);
  EXPECT_EQ(s.viewport.height, 480u);
  EXPECT_EQ(s.viewport.maxZ, 1.0f);
  EXPECT_EQ(s.samplers[15].minFilter, 1u);
  EXPECT_EQ(s.samplers[15].mipFilter, 0u);
  EXPECT_EQ(s.samplers[15].maxAnisotropy, 1u);
  EXPECT_EQ(s.samplers[15].addressW, 1u);
}

// With no command buffer, `Begin` and the writer's commands fail with `kRenderListFailure`, but
// setters still update the cache and committing a key does not fail.
TEST(RenderContext, WithoutABufferSettersOnlyCache) {
  RenderContext context;
  context.ResetDefaults(1280, 720);
  EXPECT_EQ(context.Writer().Begin(), kRenderListFailure);
  context.SetCullMode(1);
  context.CommitSortKey();
  EXPECT_EQ(context.state.cullMode, 1u);
  EXPECT_EQ(context.Writer().SetRenderState(7, 1), kRenderListFailure);
}

TEST_F(ContextTest, StateSettersRecordTheirStatesInOrder) {
  struct Case {
    const char* name;
    std::function<void(RenderContext&)> set;
    std::vector<std::string> words;
  };
  // Some setters record in a different order from their arguments: `SetStencilFunc(3, 9, ...)`
  // writes the 9 before the 3.
  const Case cases[] = {
      {"depth", [](RenderContext& c) { c.SetDepthState(0, 1); }, {"RS 7=0", "RS 14=1"}},
      {"stencil function",
       [](RenderContext& c) { c.SetStencilFunc(3, 9, 0xF0, 0x0F); },
       {"RS 57=9", "RS 56=3", "RS 58=240", "RS 59=15"}},
      {"stencil operations",
       [](RenderContext& c) { c.SetStencilOps(2, 3, 4); },
       {"RS 53=2", "RS 54=3", "RS 55=4"}},
      {"blend", [](RenderContext& c) { c.SetBlendState(kBlendAlpha); }, {"Blend 06250625"}},
      {"alpha test from the cache",
       [](RenderContext& c) {
         c.state.alphaFunc = 7;
         c.state.alphaRef = 128;
         c.ApplyAlphaTest();
       },
       {"RS 25=7", "RS 24=128"}},
      {"colour write masks",
       [](RenderContext& c) {
         // Target 0 and targets 1 to 3 use different state numbers: 168, then 190 to 192.
         for (uint32_t target = 0; target < 4; ++target) c.SetColorWriteMask(7, target);
       },
       {"RS 168=7", "RS 190=7", "RS 191=7", "RS 192=7"}},
      {"cull", [](RenderContext& c) { c.SetCullMode(2); }, {"RS 22=2"}},
      {"viewport",
       [](RenderContext& c) {
         c.SetViewport(ContextViewport{40, 0, 1200, 675, 0.0f, 1.0f});
       },
       {"Viewport 40,0 1200x675 0-1"}},
      {"anisotropic filter adds the anisotropy",
       [](RenderContext& c) { c.SetSamplerFilter(2, 3, 2, 2, 8); },
       {"SS 2:6=3", "SS 2:5=2", "SS 2:7=2", "SS 2:10=8"}},
      {"other filters do not",
       [](RenderContext& c) { c.SetSamplerFilter(1, 2, 2, 1, 8); },
       {"SS 1:6=2", "SS 1:5=2", "SS 1:7=1"}},
      {"address", [](RenderContext& c) { c.SetSamplerAddress(3, 3, 2); }, {"SS 3:1=3", "SS 3:2=2"}},
      {"stage 5 clamp",
       [](RenderContext& c) { c.ClampStage5Addressing(); },
       {"SS 5:1=3", "SS 5:2=3", "SS 5:3=3"}},
  };
  // Cases share one context and are decoded one at a time, so each case sees only its own words.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(context);
    EXPECT_THAT(Recorded(), ElementsAreArray(c.words));
  }
  // The Apply forms re-record the cache.
  context.ApplyDepthState();
  context.ApplyStencilFunc();
  context.ApplyStencilOps();
  EXPECT_THAT(Recorded(), ElementsAre("RS 7=0", "RS 14=1", "RS 57=9", "RS 56=3", "RS 58=240",
                                      "RS 59=15", "RS 53=2", "RS 54=3", "RS 55=4"));
  const RenderStateCache& s = context.state;
  EXPECT_EQ(s.blend[0], kBlendAlpha);
  EXPECT_EQ(s.viewport.x, 40u);
  EXPECT_EQ(s.samplers[2].maxAnisotropy, 8u);
  EXPECT_EQ(s.samplers[1].maxAnisotropy, 1u);
  EXPECT_EQ(s.samplers[5].addressW, 3u);
}

// Target 4 and stage 16 are past the end, so the calls record nothing and leave every byte of the
// cache unchanged.
TEST_F(ContextTest, OutOfRangeTargetsAndStagesAreIgnored) {
  const RenderStateCache before = context.state;
  context.SetColorWriteMask(0, 4);
  context.SetSamplerFilter(16, 2, 2, 2, 1);
  context.SetSamplerAddress(16, 3, 3);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(std::memcmp(&before, &context.state, sizeof before), 0);
}

// With near 0.1 and far 1000, a distance at near gives 0xFFFFD and one at far gives 0. Distances
// outside the range clamp to those two values.
TEST_F(ContextTest, SortDepthSpansNearToFarAndClamps) {
  struct Case {
    float distance;
    uint32_t depth;
  };
  const Case cases[] = {{0.1f, 0xFFFFD}, {1000.0f, 0}, {0.0f, 0xFFFFD}, {5000.0f, 0}};
  for (const Case& c : cases) {
    context.SetSortDepth(c.distance, 0.1f, 1000.0f);
    EXPECT_EQ(context.sortKey.depth, c.depth) << c.distance;
    EXPECT_EQ(SortKeyDepth(context.CurrentKey()), c.depth) << c.distance;
  }
  // Farther means smaller.
  uint32_t previous = 0xFFFFF;
  // Depth must fall strictly as the distance grows inside the range.
  for (float distance : {1.0f, 10.0f, 100.0f, 999.0f}) {
    context.SetSortDepth(distance, 0.1f, 1000.0f);
    EXPECT_LT(context.sortKey.depth, previous) << distance;
    previous = context.sortKey.depth;
  }
  // A degenerate range is not guarded, but stays defined.
  context.SetSortDepth(1.0f, 2.0f, 2.0f);
  EXPECT_LE(context.sortKey.depth, kSortDepthMask);
}

// The argument order is level, layer, pass, depth: `SetSortLayer(29)` replaces only the second
// field, which gives `PackDrawSortKey(7, 29, 12, 4)`.
TEST_F(ContextTest, FieldSettersChangeOnlyTheirBitsOfTheCurrentKey) {
  context.SetSortKey(1, 2, 3, 4);
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(1, 2, 3, 4));
  context.SetSortLayer(29);
  context.SetSortLevel(7);
  context.SetSortPass(12);
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(7, 29, 12, 4));
  EXPECT_EQ(context.sortKey.layer, 29u);
  EXPECT_TRUE(Recorded().empty());  // no run is opened
  // Committing opens a run, shown as "|", whose entry takes the current key.
  context.CommitSortKey();
  EXPECT_THAT(Recorded(), ElementsAre("|"));
  const RenderCommandList& list = context.List();
  EXPECT_EQ(list.Entries()[list.EntryCount() - 1].key, PackDrawSortKey(7, 29, 12, 4));
}

// Pushes keys with depths 1 to 31 to fill the stack.
TEST_F(ContextTest, KeyStackHolds31AndPopsToTheBottomSlotWhenEmpty) {
  for (uint32_t i = 0; i < 31; ++i) {
    context.SetSortKey(0, 0, 0, i + 1);
    context.PushSortKey();
  }
  EXPECT_EQ(context.KeyStackDepth(), 31u);
  context.SetSortKey(0, 0, 0, 99);
  // A 32nd push is dropped: the depth stays 31, and the next pop returns depth 31 instead of 99.
  context.PushSortKey();
  EXPECT_EQ(context.KeyStackDepth(), 31u);
  context.PopSortKey();
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(0, 0, 0, 31));
  EXPECT_EQ(context.sortKey.depth, 31u);
  for (uint32_t i = 0; i < 30; ++i) context.PopSortKey();
  EXPECT_EQ(context.sortKey.depth, 1u);
  EXPECT_EQ(context.KeyStackDepth(), 0u);
  context.SetSortKey(5, 5, 5, 5);
  context.PopSortKey();  // empty: the bottom slot
  // After the stack is emptied, popping reloads the bottom slot, which still holds the first key
  // pushed (depth 1).
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(0, 0, 0, 1));
  EXPECT_EQ(context.sortKey.level, 0u);
  EXPECT_TRUE(Recorded().empty());
}

// The key is packed when pushed, so fields wider than their bits are cut: layer 40 & 31 = 8, pass
// 17 & 15 = 1, and depth 0x123456 keeps its low 20 bits, 0x23456.
TEST_F(ContextTest, PushedKeyIsPackedFromTheFieldsAndPopRestoresAllFour) {
  context.SetSortKey(3, 40, 17, 0x123456);  // layer and pass wider than their bits
  context.PushSortKey();
  context.SetSortKey(7, 6, 12, 0);
  context.PopSortKey();
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(3, 40 & 31, 17 & 15, 0x23456));
  EXPECT_EQ(context.sortKey.layer, 8u);
  EXPECT_EQ(context.sortKey.pass, 1u);
  EXPECT_EQ(context.sortKey.depth, 0x23456u);
}

TEST_F(ContextTest, SaveAndRestoreSortKey) {
  context.SetSortKey(2, 3, 4, 5);
  context.SaveSortKey();
  context.SetSortKey(6, 7, 8, 9);
  // A single save slot, separate from the stack, that restores all four fields.
  context.RestoreSortKey();
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(2, 3, 4, 5));
  EXPECT_EQ(context.sortKey.pass, 4u);
}

TEST_F(ContextTest, ResetSortKeyOpensARunWithKeyZero) {
  context.SetSortKey(2, 3, 4, 5);
  // Resetting clears every field and also opens a run, whose entry has key 0.
  context.ResetSortKey();
  EXPECT_EQ(context.CurrentKey(), 0u);
  EXPECT_EQ(context.sortKey.level + context.sortKey.layer + context.sortKey.pass, 0u);
  const RenderCommandList& list = context.List();
  EXPECT_EQ(list.Entries()[list.EntryCount() - 1].key, 0u);
}

// The prologue writes seven runs: an opening run (depth 0) and a closing run (depth 0xFFFFF) for
// each of passes 5, 6 and 7, then an empty run on the main role's layer.
TEST_F(ContextTest, LayerPrologueFramesTheTranslucentPasses) {
  context.roleLayers[kRoleMain] = 9;
  context.SetDepthState(1, 0);  // Ze = 1, Zw = 0 at entry
  const uint32_t firstEntry = context.List().EntryCount();
  // The first argument becomes the layer and the second the level, so every pass key is
  // `PackDrawSortKey(2, 4, pass, 0 or 0xFFFFF)`.
  context.WriteLayerPrologue(4, 2);

  const RenderCommandList& list = context.List();
  ASSERT_EQ(list.EntryCount() - firstEntry, 7u);
  struct Run {
    DrawSortKey key;
    std::vector<std::string> words;
  };
  const Run expected[] = {
      {PackDrawSortKey(2, 4, 5, 0), {"Blend 02250225", "RS 7=1", "RS 14=0"}},
      {PackDrawSortKey(2, 4, 5, 0xFFFFF), {"Blend 01220122", "RS 7=1", "RS 14=0"}},
      {PackDrawSortKey(2, 4, 6, 0), {"Blend 02650265", "RS 7=1", "RS 14=0"}},
      {PackDrawSortKey(2, 4, 6, 0xFFFFF), {"Blend 01220122", "RS 7=1", "RS 14=0"}},
      {PackDrawSortKey(2, 4, 7, 0), {"Blend 06250625"}},
      {PackDrawSortKey(2, 4, 7, 0xFFFFF), {"Blend 01220122"}},
      {PackDrawSortKey(0, 9, 0, 0), {}},
  };
  for (uint32_t i = 0; i < 7; ++i) {
    const RenderSortEntry& entry = list.Entries()[firstEntry + i];
    EXPECT_EQ(entry.key, expected[i].key) << i;
    // The seventh run only switches the key, so its words are not checked.
    if (i < 6) {
      EXPECT_THAT(DecodeRun(entry.run), ElementsAreArray(expected[i].words)) << i;
    }
  }
  // The Z states that were cached on entry are left unchanged, blending ends off, and the current
  // key is the main-role key.
  EXPECT_EQ(context.state.zEnable, 1u);
  EXPECT_EQ(context.state.zWriteEnable, 0u);
  EXPECT_EQ(context.state.blend[0], kBlendOff);
  EXPECT_EQ(context.CurrentKey(), PackDrawSortKey(0, 9, 0, 0));
}

// A new core sets up context 1's viewport at 1280 wide, and creating buffers makes context 0
// current with the shader parameters writing through its writer.
TEST(RenderCore, ConstructsDefaultsAndAlternatesContexts) {
  RenderCore core;
  EXPECT_EQ(core.contexts[1].state.viewport.width, 1280u);
  EXPECT_EQ(core.drawParams.flags, 7u);
  EXPECT_EQ(core.drawParams.defaultTechnique, 3u);
  EXPECT_EQ(core.shaderParams.writer, nullptr);
  ASSERT_EQ(core.CreateCommandBuffers(), kOk);
  EXPECT_EQ(core.ContextIndex(), 0u);
  EXPECT_EQ(core.shaderParams.writer, &core.contexts[0].Writer());
  // The upload went into context 0 before any run was opened.
  EXPECT_GT(core.contexts[0].List().WordCount(), 0u);

  core.contexts[0].Writer().Begin();
  // `EndFrame` returns the list of the context that was current, then switches to the other
  // context and points the shader parameters at its writer.
  RenderCommandList* closed = core.EndFrame();
  EXPECT_EQ(closed, &core.contexts[0].List());
  EXPECT_EQ(core.ContextIndex(), 1u);
  EXPECT_EQ(&core.GetCurrentContext(), &core.contexts[1]);
  EXPECT_EQ(core.shaderParams.writer, &core.contexts[1].Writer());
  core.EndFrame();
  EXPECT_EQ(core.ContextIndex(), 0u);

  // Once the buffers are released, the writer has no state block and `EndFrame` has no list to
  // return.
  core.ReleaseCommandBuffers();
  EXPECT_FALSE(core.contexts[0].HasCommandBuffer());
  EXPECT_EQ(core.contexts[0].Writer().stateBlock, nullptr);
  EXPECT_EQ(core.EndFrame(), nullptr);
}

// With Z write on at entry the opening runs of passes 5 and 6 turn it off and their closing runs
// turn it back on; pass 7 leaves the Z states alone, and the cache ends as it began.
TEST_F(ContextTest, LayerPrologueRestoresZWriteOnAfterTheAdditiveAndSubtractivePasses) {
  // Each loop pass runs the prologue again on the same context; entries are counted from the index
  // where that pass began.
  context.roleLayers[kRoleMain] = 3;
  for (const uint32_t zEnable : {1u, 0u}) {
    SCOPED_TRACE(zEnable);
    context.SetDepthState(zEnable, 1);
    const uint32_t firstEntry = context.List().EntryCount();
    context.WriteLayerPrologue(6, 1);
    const RenderCommandList& list = context.List();
    ASSERT_EQ(list.EntryCount() - firstEntry, 7u);
    // The Z-enable value cached on entry is recorded unchanged in every run of passes 5 and 6.
    const std::string ze = "RS 7=" + std::to_string(zEnable);
    const std::vector<std::string> expected[6] = {
        {"Blend 02250225", ze, "RS 14=0"}, {"Blend 01220122", ze, "RS 14=1"},
        {"Blend 02650265", ze, "RS 14=0"}, {"Blend 01220122", ze, "RS 14=1"},
        {"Blend 06250625"},                {"Blend 01220122"},
    };
    for (uint32_t i = 0; i < 6; ++i) {
      EXPECT_THAT(DecodeRun(list.Entries()[firstEntry + i].run), ElementsAreArray(expected[i])) << i;
    }
    // Z write goes back to 1 because each closing run turns it on again.
    EXPECT_EQ(context.state.zEnable, zEnable);
    EXPECT_EQ(context.state.zWriteEnable, 1u);
  }
}
