// The thanks page and the challenger notice over their sample content on the real GL device:
// the generator's files loaded by the file system's loader thread, the frame drawn, read back
// and written as a picture beside the test ("closing-thanks.png", "closing-notice.png").
#include <gtest/gtest.h>

#include "arcade/ArcadeSystem.h"
#include "scene/challenger/IntrusionNotice.h"
#include "scene/closing/ThanksPage.h"
#include "tests/scene/GlSampleSceneFixture.h"
#include "tools/datagen/ChallengerContent.h"
#include "tools/datagen/GameEndContent.h"

namespace {

class GlClosingScreensTest : public GlSampleSceneTest {
 protected:
  void BuildContent(datagen::DataTree& tree) override {
    datagen::BuildGameEndContent(tree);
    datagen::BuildChallengerContent(tree);
  }
  void TearDown() override {
    ReleaseIntrusionNotify();
    GlSampleSceneTest::TearDown();
  }

  // The share of pixels of a rectangle (fractions of the display) brighter than `level` in red.
  double Lit(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1,
             uint32_t level = 0x10) {
    return Share(pixels, x0, y0, x1, y1, [level](uint32_t p) { return ((p >> 16) & 0xFFu) > level; });
  }
};

TEST_F(GlClosingScreensTest, TheThanksPageShowsThePageAndTheWinCount) {
  ArcadeSystem::Instance().Config().peerType = kPeerMaster;
  scene = CreateScene<ThanksPage>(nullptr, -1, SceneFactoryRecord{manager, 12});
  scene->Load();
  ASSERT_TRUE(LoadUntil([this] { return scene->IsReady() != 0; }));
  scene->Start();
  ASSERT_EQ(static_cast<ThanksPage*>(scene)->GetShowCount(), 1);
  const std::vector<uint32_t> pixels = Snapshot(30, "closing-thanks.png");
  EXPECT_GT(Lit(pixels, 0.2f, 0.35f, 0.8f, 0.45f), 0.1);     // the thanks line
  EXPECT_GT(Lit(pixels, 0.67f, 0.05f, 0.82f, 0.15f), 0.3);   // the caption plate
  EXPECT_GT(Lit(pixels, 0.89f, 0.05f, 0.975f, 0.15f), 0.1);  // the digits 1 and 2
}

TEST_F(GlClosingScreensTest, TheChallengerNoticeShadesThePictureUnderItsBand) {
  LoadIntrusionNotify();
  ASSERT_EQ(IsIntrusionNotifyLoaded(), 1);
  ShowIntrusionNotify(manager->GetTaskGroup(0), manager->GetTaskGroup(1));
  const std::vector<uint32_t> pixels = Snapshot(60, "closing-notice.png", 0xFFC0C0C0u);
  // The grey picture is darkened by the shade but still shows at the top.
  EXPECT_GT(Lit(pixels, 0.0f, 0.0f, 1.0f, 0.1f, 0x20), 0.9);
  EXPECT_LT(Lit(pixels, 0.0f, 0.0f, 1.0f, 0.1f, 0x80), 0.1);
  EXPECT_GT(Lit(pixels, 0.3f, 0.4f, 0.7f, 0.5f, 0x80), 0.1);  // the headline
}

}  // namespace
