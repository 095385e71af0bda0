#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CommandDecoder.h"
#include "CommandListFixture.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RecordingDevice.h"

namespace {

// One frame as the game layer runs it, with `draw` recording the scene; returns the closed list.
RenderCommandList* RecordFrame(const std::function<void(RenderContext&)>& draw) {
  RenderCore& core = Renderer::Instance().Core();
  core.shaderParams.renderWidth = 1280;
  core.shaderParams.renderHeight = 720;
  core.shaderParams.SetScreenSize(1280, 720);
  RenderContext& context = core.GetCurrentContext();
  context.BeginFrame();
  context.ResetSortKey();
  core.shaderParams.Upload();
  core.WriteFramePrologue(0, 0, 1280, 720);
  draw(context);
  return core.EndFrame();
}

size_t FindRun(const RenderCommandList& list, const std::string& word) {
  for (uint32_t i = 0; i < list.EntryCount(); ++i) {
    const std::vector<std::string> run = DecodeRun(list.Entries()[i].run);
    if (std::find(run.begin(), run.end(), word) != run.end()) return i;
  }
  return list.EntryCount();
}

}  // namespace

TEST(RendererFrame, FramesAlternateContextsAndDrawsSortBetweenThePrologueRuns) {
  Renderer& renderer = Renderer::Instance();
  ASSERT_EQ(renderer.CreateCommandBuffers(), kOk);
  EXPECT_EQ(renderer.ContextIndex(), 0u);
  renderer.meshDrawCount = 5;

  // A frame without draws: Begin's empty run, 8 levels x (6 state runs and the return to
  // level 0), and the run ResetSortKey opens for the upload and the frame prologue.
  RenderCommandList* empty = RecordFrame([](RenderContext&) {});
  EXPECT_EQ(renderer.meshDrawCount, 0u);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->EntryCount(), 1u + 8 * 7 + 1);
  uint32_t stateRuns = 0;
  for (uint32_t i = 0; i < empty->EntryCount(); ++i) {
    if (SortKeyPass(empty->Entries()[i].key) >= kPassAdditive) ++stateRuns;
  }
  EXPECT_EQ(stateRuns, 8u * 6u);
  EXPECT_EQ(renderer.ContextIndex(), 1u);
  empty->Rewind();

  // A translucent draw at the far distance (depth 0) still plays after the pass's opening run.
  RenderCommandList* closed = RecordFrame([](RenderContext& context) {
    context.SetSortPass(kPassAlphaBlend);
    context.SetSortDepth(1000.0f, 0.1f, 1000.0f);
    context.CommitSortKey();
    context.Writer().DrawPrimitive(4, 1, 0);
  });
  ASSERT_EQ(closed, &renderer.Core().contexts[1].List());
  EXPECT_EQ(renderer.ContextIndex(), 0u);

  // Into a frame list after its own prologue, and played.
  TestList frame(4096, 4096);
  ASSERT_EQ(frame.writer.Begin(), kOk);
  frame.writer.SetViewport(0, 0, 1280, 720, 0.0f, 1.0f);
  frame.writer.Clear(7, 0xFF212021);
  ASSERT_EQ(frame.writer.End(), kOk);
  ASSERT_EQ(frame.list.MergeFrom(*closed), kOk);
  closed->Rewind();

  const size_t draw = FindRun(frame.list, "Op 0B");
  ASSERT_LT(draw, frame.list.EntryCount());
  const RenderSortEntry* entries = frame.list.Entries();
  EXPECT_EQ(entries[draw].key, PackDrawSortKey(0, 0, kPassAlphaBlend, 0));
  EXPECT_THAT(DecodeRun(entries[draw - 1].run), testing::ElementsAre("Blend 06250625"));
  EXPECT_THAT(DecodeRun(entries[draw + 1].run), testing::ElementsAre("Blend 01220122"));
  // The frame list's own run (key 0) plays first.
  EXPECT_EQ(FindRun(frame.list, "Viewport 0,0 1280x720 0-1"), 0u);

  platform::RecordingDevice device;
  RenderCommandPlayer player;
  player.SetDevice(&device);
  player.Play(frame.list);
  const std::vector<std::string> calls = device.CallTexts();
  const auto drawCall = std::find(calls.begin(), calls.end(), "DrawPrimitive(4, 0, 1)");
  ASSERT_NE(drawCall, calls.end());
  // The alpha-blend setting of the opening run is the last blend before the draw.
  const auto lastSource =
      std::find(std::make_reverse_iterator(drawCall), calls.rend(), "SetRenderState(19, 5)");
  const auto lastDisable =
      std::find(std::make_reverse_iterator(drawCall), calls.rend(), "SetRenderState(27, 0)");
  EXPECT_LT(lastSource, lastDisable);
  EXPECT_EQ(device.Bindings().RenderState(platform::kRsCullMode), 3u);

  renderer.Core().ReleaseCommandBuffers();
}
