#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/TaskList.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "graphics/2d/SpritePackage.h"
#include "graphics/render/RenderCommandPlayer.h"
#include "graphics/render/RenderCore.h"
#include "platform/system/DebugOutput.h"
#include "scene/challenger/IntrusionLayout.h"
#include "tests/scene/challenger/ChallengerFixture.h"
#include "tests/support/DrawnQuads.h"
#include "tests/support/SpriteInk.h"

namespace {

using ComIntrusionTest = ChallengerFixture;

// Frames of the screen's update until its task has ended itself (a bound of 1000).
int FramesUntilEnded(LoggingSceneManager& manager) {
  int frames = 0;
  while (IsComIntrusionRunning() != 0 && frames < 1000) {
    manager.Update();
    ++frames;
  }
  return frames;
}

class DebugLines : public platform::DebugSink {
 public:
  DebugLines() { platform::SetDebugSink(this); }
  ~DebugLines() override { platform::SetDebugSink(nullptr); }
  void Write(const char* text) override { all += text; }
  std::string all;
};

TEST_F(ComIntrusionTest, AVariantOtherThanRivalOrSecretChangesNothing) {
  ASSERT_EQ(LoadComIntrusion(kComIntrusionRival, 1), 0);
  ASSERT_TRUE(WaitFor([] { return ComIntrusionReady() == 1; }));
  EXPECT_EQ(LoadComIntrusion(2), 1);
  EXPECT_EQ(LoadComIntrusion(-1), 1);
  EXPECT_EQ(GetComIntrusionVariant(), kComIntrusionRival);
  EXPECT_EQ(ComIntrusionReady(), 1);
}

// The rival screen animates 181 frames and fades 21; the secret one animates 181 frames.
TEST_F(ComIntrusionTest, EachScreenEndsItsOwnUpdateAfterItsFrames) {
  const struct {
    int32_t variant;
    int frames;
  } cases[] = {{kComIntrusionRival, 202}, {kComIntrusionSecret, 181}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    ASSERT_EQ(LoadComIntrusion(c.variant), 0);
    EXPECT_EQ(ComIntrusionReady(), 0);  // the loader has not run yet
    ASSERT_TRUE(WaitFor([] { return ComIntrusionReady() == 1; }));
    ShowComIntrusion(Updates(), Renders());
    ASSERT_NE(GetComIntrusionUpdateTask(), nullptr);
    TaskHandle update = GetComIntrusionUpdateTask();
    TaskHandle render = GetComIntrusionRenderTask();
    EXPECT_STREQ(Updates()->GetTaskName(&update), "COM INTRUSION UPDATE");
    EXPECT_STREQ(Renders()->GetTaskName(&render), "COM INTRUSION RENDER");
    EXPECT_EQ(IsComIntrusionLayoutBound(), 1);
    EXPECT_EQ(FramesUntilEnded(*manager), c.frames);
    // The picture stays until the battle scene stops the screen.
    EXPECT_NE(GetComIntrusionRenderTask(), nullptr);
    ReleaseComIntrusion();
    EXPECT_EQ(GetComIntrusionRenderTask(), nullptr);
    EXPECT_EQ(IsComIntrusionLayoutBound(), 0);
  }
}

TEST_F(ComIntrusionTest, TheLayoutOfTheScreenModeIsBound) {
  const struct {
    int32_t screenMode;
    const char* layout;
  } cases[] = {{0, "Intrusion"}, {kScreenMode640, "Intrusion_640"}};
  for (const auto& c : cases) {
    GameContext::Instance().screenMode = c.screenMode;
    ASSERT_EQ(LoadComIntrusion(kComIntrusionSecret, 1), 0);
    ASSERT_EQ(ComIntrusionReady(), 1);
    ShowComIntrusion(Updates(), Renders());
    EXPECT_STREQ(GetComIntrusionLayoutName(), c.layout);
    StopComIntrusion();
    EXPECT_EQ(GetComIntrusionUpdateTask(), nullptr);
    EXPECT_EQ(GetComIntrusionRenderTask(), nullptr);
  }
}

TEST_F(ComIntrusionTest, AMissingPackageDoesNotHoldTheBattleAndShowsNothing) {
  std::filesystem::remove(root_.Root() / "Game" / "Intrusion" / "rival.emz");
  DebugLines debug;
  ASSERT_EQ(LoadComIntrusion(kComIntrusionRival), 0);
  ASSERT_TRUE(WaitFor([] { return ComIntrusionReady() == 1; }));
  EXPECT_NE(debug.all.find("Game\\Intrusion\\rival.emz"), std::string::npos);
  ShowComIntrusion(Updates(), Renders());
  EXPECT_EQ(IsComIntrusionLayoutBound(), 0);
  EXPECT_EQ(FramesUntilEnded(*manager), 202);
}

TEST_F(ComIntrusionTest, AShowWithoutALoadRunsItsTimeWithNothingBound) {
  ShowComIntrusion(Updates(), Renders());
  EXPECT_EQ(IsComIntrusionLayoutBound(), 0);
  EXPECT_EQ(FramesUntilEnded(*manager), 202);
}

// The quads an announcement's draw gives the recording device.
std::vector<DrawnQuad> DrawnAnnouncement(const IntrusionLayout& layout, platform::RecordingDevice& device) {
  RenderCore core;
  std::vector<DrawnQuad> quads;
  if (core.CreateCommandBuffers() != kOk) return quads;
  RenderCommandWriter& writer = core.GetCurrentContext().Writer();
  if (writer.Begin() == kOk) {
    layout.Draw(core, 0, -1);  // no shade, no fade
    if (writer.End() == kOk) {
      device.ClearLog();
      RenderCommandPlayer::Instance().SetDevice(&device);
      RenderCommandPlayer::Instance().Play(core.GetCurrentContext().List());
      RenderCommandPlayer::Instance().SetDevice(nullptr);
      quads = DrawnQuads(device.Calls());
    }
  }
  core.ReleaseCommandBuffers();
  return quads;
}

// Each announcement of the sample packages stands in the middle of its own screen, on the screen
// a cabinet's display gives the sprites (the wide design on a 16:9 display; on a 4:3 display the
// 640 x 480 set, whose layout is made for that screen): the band across the whole width, the
// headline and its line centred on it, and the sprites' screen as it was once the layout is done.
// Drawn, each quad lands on the display's picture (the size of the layout's screen) where the
// layout placed it; the 640 x 480 set projected through the 4:3 display's own 960 x 720 sprite
// screen would end two thirds of the way across, above the picture's middle.
TEST_F(ComIntrusionTest, EachAnnouncementStandsInTheMiddleOfItsScreen) {
  const struct {
    int32_t screenMode;
    uint32_t displayWidth, displayHeight;
    float width, height;
  } cases[] = {{0, 1280, 720, 1280.0f, 720.0f}, {kScreenMode640, 640, 480, 640.0f, 480.0f}};
  SpriteManager& sprites = SpriteManager::Instance();
  for (const char* name : {"intrusion", "rival", "secret"}) {
    SpritePackage package;
    ASSERT_TRUE(package.Open("Game\\Intrusion", name)) << name;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " on a " + std::to_string(c.displayWidth) + " x " +
                   std::to_string(c.displayHeight) + " display");
      sprites.SetScreenForDisplay(c.displayWidth, c.displayHeight);
      ScreenRect display;
      sprites.GetScreenRect(&display);
      IntrusionLayout layout;
      ASSERT_TRUE(layout.CreateList());
      layout.Bind(package.GetLayoutData(), package.GetTextureList(), c.screenMode);
      ASSERT_TRUE(layout.IsBound());
      for (int i = 0; i < 40; ++i) layout.Update();  // the band has opened, the headline has popped in
      const LayoutNode* root = layout.GetNode();
      for (const char* part : {"band", "headline", "subline"}) {
        const LayoutNode* node = root->FindChild(part);
        ASSERT_NE(node, nullptr) << part;
        const ScreenBox box = SpriteQuadBox(*node->GetSprite());
        EXPECT_NEAR(box.CentreX(), c.width / 2.0f, 1.0f) << part << " " << box.Describe();
        EXPECT_TRUE(box.Inside(ScreenBox{-1.0f, 0.0f, c.width + 1.0f, c.height})) << part << " " << box.Describe();
        if (std::string(part) == "band") {
          EXPECT_NEAR(box.right - box.left, c.width, 1.0f) << "across the whole screen";
        }
      }
      const std::vector<DrawnQuad> quads = DrawnAnnouncement(layout, device_);
      ASSERT_FALSE(quads.empty());
      for (const DrawnQuad& quad : quads) {
        const ScreenBox drawn = quad.OnPicture(c.width, c.height);
        EXPECT_TRUE(std::abs(drawn.left - quad.given.left) <= 1.0f && std::abs(drawn.right - quad.given.right) <= 1.0f &&
                    std::abs(drawn.top - quad.given.top) <= 1.0f && std::abs(drawn.bottom - quad.given.bottom) <= 1.0f)
            << "placed at " << quad.given.Describe() << ", drawn at " << drawn.Describe();
      }
      const ScreenBox all = DrawnOnPicture(quads, c.width, c.height);
      EXPECT_NEAR(all.right - all.left, c.width, 1.0f) << "the band drawn across the picture: " << all.Describe();
      ScreenRect after;
      sprites.GetScreenRect(&after);
      EXPECT_EQ(after.width, display.width);
      EXPECT_EQ(after.height, display.height);
      SafeMargins margins;
      sprites.GetSafeMargins(&margins);
      EXPECT_EQ(margins.right, 1280.0f);
      EXPECT_EQ(margins.bottom, 720.0f);
    }
    package.Release();
  }
  sprites.SetScreenRect(nullptr);
}

TEST(IntrusionFade, BlackRisesFromClearToOpaqueOverTheFade) {
  EXPECT_EQ(IntrusionFadeColour(21), 0x00000000u);
  EXPECT_EQ(IntrusionFadeColour(0), 0xFF000000u);
  // t = 11/21 of 255 is 133.57, truncated.
  EXPECT_EQ(IntrusionFadeColour(10), 0x85000000u);
}

}  // namespace
