/*
 * Tests that a recorded command list, when played, turns each command into the expected calls on a
 * recording device, drops calls that repeat cached state, and resets the device afterwards. A
 * writer fills the list, `Play` sorts its runs by key and drives the device, and the device logs
 * each call as text or keeps its bindings for checking. The player's cache of sent state lasts for
 * the runs of one play and is reset with the device once the play ends. `PlayRun` plays one run
 * with no reset, so the cache can be inspected in between.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandListFixture.h"
#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "platform/video/RecordingDevice.h"

using platform::RecordingDevice;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Holds one device, one player bound to it, and one list whose writer is already open, so each
// test only records commands and plays them.
class PlayerTest : public testing::Test {
 protected:
  // The device is attached before anything plays; `Begin` must succeed or every later write to the
  // list fails.
  PlayerTest() : t(4096, 64) {
    player.SetDevice(&device);
    EXPECT_EQ(t.writer.Begin(), kOk);
  }

  // Ends the list, plays it and returns the calls before the state reset that follows playback.
  std::vector<std::string> Play() {
    EXPECT_EQ(t.writer.End(), kOk);
    device.ClearLog();
    player.Play(t.list);
    std::vector<std::string> calls = device.CallTexts();
    // The reset that follows playback starts with `GetDeviceCaps()`, so everything from that call
    // on is cut. If it is absent, `find` returns `end` and nothing is erased.
    const auto reset = std::find(calls.begin(), calls.end(), "GetDeviceCaps()");
    calls.erase(reset, calls.end());
    // Reopens the writer so that a test can record and play again without setting up the list a
    // second time.
    EXPECT_EQ(t.writer.Begin(), kOk);
    return calls;
  }

  RecordingDevice device;
  RenderCommandPlayer player;
  // Constructed last, after the device and player it is played into.
  TestList t;
};

}  // namespace

// One command of every operation and the device calls it becomes.
TEST_F(PlayerTest, EveryOperationReachesTheDeviceAsSpecified) {
  // One recording step paired with the exact call texts it must produce, in order.
  struct Case {
    const char* name;
    std::function<void(RenderCommandWriter&)> record;
    std::vector<std::string> calls;
  };
  const float plane[4] = {0.5f, -1, 2, 0};
  // Each case is recorded and played on its own, and the cache is reset after every play, so state
  // from one case cannot suppress calls in the next.
  const Case cases[] = {
      {"nops and inline data",
       [](RenderCommandWriter& w) {
         // Raw no-op command words of each no-op kind, written straight into reserved space.
         for (uint32_t op : {kOpNop, kOpNop3, kOpNop4})
           *w.Reserve(1) = CommandWord(RenderCommandOp(op));
         // Inline data lives in the list as a payload and produces no device call by itself.
         w.AllocInlineData(16, 40);
       },
       {}},
      {"clear",
       [](RenderCommandWriter& w) { w.Clear(7, 0xFF212021); },
       {"Clear(0, 7, 0xFF212021, 1, 0)"}},
      {"viewport",
       [](RenderCommandWriter& w) { w.SetViewport(16, 8, 1280, 720, 0.0f, 1.0f); },
       {"SetViewport(16, 8, 1280, 720, 0, 1)"}},
      {"render, stage and sampler states",
       [](RenderCommandWriter& w) {
         // Each of these forwards its arguments in the same order as a single device call.
         w.SetRenderState(22, 3);
         w.SetTextureStageState(1, 4, 2);
         w.SetSamplerState(5, 1, 3);
       },
       {"SetRenderState(22, 3)", "SetTextureStageState(1, 4, 2)", "SetSamplerState(5, 1, 3)"}},
      {"blend",
       [](RenderCommandWriter& w) { w.SetBlendState(0x06250625); },
       {"SetRenderState(27, 1)", "SetRenderState(171, 1)", "SetRenderState(19, 5)",
        "SetRenderState(20, 6)", "SetRenderState(209, 1)", "SetRenderState(207, 5)",
        "SetRenderState(208, 6)"}},
      {"draws",
       [](RenderCommandWriter& w) {
         *w.Reserve(1) = CommandWord(kOpNop);
         // A hand-built draw command: the argument of the command word carries the primitive type,
         // and the two following words are swapped into the call, so 10 and 30 become
         // `DrawPrimitive(4, 30, 10)`.
         uint32_t* c = w.Reserve(3);
         c[0] = 0x000B1204;  // only the low 8 bits of the argument are the type
         c[1] = 10;
         c[2] = 30;
         // The second argument moves to the end of the call and a 0 is placed after -4: `(5, 12,
         // -4, 100, 36)` becomes `(5, -4, 0, 100, 36, 12)`.
         w.DrawIndexedPrimitive(5, 12, -4, 100, 36);
       },
       {"DrawPrimitive(4, 30, 10)", "DrawIndexedPrimitive(5, -4, 0, 100, 36, 12)"}},
      {"user-memory draws",
       [](RenderCommandWriter& w) {
         // 36 bytes hold 3 vertices at a stride of 12, which is the amount the non-indexed draw
         // sends for one primitive of type 4.
         auto* vertices = static_cast<float*>(w.AllocInlineData(16, 3 * 12));
         auto* indices = static_cast<uint16_t*>(w.AllocInlineData(4, 6));
         w.DrawPrimitiveUP(4, 1, 12, vertices);
         // The logged payload of 42 bytes is the 36 vertex bytes plus the 6 index bytes allocated
         // above.
         w.DrawIndexedPrimitiveUP(4, 1, 12, 3, indices, vertices);
       },
       {"DrawPrimitiveUP(4, 1, <36 bytes>, 12)",
        "DrawIndexedPrimitiveUP(4, 0, 3, 1, <42 bytes>, 12)"}},
      {"stream, indices, FVF, declaration, shaders",
       [](RenderCommandWriter& w) {
         // The last argument, 9, is sent as the second argument of the device call, before 64 and
         // 28.
         w.SetStreamSource(2, 64, 28, 9);
         w.SetIndices(10);
         w.SetFVF(0x142);
         w.SetVertexDeclaration(11);
         w.SetVertexShader(12);
         w.SetPixelShader(13);
       },
       {"SetStreamSource(2, 9, 64, 28)", "SetIndices(10)", "SetFVF(322)",
        "SetVertexDeclaration(11)", "SetVertexShader(12)", "SetPixelShader(13)"}},
      {"shader constants: the low byte picks float, int or bool; bits 8-15 are ignored",
       [](RenderCommandWriter& w) {
         auto* data = static_cast<int32_t*>(w.AllocInlineData(16, 32));
         for (int i = 0; i < 8; ++i) data[i] = i + 1;
         // Low byte 1 selects the integer form: two registers of four values each send all 8 ints.
         // Low byte 2 selects the bool form, which sends one value per register.
         w.SetVertexShaderConstants(0x0101, 3, 2, data);
         w.SetVertexShaderConstants(0x0102, 4, 2, data);
         w.SetPixelShaderConstants(0x0001, 5, 1, data);
         w.SetPixelShaderConstants(0x0002, 6, 1, data);
         w.SetPixelShaderConstants(0x0003, 7, 1, data);  // no such kind: nothing
       },
       {"SetVertexShaderConstantI(3, [1, 2, 3, 4, 5, 6, 7, 8], 2)",
        "SetVertexShaderConstantB(4, [1, 2], 2)", "SetPixelShaderConstantI(5, [1, 2, 3, 4], 1)",
        "SetPixelShaderConstantB(6, [1], 1)"}},
      {"float constant writers",
       [](RenderCommandWriter& w) {
         const float registers[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         const int32_t flags[2] = {1, 0};
         // The typed writers choose the device form directly. Each float register carries four
         // values, so two registers send 8 floats.
         w.SetVertexShaderConstantF(10, registers, 2);
         w.SetVertexShaderConstantB(2, flags, 2);
         w.SetPixelShaderConstantF(0, registers + 4, 1);
         w.SetPixelShaderConstantB(3, flags);
       },
       {"SetVertexShaderConstantF(10, [1, 2, 3, 4, 5, 6, 7, 8], 2)",
        "SetVertexShaderConstantB(2, [1, 0], 2)", "SetPixelShaderConstantF(0, [5, 6, 7, 8], 1)",
        "SetPixelShaderConstantB(3, [1], 1)"}},
      {"texture and targets",
       [](RenderCommandWriter& w) {
         w.SetTexture(3, 20);
         w.SetRenderTarget(1, 21);
         w.SetDepthStencilSurface(22);
         // Stage 3 now holds 20, so unbinding it differs from the cache and still reaches the
         // device.
         w.SetTexture(3, 0);
       },
       {"SetTexture(3, 20)", "SetRenderTarget(1, 21)", "SetDepthStencilSurface(22)",
        "SetTexture(3, 0)"}},
      {"clip plane and depth bias",
       [&plane](RenderCommandWriter& w) {
         w.SetClipPlane(0, plane);
         // Both values reach the device as render states that carry the raw float bits: 0.25f is
         // 0x3E800000 and 2.0f is 0x40000000.
         w.SetDepthBias(0.25f, 2.0f);
       },
       {"SetClipPlane(0, 0.5, -1, 2, 0)", "SetRenderState(195, 0x3E800000)",
        "SetRenderState(175, 0x40000000)"}},
      {"transforms are sent transposed",
       [](RenderCommandWriter& w) {
         float m[16];
         for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
         // The matrix is filled row by row with 0 to 15, and the device receives it column by
         // column, so element 1 of the call is `m[4]`.
         w.SetTransform(kOpWorldTransform, m);
         w.SetTransform(kOpViewTransform, m);
         w.SetTransform(kOpProjectionTransform, m);
       },
       {"SetTransform(256, [0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15])",
        "SetTransform(2, [0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15])",
        "SetTransform(3, [0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15])"}},
      {"material and lights",
       [](RenderCommandWriter& w) {
         float material[17] = {};
         material[16] = 8.0f;
         uint8_t light[kLightRecordBytes] = {};
         // The material is 17 floats and is sent whole, including the trailing 8.
         w.SetMaterial(material);
         w.SetLight(2, light);
         w.LightEnable(2, 1);
       },
       {"SetMaterial([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8])",
        "SetLight(2, <104 bytes>)", "LightEnable(2, 1)"}},
      {"slots touch no device",
       [](RenderCommandWriter& w) {
         // Slot commands change only the player's cache; the `SlotsSetTheirFlagOnARepeatedValue`
         // test checks that cache.
         w.SetSlotA(1);
         w.ClearSlotA();
         w.SetSlotB(2);
         w.ClearSlotB();
       },
       {}},
  };
  // Runs every case against the same writer; the case name in the trace identifies which one
  // failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.record(t.writer);
    EXPECT_THAT(Play(), ElementsAreArray(c.calls));
  }
}

// Clear from a raw command: each channel is scaled by 255 and truncated, and alpha goes in the top
// byte. Alpha 0.25 gives 0x3F, red 0.5 gives 0x7F, green 1.0 gives 0xFF and blue 0 gives 0x00,
// which makes 0x3F7FFF00.
TEST_F(PlayerTest, ClearPacksTruncatedChannels) {
  uint32_t* c = t.writer.Reserve(kClearWords);
  // The command word's argument, 3, becomes the flags that follow the leading 0 in the call.
  c[0] = CommandWord(kOpClear, 3);
  c[1] = FloatBits(0.5f);  // 127.5 -> 127
  c[2] = FloatBits(1.0f);
  c[3] = FloatBits(0.0f);
  c[4] = FloatBits(0.25f);  // 63.75 -> 63
  // Depth value passed through unchanged, followed by the stencil value in the next word.
  c[5] = FloatBits(0.5f);
  c[6] = 3;
  EXPECT_THAT(Play(), ElementsAre("Clear(0, 3, 0x3F7FFF00, 0.5, 3)"));
}

TEST_F(PlayerTest, UserMemoryDrawsReadTheInlineCopy) {
  const float strip[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  float source[4][3];
  std::memcpy(source, strip, sizeof source);
  // Copies four 12-byte vertices into the list; on the device the call carries type 5, the count 2
  // and the stride 12.
  ASSERT_EQ(t.writer.DrawStripUP(2, source, 12, 4), kOk);
  source[0][0] = 99;  // the list holds its own copy
  Play();
  ASSERT_EQ(device.CountCalls("DrawPrimitiveUP"), 1u);
  const platform::DeviceCall& call = device.Calls()[0];
  EXPECT_THAT(call.args, ElementsAre(5u, 2u, 12u));
  // The device receives all 48 bytes, and they match the original strip rather than the changed
  // source.
  ASSERT_EQ(call.data.size(), sizeof strip);
  EXPECT_EQ(std::memcmp(call.data.data(), strip, sizeof strip), 0);
}

// Checks the values bound on the device, not the logged calls.
TEST_F(PlayerTest, ShaderConstantsLandInTheRegisters) {
  const float registers[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(t.writer.SetVertexShaderConstantF(20, registers, 2), kOk);
  const int32_t flag = 1;
  ASSERT_EQ(t.writer.SetPixelShaderConstantB(9, &flag), kOk);
  Play();
  // Two registers starting at 20 hold 1-4 and 5-8, so component 3 of register 21 is 8.
  EXPECT_EQ(device.Bindings().vertexConstantsF[21][3], 8.0f);
  EXPECT_EQ(device.Bindings().pixelConstantsB[9], 1);
}

// Only consecutive equal blend words are dropped. Turning blending off sends a single render
// state, not the full set.
TEST_F(PlayerTest, EqualBlendsReachTheDeviceOnceAndBlendOffOnlyDisables) {
  t.writer.SetBlendState(kBlendAdditive);
  t.writer.SetBlendState(kBlendAdditive);
  t.writer.SetBlendState(kBlendOff);
  t.writer.SetBlendState(kBlendOff);
  EXPECT_THAT(Play(), ElementsAre("SetRenderState(27, 1)", "SetRenderState(171, 1)",
                                  "SetRenderState(19, 5)", "SetRenderState(20, 2)",
                                  "SetRenderState(209, 1)", "SetRenderState(207, 5)",
                                  "SetRenderState(208, 2)", "SetRenderState(27, 0)"));
}

TEST_F(PlayerTest, FirstBlendOfAPlayAlwaysReachesTheDevice) {
  // The cache's blend word starts at 0, which no blend command carries, so even blending off
  // is sent at the start of a play.
  t.writer.SetBlendState(kBlendOff);
  EXPECT_THAT(Play(), ElementsAre("SetRenderState(27, 0)"));
}

// Setting the FVF clears the cached declaration and the reverse, so a declaration repeated with an
// FVF between them is sent again, while back-to-back repeats are dropped.
TEST_F(PlayerTest, DeclarationAndFvfForgetEachOther) {
  t.writer.SetVertexDeclaration(5);
  t.writer.SetFVF(0x142);
  t.writer.SetVertexDeclaration(5);
  EXPECT_THAT(Play(),
              ElementsAre("SetVertexDeclaration(5)", "SetFVF(322)", "SetVertexDeclaration(5)"));
  // Second play: the cache was reset after the first, so the FVF is sent once and the declaration
  // once.
  t.writer.SetFVF(0x142);
  t.writer.SetFVF(0x142);
  t.writer.SetVertexDeclaration(6);
  t.writer.SetVertexDeclaration(6);
  EXPECT_THAT(Play(), ElementsAre("SetFVF(322)", "SetVertexDeclaration(6)"));
}

// Each shader kind has its own cached handle; 0 differs from 3 and so is sent.
TEST_F(PlayerTest, RepeatedShadersAreDropped) {
  t.writer.SetVertexShader(3);
  t.writer.SetPixelShader(4);
  t.writer.SetVertexShader(3);
  t.writer.SetPixelShader(4);
  t.writer.SetVertexShader(0);
  EXPECT_THAT(Play(), ElementsAre("SetVertexShader(3)", "SetPixelShader(4)", "SetVertexShader(0)"));
}

// The cache holds a single stage-and-texture pair, so a change of stage between two equal binds
// resends the texture.
TEST_F(PlayerTest, OnlyBackToBackTexturesOnOneStageAreDropped) {
  t.writer.SetTexture(0, 7);
  t.writer.SetTexture(0, 7);
  t.writer.SetTexture(1, 7);
  t.writer.SetTexture(0, 7);
  EXPECT_THAT(Play(), ElementsAre("SetTexture(0, 7)", "SetTexture(1, 7)", "SetTexture(0, 7)"));
  // The cache starts as "stage 0, no texture": unbinding stage 0 first is dropped.
  t.writer.SetTexture(0, 0);
  // Stage 2 differs from the cached stage 0, so unbinding it reaches the device.
  t.writer.SetTexture(2, 0);
  EXPECT_THAT(Play(), ElementsAre("SetTexture(2, 0)"));
}

// The repeat in the second run is dropped within one play. The separate play that follows starts
// from a reset cache, so it sends the shader again.
TEST_F(PlayerTest, CacheLastsAcrossRunsOfOnePlayAndIsResetAfterIt) {
  t.writer.SetVertexShader(3);
  t.writer.SetCurrentKey(5);
  t.writer.BeginRun();
  t.writer.SetVertexShader(3);
  EXPECT_THAT(Play(), ElementsAre("SetVertexShader(3)"));
  t.writer.SetVertexShader(3);
  EXPECT_THAT(Play(), ElementsAre("SetVertexShader(3)"));
}

TEST_F(PlayerTest, ResetCacheForgetsWhatWasSent) {
  t.writer.SetPixelShader(4);
  ASSERT_EQ(t.writer.End(), kOk);
  // Play the run alone, as within a frame, then reset as after a device reset.
  player.PlayRun(t.list.Entries()[0].run);
  EXPECT_EQ(player.Cache().pixelShader, 4u);
  player.ResetCache();
  // A default-constructed cache, used to check that slot B also starts at the all-ones value.
  const RenderPlayerCache fresh;
  EXPECT_EQ(player.Cache().pixelShader, 0u);
  EXPECT_EQ(player.Cache().blendState, kBlendOff);
  EXPECT_EQ(player.Cache().textureWord, 0x00170000u);
  EXPECT_EQ(player.Cache().slotAValue, 0xFFFFFFFFu);
  EXPECT_EQ(fresh.slotBValue, 0xFFFFFFFFu);
}

// Runs are sorted by key and the sort keeps recording order among equal keys: keys 2 (runs 1 and
// 3) come before keys 9 (runs 0 and 2).
TEST_F(PlayerTest, RunsPlayInKeyOrderAndEqualKeysInRecordingOrder) {
  const uint32_t keys[] = {9, 2, 9, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    t.writer.SetCurrentKey(keys[i]);
    t.writer.BeginRun();
    t.writer.SetRenderState(100 + i, 0);
  }
  EXPECT_THAT(Play(), ElementsAre("SetRenderState(101, 0)", "SetRenderState(103, 0)",
                                  "SetRenderState(100, 0)", "SetRenderState(102, 0)"));
}

// Builds a second list with two runs under key 4 and merges it into the fixture's list, which
// already has its own key-4 run.
TEST_F(PlayerTest, FrameListEntriesPlayBeforeMergedEntriesOfTheSameKey) {
  TestList context(256, 8);
  ASSERT_EQ(context.writer.Begin(), kOk);
  context.writer.SetCurrentKey(4);
  context.writer.BeginRun();
  context.writer.SetRenderState(1, 1);
  context.writer.BeginRun();
  context.writer.SetRenderState(1, 2);
  ASSERT_EQ(context.writer.End(), kOk);

  t.writer.SetCurrentKey(4);
  t.writer.BeginRun();
  t.writer.SetRenderState(1, 0);
  ASSERT_EQ(t.writer.End(), kOk);
  // Merging happens after both lists are ended; the merged runs share key 4 with the existing run
  // but play after it.
  ASSERT_EQ(t.list.MergeFrom(context.list), kOk);
  device.ClearLog();
  player.Play(t.list);
  std::vector<std::string> calls = device.CallTexts();
  // Keeps only the first three calls, which drops the reset. If fewer than three were logged, the
  // padding of empty strings makes the match fail.
  calls.resize(3);
  EXPECT_THAT(calls,
              ElementsAre("SetRenderState(1, 0)", "SetRenderState(1, 1)", "SetRenderState(1, 2)"));
}

// Binds something in every category that the reset clears, then checks that it is unbound and that
// the list is emptied.
TEST_F(PlayerTest, PlayEmptiesTheListAndUnbindsEverything) {
  t.writer.SetRenderTarget(1, 30);
  t.writer.SetRenderTarget(3, 31);
  t.writer.SetDepthStencilSurface(32);
  t.writer.SetTexture(7, 33);
  t.writer.SetStreamSource(15, 0, 16, 34);
  t.writer.SetIndices(35);
  t.writer.SetVertexDeclaration(36);
  t.writer.SetVertexShader(37);
  t.writer.SetPixelShader(38);
  ASSERT_EQ(t.writer.End(), kOk);
  device.ClearLog();
  player.Play(t.list);

  EXPECT_EQ(t.list.WordCount(), 0u);
  EXPECT_EQ(t.list.EntryCount(), 0u);
  const platform::DeviceBindings& b = device.Bindings();
  // Render target 0 is pointed back at the device's back buffer instead of being nulled.
  EXPECT_EQ(b.renderTargets[0], RecordingDevice::kBackBuffer);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(b.renderTargets[i], 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.textures[i], 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b.streams[i].buffer, 0u);
  EXPECT_EQ(b.depthStencil, 0u);
  EXPECT_EQ(b.indices, 0u);
  EXPECT_EQ(b.declaration, 0u);
  EXPECT_EQ(b.vertexShader, 0u);
  EXPECT_EQ(b.pixelShader, 0u);

  // The reset's order: caps, targets 1-3, textures, streams, depth, then the four nulls.
  std::vector<std::string> calls = device.CallTexts();
  const auto reset = std::find(calls.begin(), calls.end(), "GetDeviceCaps()");
  ASSERT_NE(reset, calls.end());
  std::vector<std::string> tail(reset, calls.end());
  // 1 caps query, 3 targets, 8 textures, 16 streams, 1 depth surface and 4 nulls, 33 calls in all.
  ASSERT_EQ(tail.size(), 1u + 3 + 8 + 16 + 1 + 4);
  EXPECT_EQ(tail[1], "SetRenderTarget(1, 0)");
  EXPECT_EQ(tail[4], "SetTexture(0, 0)");
  // Streams start after 1 + 3 + 8 = 12 calls, so stream 15 is at 12 + 15 = 27.
  EXPECT_EQ(tail[12], "SetStreamSource(0, 0, 0, 0)");
  EXPECT_EQ(tail[27], "SetStreamSource(15, 0, 0, 0)");
  EXPECT_THAT(std::vector<std::string>(tail.end() - 5, tail.end()),
              ElementsAre("SetDepthStencilSurface(0)", "SetIndices(0)", "SetPixelShader(0)",
                          "SetVertexShader(0)", "SetVertexDeclaration(0)"));
  EXPECT_EQ(player.ResetDeviceState(), -1);
}

// The recorded effect has two passes, so the draw is issued once inside each pass.
TEST_F(PlayerTest, EffectDrawRunsEveryPassAndSkipsAnUnknownEffect) {
  platform::RecordingEffect effect(device, 2);
  device.RegisterEffect(40, &effect);
  // Technique 0x77 reaches the effect as 119; the draw arguments 8 and 12 are swapped in
  // `DrawPrimitive(4, 12, 8)`.
  t.writer.DrawEffect(4, 8, 12, 40, 0x77);
  // Effect 41 is not registered: after a failed lookup nothing else is sent for this draw, and
  // playback continues with the next command.
  t.writer.DrawEffect(4, 8, 12, 41, 0x77);
  t.writer.SetRenderState(7, 1);
  EXPECT_THAT(Play(),
              ElementsAre("LookupEffect(40)", "Effect::SetTechnique(119)", "Effect::Begin(0)",
                          "Effect::BeginPass(0)", "DrawPrimitive(4, 12, 8)", "Effect::EndPass()",
                          "Effect::BeginPass(1)", "DrawPrimitive(4, 12, 8)", "Effect::EndPass()",
                          "Effect::End()", "LookupEffect(41)", "SetRenderState(7, 1)"));
}

// Setting a slot to the value already cached sets its flag; a different value clears the flag and
// stores the value.
TEST_F(PlayerTest, SlotsSetTheirFlagOnARepeatedValue) {
  t.writer.SetSlotA(0xFFFFFFFFu);  // equal to the reset value
  ASSERT_EQ(t.writer.End(), kOk);
  // The cache starts at the reset value, so this first set counts as a repeat.
  player.PlayRun(t.list.Entries()[0].run);
  EXPECT_EQ(player.Cache().slotAFlag, 1u);
  // Empties the list so that the next `Entries()[0]` is the newly recorded run; the cache is kept
  // because only `PlayRun` is used.
  t.list.Rewind();
  ASSERT_EQ(t.writer.Begin(), kOk);
  t.writer.ClearSlotA();
  // After the clear, 5 differs from the cached value, so the flag drops to 0. The second
  // `SetSlotB(6)` repeats and sets slot B's flag.
  t.writer.SetSlotA(5);
  t.writer.SetSlotB(6);
  t.writer.SetSlotB(6);
  ASSERT_EQ(t.writer.End(), kOk);
  player.PlayRun(t.list.Entries()[0].run);
  EXPECT_EQ(player.Cache().slotAFlag, 0u);
  EXPECT_EQ(player.Cache().slotAValue, 5u);
  EXPECT_EQ(player.Cache().slotBFlag, 1u);
  EXPECT_EQ(player.Cache().slotBValue, 6u);
}

TEST_F(PlayerTest, AnUnknownOperationEndsTheRun) {
  t.writer.SetRenderState(7, 1);
  *t.writer.Reserve(1) = 0x00270000;
  t.writer.SetRenderState(7, 0);
  // A new run with its own key still plays after the run that stopped early.
  t.writer.SetCurrentKey(1);
  t.writer.BeginRun();
  t.writer.SetRenderState(14, 0);
  EXPECT_THAT(Play(), ElementsAre("SetRenderState(7, 1)", "SetRenderState(14, 0)"));
}

// With no device nothing can be called, but playback still consumes the list.
TEST_F(PlayerTest, PlayWithoutADeviceStillEmptiesTheList) {
  player.SetDevice(nullptr);
  t.writer.SetRenderState(7, 1);
  ASSERT_EQ(t.writer.End(), kOk);
  player.Play(t.list);
  EXPECT_EQ(t.list.EntryCount(), 0u);
  EXPECT_TRUE(device.Calls().empty());
}

// `Instance` returns the same object each time, and that object starts with no device.
TEST(RenderCommandPlayerInstance, IsOneGlobalPlayer) {
  EXPECT_EQ(&RenderCommandPlayer::Instance(), &RenderCommandPlayer::Instance());
  EXPECT_EQ(RenderCommandPlayer::Instance().GetDevice(), nullptr);
}
