/*
 * Checks what scene transitions and the black interlude draw, and what they do to sound. The
 * fixture points the scene draw target at a render core with a 640 x 480 screen, records a frame,
 * then plays its command list to a recording device and reads back the drawn vertices and the
 * blend states around them. Cover colours, screen corners, sort key placement and the alpha-blend
 * switch are compared with fixed values; the last test checks that the sound-fading transitions
 * lower every sound category as alpha rises.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCore.h"
#include "graphics/render/Renderer.h"
#include "platform/video/RecordingDevice.h"
#include "platform/video/RenderStates.h"
#include "scene/SceneDraw.h"
#include "scene/SceneInterlude.h"
#include "scene/SceneSound.h"
#include "scene/SceneTransition.h"

using platform::DeviceCall;
using platform::RecordingDevice;

namespace {

struct Vertex {
  float x, y, z;
  uint32_t colour;
};

// Records the scene manager's covers into a render core's current context over a 640 x 480
// screen and plays them to a recording device.
class SceneDrawTest : public testing::Test {
 protected:
  // The renderer and the player both use the recording device, and the writer is begun before any
  // cover records into it.
  SceneDrawTest() {
    Renderer::Instance().device = &device;
    player.SetDevice(&device);
    EXPECT_EQ(core.CreateCommandBuffers(), kOk);
    core.shaderParams.SetScreenSize(640, 480);
    EXPECT_EQ(Writer().Begin(), kOk);
    SetSceneDrawTarget({&core});
  }
  // Undone in reverse order so later tests do not draw into a released core.
  ~SceneDrawTest() override {
    SetSceneDrawTarget({});
    core.ReleaseCommandBuffers();
    Renderer::Instance().device = nullptr;
  }
  RenderCommandWriter& Writer() { return core.GetCurrentContext().Writer(); }
  RenderCommandList& List() { return core.GetCurrentContext().List(); }

  // Plays what was recorded; returns the device calls up to the reset after playback.
  std::vector<DeviceCall> Play() {
    EXPECT_EQ(Writer().End(), kOk);
    device.ClearLog();
    player.Play(List());
    std::vector<DeviceCall> calls = device.Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].name == "GetDeviceCaps") {
        calls.resize(i);
        break;
      }
    }
    return calls;
  }
  // The one quad drawn, with the blend states around it.
  std::vector<Vertex> DrawnQuad(const std::vector<DeviceCall>& calls) {
    std::vector<Vertex> quad;
    for (const DeviceCall& call : calls) {
      // Each cover is a triangle fan of two triangles with a 16-byte stride, the size of Vertex
      // (three floats and a 32-bit colour); if several quads are drawn, the last one is returned.
      if (call.name != "DrawPrimitiveUP") continue;
      EXPECT_EQ(call.args[0], platform::kPrimTriangleFan);
      EXPECT_EQ(call.args[1], 2u);
      EXPECT_EQ(call.args[2], 16u);
      quad.resize(call.data.size() / sizeof(Vertex));
      std::memcpy(quad.data(), call.data.data(), quad.size() * sizeof(Vertex));
    }
    return quad;
  }

  RecordingDevice device;
  RenderCommandPlayer player;
  RenderCore core;
};

TEST_F(SceneDrawTest, CoversBlendTheirColourByAlphaOverTheWholeScreen) {
  struct Case {
    SceneTransition* transition;
    float alpha;
    bool drawn;
    uint32_t colour;
  };
  // The colour's top byte is alpha times 255, truncated, over black or white: 0.5 gives 127 (7F),
  // 0.25 gives 63 (3F), 0.75 gives 191 (BF). A cut draws nothing at any alpha.
  const Case cases[] = {
      {new FadeBlackTransition, 0.0f, true, 0x00000000u},
      {new FadeBlackTransition, 0.5f, true, 0x7F000000u},
      {new FadeBlackTransition, 1.0f, true, 0xFF000000u},
      {new FadeWhiteTransition, 0.0f, true, 0x00FFFFFFu},
      {new FadeWhiteTransition, 0.5f, true, 0x7FFFFFFFu},
      {new FadeWhiteTransition, 1.0f, true, 0xFFFFFFFFu},
      {new FadeBlackSoundTransition, 0.25f, true, 0x3F000000u},
      {new FadeWhiteSoundTransition, 0.75f, true, 0xBFFFFFFFu},
      {new CutTransition, 1.0f, false, 0},
  };
  for (const Case& c : cases) {
    // Each transition is owned only for its case, so it is deleted when the iteration ends,
    // including on continue.
    std::unique_ptr<SceneTransition> transition(c.transition);
    transition->Draw(c.alpha);
    const std::vector<DeviceCall> calls = Play();
    // Play ended the writer, so it is begun again for the next case.
    ASSERT_EQ(Writer().Begin(), kOk);
    const std::vector<Vertex> quad = DrawnQuad(calls);
    if (!c.drawn) {
      EXPECT_TRUE(quad.empty());
      continue;
    }
    ASSERT_EQ(quad.size(), 4u) << c.alpha;
    // Corners run clockwise from the top-left and cover the whole screen at depth 0.
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad[i].x, corners[i][0]);
      EXPECT_EQ(quad[i].y, corners[i][1]);
      EXPECT_EQ(quad[i].z, 0.0f);
      EXPECT_EQ(quad[i].colour, c.colour) << std::hex << quad[i].colour;
    }
  }
}

TEST_F(SceneDrawTest, TheCoverIsAlphaBlendedAtTheTopLevelAndRestoresBlendingOff) {
  // A scene key is set first so the test can show that the cover records under its own key and
  // then restores the writer's key.
  Writer().SetCurrentKey(PackDrawSortKey(3, 2, 1, 5));
  FadeBlackTransition().Draw(1.0f);
  // Whatever is recorded after the cover keeps the scene's key.
  EXPECT_EQ(Writer().CurrentKey(), PackDrawSortKey(3, 2, 1, 5));
  EXPECT_EQ(Writer().End(), kOk);
  bool found = false;
  for (uint32_t i = 0; i < List().EntryCount(); ++i) {
    if (List().Entries()[i].key == PackDrawSortKey(7, 0, 12, 0)) found = true;
  }
  EXPECT_TRUE(found);
  // The cover's run is sorted last.
  EXPECT_EQ(List().Entries()[List().EntryCount() - 1].key, PackDrawSortKey(7, 0, 12, 0));
  // Rewound and begun again so the second draw plays on its own.
  List().Rewind();
  ASSERT_EQ(Writer().Begin(), kOk);

  FadeBlackTransition().Draw(0.5f);
  std::vector<std::string> texts;
  for (const DeviceCall& call : Play()) {
    if (call.name == "SetRenderState" && call.args[0] == platform::kRsAlphaBlendEnable) {
      texts.push_back(call.text);
    } else if (call.name == "DrawPrimitiveUP") {
      texts.push_back(call.name);
    }
  }
  // Blending is enabled only around the cover's draw and switched off after it;
  // kRsAlphaBlendEnable shows as 27 in the call text.
  EXPECT_THAT(texts, testing::ElementsAre("SetRenderState(27, 1)", "DrawPrimitiveUP",
                                           "SetRenderState(27, 0)"));
}

TEST_F(SceneDrawTest, TheBlackInterludeDrawsAnOpaqueBlackScreen) {
  BlackInterlude interlude;
  // The whole interlude lifecycle runs; the quad checked is the last one drawn, in opaque black.
  interlude.Attach();
  interlude.Begin();
  interlude.Update();
  interlude.Render();
  interlude.End();
  const std::vector<Vertex> quad = DrawnQuad(Play());
  ASSERT_EQ(quad.size(), 4u);
  for (const Vertex& v : quad) EXPECT_EQ(v.colour, 0xFF000000u);
}

TEST_F(SceneDrawTest, NothingIsRecordedWithoutAWriter) {
  // With no target the draws are dropped; the target is restored before Play so the empty list can
  // still be played.
  SetSceneDrawTarget({});
  FadeWhiteTransition().Draw(1.0f);
  BlackInterlude().Render();
  SetSceneDrawTarget({&core});
  EXPECT_TRUE(DrawnQuad(Play()).empty());
}

TEST(SceneTransitionSound, BeginResetsTheVolumeAndSoundKindsFadeIt) {
  struct Case {
    SceneTransition* transition;
    bool fadesSound;
  };
  const Case cases[] = {{new CutTransition, false},
                        {new FadeBlackTransition, false},
                        {new FadeWhiteTransition, false},
                        {new FadeBlackSoundTransition, true},
                        {new FadeWhiteSoundTransition, true}};
  for (const Case& c : cases) {
    std::unique_ptr<SceneTransition> transition(c.transition);
    // The volume is lowered before Begin so that the reset to 1 shows.
    SetAllSoundCategoryVolumes(0.3f);
    transition->Begin();
    EXPECT_EQ(GetAllSoundCategoryVolume(), 1.0f);
    transition->Update(0.25f);
    // Sound-fading kinds set every category volume to 1 minus alpha, so 0.25 gives 0.75 and 1.0
    // gives 0; the other kinds keep 1.
    EXPECT_EQ(GetAllSoundCategoryVolume(), c.fadesSound ? 0.75f : 1.0f);
    transition->Update(1.0f);
    EXPECT_EQ(GetAllSoundCategoryVolume(), c.fadesSound ? 0.0f : 1.0f);
  }
  // The setter clamps into 0 to 1: 7 is stored as 1 and -1 as 0.
  SetAllSoundCategoryVolumes(7.0f);
  EXPECT_EQ(GetAllSoundCategoryVolume(), 1.0f);
  SetAllSoundCategoryVolumes(-1.0f);
  EXPECT_EQ(GetAllSoundCategoryVolume(), 0.0f);
  SetAllSoundCategoryVolumes(1.0f);
}

}  // namespace
