#include <gmock/gmock.h>

#include <filesystem>

#include "core/TaskList.h"
#include "platform/system/DebugOutput.h"
#include "scene/challenger/IntrusionLayout.h"
#include "tests/scene/challenger/ChallengerFixture.h"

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

TEST(IntrusionFade, BlackRisesFromClearToOpaqueOverTheFade) {
  EXPECT_EQ(IntrusionFadeColour(21), 0x00000000u);
  EXPECT_EQ(IntrusionFadeColour(0), 0xFF000000u);
  // t = 11/21 of 255 is 133.57, truncated.
  EXPECT_EQ(IntrusionFadeColour(10), 0x85000000u);
}

}  // namespace
