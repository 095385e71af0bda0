// The result scenes over their sample content on the real GL device: the files written by the
// content generator, loaded by the file system's loader thread, the scene started and run, its
// frame drawn, read back and written as a picture beside the test ("result-trial.png",
// "result-event.png").
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "menu/UserAssetBank.h"
#include "scene/EventData.h"
#include "scene/flow/EventFlow.h"
#include "scene/flow/EventResult.h"
#include "scene/flow/TrialResult.h"
#include "tests/scene/GlSampleSceneFixture.h"
#include "tools/datagen/ResultContent.h"
#include "tools/datagen/UserContent.h"

namespace {

// An event record whose reward is 2750 with title 9.
class TitleRewardEvent : public EventDataSource {
 public:
  TitleRewardEvent() : entry(kEventEntrySize, 0) {
    const int32_t amount = 2750, title = 9;
    std::memcpy(&entry[76], &amount, 4);
    std::memcpy(&entry[80], &title, 4);
  }
  int32_t Load() override { return 1; }
  void Release() override {}
  int32_t IsLoaded() const override { return 1; }
  int32_t Update() override { return 1; }
  int32_t GetCount() const override { return 1; }
  const uint8_t* GetEntry(int32_t index) const override { return index == 0 ? entry.data() : nullptr; }
  const uint8_t* GetResource(int32_t) const override { return nullptr; }
  const EventDate* GetDate() const override { return nullptr; }
  std::vector<uint8_t> entry;
};

class GlResultSceneTest : public GlSampleSceneTest {
 protected:
  void BuildContent(datagen::DataTree& tree) override {
    datagen::BuildResultContent(tree);
    datagen::BuildUserContent(tree);
  }
  void SetUp() override {
    GlSampleSceneTest::SetUp();
    if (HasFatalFailure()) return;
    UserAssetBank::Instance()->LoadAll();
    EventFlow::SetEventSource(&event);
  }
  void TearDown() override {
    EventFlow::SetEventSource(nullptr);
    ReleaseScene();
    UserAssetBank::Instance()->ReleaseAll();
    GlSampleSceneTest::TearDown();
  }

  // Loads the scene through its own Load and IsReady, then starts it.
  template <typename T>
  T* Open(int32_t character) {
    scene = CreateScene<T>(nullptr, -1, SceneFactoryRecord{manager, character});
    scene->Load();
    // The reward title comes from the user asset bank, loaded at game start.
    if (!LoadUntil([this] { return UserAssetBank::Instance()->AllLoaded() && scene->IsReady() != 0; })) {
      return nullptr;
    }
    scene->Start();
    return static_cast<T*>(scene);
  }

  // The share of pixels of a rectangle (fractions of the display) that are not black.
  double Lit(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1) {
    return Share(pixels, x0, y0, x1, y1, [](uint32_t p) { return (p & 0xFFFFFFu) > 0x101010u; });
  }

  TitleRewardEvent event;
};

TEST_F(GlResultSceneTest, TheTrialResultShowsTheCharacterAndThenTheGameOverBackdrop) {
  TrialResult* result = Open<TrialResult>(4);
  ASSERT_NE(result, nullptr) << Messages();
  EXPECT_EQ(result->IsMusicLoaded(), 1);
  ASSERT_NE(result->GetCongratulationNode(), nullptr);
  const std::vector<uint32_t> congratulation = Snapshot(120, "result-trial.png");
  EXPECT_GT(Lit(congratulation, 0.0f, 0.0f, 1.0f, 1.0f), 0.9);  // the background fills the screen
  // The name entry's backdrop: black around the picture in the middle.
  const std::vector<uint32_t> backdrop = Snapshot(300, "result-trial-name-entry.png");
  EXPECT_EQ(result->GetPhase(), TrialResult::kNameEntryDone);
  EXPECT_LT(Lit(backdrop, 0.0f, 0.0f, 0.05f, 0.05f), 0.01);
  EXPECT_GT(Lit(backdrop, 0.3f, 0.4f, 0.7f, 0.6f), 0.5);
}

TEST_F(GlResultSceneTest, TheEventResultShowsTheRewardToACardHolder) {
  context.matchResult.players[0].setup.cardFlag = 1;
  EventResult* result = Open<EventResult>(9);
  ASSERT_NE(result, nullptr) << Messages();
  EXPECT_EQ(result->GetShownReward(), 2750);
  const std::vector<uint32_t> plate = Snapshot(420, "result-event-title.png");
  EXPECT_GT(Lit(plate, 0.42f, 0.6f, 0.58f, 0.7f), 0.8);  // the title picture on the frame
  const std::vector<uint32_t> amount = Snapshot(180, "result-event.png");
  EXPECT_GT(Lit(amount, 0.3f, 0.55f, 0.7f, 0.75f), 0.3);  // the frame with the amount
}

}  // namespace
