/*
 * Drives the trial and event result scenes frame by frame over the fixture's scene manager. The
 * tests check the scenes they request, the fades, each side's entry state and the calls they make
 * on the arcade bridge. RecordingBridge logs name-entry and game-over starts as strings.
 * OptionalRewardEvent serves as the event data source, giving one entry with a reward of 1500 or,
 * once present is cleared, no entry at all. SetUp installs both before any scene starts, TearDown
 * stops, unloads and releases the scene before detaching them, and every timing below counts
 * manager updates, one per frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/PlayerEntryState.h"
#include "scene/EventData.h"
#include "scene/SceneId.h"
#include "scene/flow/EventFlow.h"
#include "scene/flow/EventResult.h"
#include "scene/flow/TrialResult.h"
#include "tests/scene/flow/FlowFixture.h"

namespace {

class RecordingBridge : public ArcadeBridge {
 public:
  void NameEntryStart(int32_t side) override { calls.push_back("name " + std::to_string(side)); }
  void GameOverStart(int32_t side) override { calls.push_back("over " + std::to_string(side)); }
  void EnterSceneKind(SceneKind) override {}
  void LeaveSceneKind(SceneKind) override {}
  // Each call is kept as "name N" or "over N" in call order, so a test compares the whole sequence
  // at once.
  std::vector<std::string> calls;
};

// An event record with only its reward filled in.
class OptionalRewardEvent : public EventDataSource {
 public:
  // A zero-filled entry of kEventEntrySize bytes with the int32 1500 at byte offset 76, which the
  // event result shows as its reward.
  OptionalRewardEvent() : entry(kEventEntrySize, 0) {
    const int32_t amount = 1500;
    std::memcpy(&entry[76], &amount, 4);
  }
  int32_t Load() override { return 1; }
  void Release() override {}
  int32_t IsLoaded() const override { return 1; }
  int32_t Update() override { return 1; }
  // Clearing present makes the source report no entries and return null for index 0, as if the
  // data had gone.
  int32_t GetCount() const override { return present ? 1 : 0; }
  const uint8_t* GetEntry(int32_t index) const override {
    return present && index == 0 ? entry.data() : nullptr;
  }
  const uint8_t* GetResource(int32_t) const override { return nullptr; }
  const EventDate* GetDate() const override { return nullptr; }
  std::vector<uint8_t> entry;
  bool present = true;
};

// The result scenes run without their pictures here: Start and the tasks are driven directly
// over the fixture's scene manager, whose routers and probes show what the scenes request.
class ResultSceneTest : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    PlayerEntryState& entries = PlayerEntryState::Instance();
    entries.SetBridge(&bridge);
    for (int32_t side = 0; side < 2; ++side) {
      // Both sides start closed with 500 continue frames, so a test can see which side a scene
      // opens and that the scene zeroes those frames.
      entries.Side(side)->state = kEntryClosed;
      entries.Side(side)->continueFrames = 500;
    }
    EventFlow::SetEventSource(&event);
  }
  void TearDown() override {
    // The scene is stopped, unloaded and released before the event source and the bridge it was
    // given are detached.
    if (scene != nullptr) {
      scene->Stop();
      scene->Unload();
      scene->Release();
    }
    EventFlow::SetEventSource(nullptr);
    PlayerEntryState::Instance().SetBridge(nullptr);
    FlowFixture::TearDown();
  }

  template <typename T>
  T* StartScene(int32_t param) {
    // The parameter reaches the scene through the factory record together with the fixture's
    // manager.
    scene = CreateScene<T>(nullptr, -1, SceneFactoryRecord{manager, param});
    scene->Start();
    return static_cast<T*>(scene);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) manager->Update();
  }
  // Reads the id and parameter of the slot the manager last had requested.
  Requested LastRequest() {
    const SceneSlot* slot = manager->GetSlot(manager->GetLastRequested());
    return Requested{slot->id, slot->param};
  }
  EntrySide& Side(int32_t side) { return *PlayerEntryState::Instance().Side(side); }

  RecordingBridge bridge;
  OptionalRewardEvent event;
  Scene* scene = nullptr;
};

// Starting the scene already asks the trial flow for step 2, zeroes both continue counters and
// fades in, and parameter 7 becomes the shown character.
TEST_F(ResultSceneTest, TheTrialResultCongratulatesFor360FramesThenHoldsTheNameEntry) {
  context.localSide = 1;
  Side(1).state = kEntryPlaying;
  TrialResult* result = StartScene<TrialResult>(7);
  EXPECT_EQ(result->GetCharacter(), 7);
  EXPECT_EQ(LastRequest(), (Requested{kSceneTrialFlow, 2}));
  EXPECT_EQ(Side(0).continueFrames, 0);
  EXPECT_EQ(Side(1).continueFrames, 0);
  EXPECT_EQ(manager->GetFadeState(), kFadeIn);

  // Nothing happens before update 300, which fades out; update 360 opens the local side's name
  // entry.
  Frames(299);
  EXPECT_EQ(result->GetPhase(), -1);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Frames(1);  // frame 300: the picture fades out, nothing is activated
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  Frames(59);
  EXPECT_EQ(result->GetPhase(), -1);
  EXPECT_EQ(manager->GetSlot(manager->GetCurrent())->id, -1);
  Frames(1);  // frame 360: the name entry of the local side
  EXPECT_EQ(result->GetPhase(), TrialResult::kNameEntryPhase);
  EXPECT_EQ(manager->GetFadeState(), kFadeIn);
  EXPECT_EQ(Side(1).state, kEntryNameEntry);
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"name 1"}));

  // The entry finishes on the phase's 21st update, yet the fade waits for the 240th update counted
  // from the one that began the phase (20 + 1 + 218 + 1).
  Frames(20);
  Side(1).state = kEntryGameOver;  // the name was entered early
  Frames(1);
  EXPECT_EQ(result->GetPhase(), TrialResult::kNameEntryDone);
  Frames(218);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Frames(1);  // 240 frames of name entry: the fade to the trial flow's ranking step
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  // After 61 more updates the fade is complete, and the trial flow routes step 2 to the local
  // ranking with parameter 4.
  Frames(61);  // the trial flow started and asked for the ranking
  EXPECT_EQ(LastRequest(), (Requested{kSceneLocalRankingEvent, 4}));
}

// With lanPlay set, the name entry goes to side 0 even though the local side is 1, and side 1
// stays closed.
TEST_F(ResultSceneTest, InLanPlayTheTrialResultTakesTheNameOfSideZero) {
  context.lanPlay = 1;
  context.localSide = 1;
  Side(0).state = kEntryContinueOffer;
  TrialResult* result = StartScene<TrialResult>(25);
  EXPECT_EQ(result->GetCharacter(), -1);
  Frames(360);
  EXPECT_EQ(Side(0).state, kEntryNameEntry);
  EXPECT_EQ(Side(1).state, kEntryClosed);
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"name 0"}));
  // A name entry longer than 240 frames ends the scene as soon as it is done.
  Frames(400);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Side(0).state = kEntryGameOver;
  Frames(1);
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
}

// A card flag on player 0 with the event entry present makes a card holder, who is shown the
// entry's 1500; start also ends side 1 with a game over and asks the event flow for step 2.
TEST_F(ResultSceneTest, TheEventResultShowsTheRewardToACardHolder) {
  context.startSide = 1;
  Side(1).state = kEntryPlaying;
  context.matchResult.players[0].setup.cardFlag = 1;
  EventResult* result = StartScene<EventResult>(3);
  EXPECT_EQ(result->HasCard(), 1);
  EXPECT_EQ(result->GetShownReward(), 1500);
  EXPECT_EQ(LastRequest(), (Requested{kSceneEventFlow, 2}));
  EXPECT_EQ(Side(1).state, kEntryGameOver);
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"over 1"}));
  EXPECT_EQ(Side(0).continueFrames, 0);

  // The reward screen fades out on update 710 and the closing phase begins with a fade in on
  // update 770; its fade out comes on the 241st update after that.
  Frames(709);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Frames(1);
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  Frames(59);
  EXPECT_EQ(result->InClosingPhase(), 0);
  Frames(1);
  EXPECT_EQ(result->InClosingPhase(), 1);
  EXPECT_EQ(manager->GetFadeState(), kFadeIn);
  Frames(240);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Frames(1);
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  Frames(61);  // the event flow started and, with no credit left, went to the attract loop
  EXPECT_EQ(LastRequest(), (Requested{kSceneLogoMorbek, 0}));
}

// Without the event entry, HasCard and the shown reward read 0, and on update 330 the counter
// jumps from 329 to 710, the point where the card holder's screen fades.
TEST_F(ResultSceneTest, WithoutACardTheEventResultSkipsTheReward) {
  event.present = false;  // the event data went away meanwhile
  EventResult* result = StartScene<EventResult>(3);
  EXPECT_EQ(result->HasCard(), 0);
  EXPECT_EQ(result->GetShownReward(), 0);
  Frames(329);
  EXPECT_NE(manager->GetFadeState(), kFadeOut);
  Frames(1);  // from frame 329 straight to 710
  EXPECT_EQ(result->GetCounter(), 710);
  EXPECT_EQ(manager->GetFadeState(), kFadeOut);
  Frames(60);
  EXPECT_EQ(result->InClosingPhase(), 1);
}

// Only the top byte of the colour is non-zero in these cases: 0 up to frame 300, then 0x55 at 320
// and 0x7B at 329, reaching 0xA8 at 330 and holding it.
TEST(EventResultDarkening, TheCongratulationDarkensFromFrame300To330) {
  const struct {
    int32_t frame;
    uint32_t colour;
  } cases[] = {{0, 0}, {299, 0}, {300, 0}, {320, 0x55000000u}, {329, 0x7B000000u},
               {330, 0xA8000000u}, {700, 0xA8000000u}};
  for (const auto& c : cases) EXPECT_EQ(EventResult::DarkeningColour(c.frame), c.colour) << c.frame;
}

}  // namespace
