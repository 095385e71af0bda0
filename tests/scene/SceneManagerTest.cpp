/*
 * Drives SceneManager over a test scene table whose scenes log each call (Load, IsReady, Start,
 * Stop, Unload, Release and their update and render tasks) into the shared TestSceneWorld log.
 * Each frame is Update then Render, and that frame's log is compared with an expected sequence,
 * which pins down the order of loading, starting, stopping and deleting across the sixteen slots.
 * Logging transitions and interludes write into the same log, so fades and the waiting screen can
 * be placed within a frame. World settings change a scene's behaviour per table entry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TaskList.h"
#include "core/TaskManager.h"
#include "scene/SceneInterlude.h"
#include "scene/SceneManager.h"
#include "scene/SceneTable.h"
#include "scene/SceneTransition.h"
#include "scene/TestScenes.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using Log = std::vector<std::string>;

// An interlude that logs its calls into the scene log.
class LoggingInterlude : public SceneInterlude {
 public:
  void Attach() override { Note("attach"); }
  void Begin() override { Note("begin"); }
  void End() override { Note("end"); }
  void Render() override { Note("render"); }
  void Update() override { Note("update"); }

 protected:
  void DrawBackground() override {}

 private:
  static void Note(const char* what) { TestSceneWorld::Get().Note(std::string("interlude ") + what); }
};

// A transition that logs its calls, with alpha in hundredths.
class LoggingTransition : public SceneTransition {
 public:
  void Begin() override { Note("begin", -1.0f); }
  void Draw(float alpha) override { Note("draw", alpha); }
  void Update(float alpha) override { Note("update", alpha); }

 protected:
  void DrawColour(float) override {}
  void FadeVolume(float) override {}

 private:
  // Begin passes -1 so no alpha is written; otherwise alpha is rounded to hundredths, so 0.25
  // gives 25 and 1.0 gives 100.
  static void Note(const char* what, float alpha) {
    std::string entry = std::string("transition ") + what;
    if (alpha >= 0.0f) entry += " " + std::to_string(static_cast<int>(alpha * 100.0f + 0.5f));
    TestSceneWorld::Get().Note(entry);
  }
};

class SceneManagerTest : public testing::Test {
 protected:
  // The world and its live-scene count are reset before each manager is built, so TearDown can
  // check that every scene created was deleted with the manager.
  void SetUp() override {
    World().Reset();
    World().live = 0;
    manager = new SceneManager(World().Table(), kSceneTableSize);
  }
  void TearDown() override {
    delete manager;
    EXPECT_EQ(World().live, 0);
  }

  static TestSceneWorld& World() { return TestSceneWorld::Get(); }

  // One frame: Update then Render; returns what happened.
  Log Frame() {
    manager->Update();
    manager->Render();
    // Take returns and drains the log, so each frame's entries are seen once.
    return World().Take();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // What the game module does at start: scene `id` becomes current two frames later.
  void Boot(int32_t id) {
    manager->StopAll();
    manager->Request(id, 0, 0);
    // ActivateNext marks the request to start as soon as it is ready rather than only preload.
    manager->ActivateNext();
    Frames(2);
  }

  int32_t State(int32_t slot) { return manager->GetSlot(slot)->state; }
  int32_t Mode(int32_t slot) { return manager->GetSlot(slot)->mode; }
  int32_t Id(int32_t slot) { return manager->GetSlot(slot)->id; }

  SceneManager* manager = nullptr;
};

TEST_F(SceneManagerTest, ConstructionNamesTheListsAndSetsTheInitialFields) {
  ASSERT_NE(manager->GetTaskGroup(0), nullptr);
  ASSERT_NE(manager->GetTaskGroup(1), nullptr);
  EXPECT_STREQ(manager->GetTaskGroup(0)->GetName(), "EVENT UPDATE");
  EXPECT_STREQ(manager->GetTaskGroup(1)->GetName(), "EVENT RENDER");
  EXPECT_EQ(manager->GetTaskGroup(2), nullptr);
  EXPECT_EQ(manager->GetTaskGroup(-1), nullptr);
  // All sixteen slots start empty with id -1; out-of-range slot and task group indexes return
  // nullptr.
  EXPECT_EQ(manager->GetSlotCount(), 16);
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(Id(i), -1);
    EXPECT_EQ(State(i), kSceneStateNone);
  }
  EXPECT_EQ(manager->GetSlot(16), nullptr);
  EXPECT_EQ(manager->GetSlot(-1), nullptr);
  EXPECT_EQ(manager->GetCurrentState(), 0);
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle);
  // An idle manager reports alpha 1.0, no transition selected (-1) and interlude 0 selected.
  EXPECT_EQ(manager->GetFadeAlpha(), 1.0f);
  EXPECT_EQ(manager->GetTransitionIndex(), -1);
  EXPECT_EQ(manager->GetInterludeIndex(), 0);
}

TEST_F(SceneManagerTest, TheBootRequestLoadsThenStartsAndRunsTasksInTheStartFrame) {
  manager->StopAll();
  manager->Request(0, 7, 0);
  manager->ActivateNext();
  // The first request after StopAll goes to slot 1, after the current slot 0, and keeps its
  // parameter; ActivateNext has set its mode.
  EXPECT_EQ(State(1), kSceneStateLoadRequested);
  EXPECT_EQ(Mode(1), kSceneModeActivate);
  EXPECT_EQ(manager->GetSlot(1)->param, 7);

  EXPECT_THAT(Frame(), ElementsAre("A Load"));
  EXPECT_EQ(State(1), kSceneStateLoading);
  // Readiness, start and the first run of the new scene's tasks all happen in one frame; after
  // starting, the slot's mode falls back to preload.
  EXPECT_THAT(Frame(), ElementsAre("A IsReady", "A Start", "A update", "A render"));
  EXPECT_EQ(State(1), kSceneStateRunning);
  EXPECT_EQ(Mode(1), kSceneModePreload);
  EXPECT_EQ(manager->GetCurrent(), 1);
  EXPECT_EQ(manager->GetCurrentState(), kSceneStateRunning);
  EXPECT_THAT(Frame(), ElementsAre("A update", "A render"));
}

// The observer is a callback without captures, so the ids it hears are kept in this global.
std::vector<int32_t> observedStarts;

TEST_F(SceneManagerTest, TheStartObserverHearsOfEachStartOnceAndOnlyOfStarts) {
  observedStarts.clear();
  SceneManager::SetStartObserver([](int32_t id) { observedStarts.push_back(id); });
  // A's Start requests B, which then only preloads.
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 0); };
  manager->StopAll();
  manager->Request(0, 0, 0);
  manager->ActivateNext();
  Frame();
  EXPECT_THAT(observedStarts, IsEmpty()) << "loading is not starting";
  Frame();
  EXPECT_THAT(observedStarts, ElementsAre(0));
  Frames(2);
  EXPECT_THAT(observedStarts, ElementsAre(0)) << "a preloaded successor has not started";
  manager->StopCurrent();
  manager->ActivateNext();
  Frames(2);
  EXPECT_THAT(observedStarts, ElementsAre(0, 1));
  // With the observer cleared, Boot's restart of A is not recorded.
  SceneManager::SetStartObserver(nullptr);
  Boot(0);
  EXPECT_EQ(Id(manager->GetCurrent()), 0);
  EXPECT_THAT(observedStarts, ElementsAre(0, 1));
}

TEST_F(SceneManagerTest, RequestsWithoutAFactoryAreIgnored) {
  // Ids whose table entry has no factory or that lie outside the table create no scene and leave
  // the last requested id at 0.
  for (int32_t id : {4, 33, 34, 44, 45, -1, 1000}) {
    manager->Request(id, 0, 0);
    EXPECT_EQ(manager->GetLastRequested(), 0) << id;
  }
  EXPECT_EQ(World().live, 0);
}

TEST_F(SceneManagerTest, ASuccessorPreloadsAndTakesOverWhenTheFadeOutCoversTheScreen) {
  // Entry 1 gets the logging transition so the fade's calls show in the log.
  manager->SetTransition(1, new LoggingTransition);
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 0); };
  Boot(0);
  // B, requested by A's Start in the boot frame, loads on the next frame and is ready on the one
  // after, while A keeps running.
  EXPECT_THAT(Frame(), ElementsAre("B Load", "A update", "A render"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "A update", "A render"));
  EXPECT_EQ(State(2), kSceneStateReady);

  // Speed 0.25 with a final 1 that activates the successor once the screen is covered: alpha steps
  // 0.25, 0.5, 0.75, 1.0.
  manager->FadeOut(1, 0.25f, 1);
  EXPECT_THAT(World().Take(), ElementsAre("transition begin"));
  // The transition update follows the scene update and its draw follows the scene render, so the
  // cover lies over the scene.
  EXPECT_THAT(Frame(), ElementsAre("A update", "transition update 25", "A render",
                                   "transition draw 25"));
  Frames(2);
  // The fourth step covers the screen: A stops, B is activated.
  EXPECT_THAT(Frame(), ElementsAre("A update", "transition update 100", "A Stop",
                                   "transition draw 100"));
  EXPECT_EQ(State(1), kSceneStateStopRequested);
  EXPECT_EQ(Mode(2), kSceneModeActivate);
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle);
  // The finished fade-out keeps its transition selected.
  EXPECT_EQ(manager->GetTransitionIndex(), 1);
  // Next frame: A is unloaded and deleted, B starts and runs; the cover stays drawn.
  EXPECT_THAT(Frame(), ElementsAre("A Unload", "A Release", "B Start", "B update", "B render",
                                   "transition draw 100"));
  // The slot A held is cleared back to id -1 and marked finished.
  EXPECT_EQ(Id(1), -1);
  EXPECT_EQ(State(1), kSceneStateFinished);
  EXPECT_EQ(manager->GetCurrent(), 2);
}

TEST_F(SceneManagerTest, FadesCompleteAfterOneFramePerSpeedStep) {
  struct Case {
    float speed;
    int frames;
  };
  // Alpha rises by the speed each frame and the fade ends on the first frame it reaches 1: 0.05
  // takes 20 frames and 0.3 takes four (0.3, 0.6, 0.9, then past 1). The thirds and sixtieths must
  // also finish on their exact frame count although their float sums are not exact.
  const Case cases[] = {{0.05f, 20}, {1.0f / 60.0f, 60}, {1.0f / 30.0f, 30}, {1.0f / 90.0f, 90},
                        {0.1f, 10},  {0.2f, 5},          {1.0f, 1},          {0.3f, 4}};
  for (const Case& c : cases) {
    // Entry 1 has no transition object here, and the final 0 asks for no successor activation.
    manager->FadeOut(1, c.speed, 0);
    Frames(c.frames - 1);
    EXPECT_EQ(manager->GetFadeState(), kFadeOut) << c.speed;
    EXPECT_LT(manager->GetFadeAlpha(), 1.0f) << c.speed;
    Frame();
    EXPECT_EQ(manager->GetFadeState(), kFadeIdle) << c.speed;
    EXPECT_EQ(manager->GetFadeAlpha(), 1.0f) << c.speed;
    EXPECT_EQ(manager->GetTransitionIndex(), 1) << c.speed;

    // A fade-in runs alpha down from 1 by the same steps; at 0 the transition is deselected and
    // the speed cleared, unlike a finished fade-out.
    manager->FadeIn(2, c.speed);
    Frames(c.frames - 1);
    EXPECT_EQ(manager->GetFadeState(), kFadeIn) << c.speed;
    EXPECT_GT(manager->GetFadeAlpha(), 0.0f) << c.speed;
    EXPECT_EQ(manager->GetTransitionIndex(), 2) << c.speed;
    Frame();
    EXPECT_EQ(manager->GetFadeState(), kFadeIdle) << c.speed;
    EXPECT_EQ(manager->GetFadeAlpha(), 0.0f) << c.speed;
    EXPECT_EQ(manager->GetTransitionIndex(), -1) << c.speed;
    EXPECT_EQ(manager->GetFadeSpeed(), 0.0f) << c.speed;
  }
}

TEST_F(SceneManagerTest, FadeSpeedSignsAndHolding) {
  // A negative speed is taken by its size: a fade-out stores it positive and starts from alpha 0.
  manager->FadeOut(3, -0.5f, 0);
  EXPECT_EQ(manager->GetFadeSpeed(), 0.5f);
  EXPECT_EQ(manager->GetFadeAlpha(), 0.0f);
  Frame();
  EXPECT_EQ(manager->GetFadeAlpha(), 0.5f);
  // Holding freezes alpha across frames.
  manager->HoldFade();
  EXPECT_EQ(manager->GetFadeState(), kFadeHeld);
  Frames(3);
  EXPECT_EQ(manager->GetFadeAlpha(), 0.5f);

  // FadeIn leaves the hold, stores its speed negative and restarts from 1: one frame gives 0.75,
  // three more reach 0 and end the fade.
  manager->FadeIn(3, 0.25f);
  EXPECT_EQ(manager->GetFadeSpeed(), -0.25f);
  EXPECT_EQ(manager->GetFadeAlpha(), 1.0f);
  Frame();
  EXPECT_EQ(manager->GetFadeAlpha(), 0.75f);
  Frames(3);
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle);
  manager->HoldFade();  // idle: nothing
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle);
}

TEST_F(SceneManagerTest, AFlagOneRequestWaitsUntilTheCurrentSceneIsGone) {
  // Flag 1 makes B wait in its slot instead of loading while A runs.
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 1); };
  Boot(0);
  Frames(3);
  EXPECT_EQ(State(2), kSceneStateWaiting);
  // Entry 0 is empty and speed 1 covers at once, so A stops in this frame and is not rendered.
  manager->FadeOut(0, 1.0f, 1);
  EXPECT_THAT(Frame(), ElementsAre("A update", "A Stop"));
  EXPECT_EQ(Mode(2), kSceneModeActivate);
  // The current slot is older, so it is unloaded before B sees it empty and loads.
  EXPECT_THAT(Frame(), ElementsAre("A Unload", "A Release", "B Load"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "B Start", "B update", "B render"));
}

TEST_F(SceneManagerTest, TwoRequestsLoadTogetherAndOnlyTheActivatedOneStarts) {
  Boot(0);
  manager->Request(1, 0, 0);
  manager->Request(2, 0, 0);
  // Both requests load in the same frame, before the running scene's tasks.
  EXPECT_THAT(Frame(), ElementsAre("B Load", "C Load", "A update", "A render"));
  // ActivateNext picks the first pending slot, B's; C stays preloaded and ends up ready in slot 3.
  manager->ActivateNext();
  EXPECT_EQ(Mode(2), kSceneModeActivate);
  EXPECT_EQ(Mode(3), kSceneModePreload);
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "C IsReady", "A Stop", "B Start", "B update",
                                   "B render"));
  EXPECT_EQ(State(3), kSceneStateReady);
  EXPECT_EQ(manager->GetCurrent(), 2);
}

TEST_F(SceneManagerTest, AnActivatedSuccessorStillLoadingStartsWhenReady) {
  // B fails two readiness polls and passes the third.
  World().settings[1].readyAfterPolls = 2;
  Boot(0);
  manager->Request(1, 0, 0);
  manager->ActivateNext();
  EXPECT_THAT(Frame(), ElementsAre("B Load", "A update", "A render"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "A update", "A render"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "A update", "A render"));
  // A runs until B is ready; stopping A and starting B then happen in one frame.
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "A Stop", "B Start", "B update", "B render"));
}

TEST_F(SceneManagerTest, CancellingALoadingSceneStopsUnloadsAndDeletesItAtOnce) {
  // B never becomes ready, so it stays loading until cancelled.
  World().settings[1].neverReady = true;
  Boot(0);
  manager->Request(1, 0, 0);
  Frames(2);
  EXPECT_EQ(State(2), kSceneStateLoading);
  manager->CancelNext();
  EXPECT_EQ(Mode(2), kSceneModeCancel);
  // A cancelled slot is stopped, unloaded and released before the current scene's update, and the
  // current scene runs on untouched.
  EXPECT_THAT(Frame(), ElementsAre("B Stop", "B Unload", "B Release", "A update", "A render"));
  EXPECT_EQ(State(2), kSceneStateFinished);
  EXPECT_EQ(Id(2), -1);
  EXPECT_EQ(manager->GetCurrent(), 1);
}

TEST_F(SceneManagerTest, CancelNextTakesTheFirstPendingSlotOnly) {
  Boot(0);
  manager->Request(1, 0, 0);
  manager->Request(2, 0, 0);
  manager->ActivateNext();
  // CancelNext overrides the activation just given to slot 2, the first pending slot; slot 3 keeps
  // preloading.
  manager->CancelNext();
  EXPECT_EQ(Mode(2), kSceneModeCancel);
  EXPECT_EQ(Mode(3), kSceneModePreload);
  // A leaving early: new successor, fade out with activation.
  manager->Request(3, 0, 0);
  manager->FadeOut(0, 1.0f, 1);
  // In one frame the cancelled B goes, C and the new D load, and A stops at once; activation then
  // passes over the cancelled slot 2.
  EXPECT_THAT(Frame(), ElementsAre("B Stop", "B Unload", "B Release", "C Load", "D Load",
                                   "A update", "A Stop"));
  EXPECT_EQ(Mode(3), kSceneModeActivate);  // the first pending slot after the current one
}

TEST_F(SceneManagerTest, StopAllThenRequestAndActivateRestartsTheFlow) {
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 0); };
  Boot(0);
  Frames(2);  // B loaded and ready in slot 2
  // StopAll stops every live scene at once but deletes nothing until the next update; the current
  // index now sits on B's slot, so the next request goes to slot 3.
  manager->StopAll();
  EXPECT_THAT(World().Take(), ElementsAre("A Stop", "B Stop"));
  EXPECT_EQ(manager->GetCurrent(), 2);
  // Cleared so the restarted A does not request B again.
  World().settings[0].onStart = nullptr;
  manager->Request(0, 0, 0);
  manager->ActivateNext();
  EXPECT_EQ(Mode(3), kSceneModeActivate);
  // Both stopped scenes are unloaded and released, oldest first, before the new A loads.
  EXPECT_THAT(Frame(), ElementsAre("A Unload", "A Release", "B Unload", "B Release", "A Load"));
  EXPECT_THAT(Frame(), ElementsAre("A IsReady", "A Start", "A update", "A render"));
  EXPECT_EQ(manager->GetCurrent(), 3);
}

TEST_F(SceneManagerTest, StopAllAndOneUpdateLeaveNoScene) {
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 1); };
  Boot(0);
  manager->StopAll();
  // A single Update deletes every scene, including B still waiting from its flag 1 request, and
  // empties the update task group.
  manager->Update();
  EXPECT_EQ(World().live, 0);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(manager->GetSlot(i)->scene, nullptr);
  EXPECT_EQ(manager->GetTaskGroup(0)->GetTaskCount(), 0);
}

TEST_F(SceneManagerTest, FadeOutWithoutSuccessorLeavesTheScreenCoveredAndNoInterlude) {
  manager->SetTransition(1, new LoggingTransition);
  manager->SetInterlude(0, new LoggingInterlude);
  // Drops the attach entry the interlude logged when it was set.
  World().Take();
  Boot(0);
  manager->FadeOut(1, 1.0f, 1);
  // Drops the transition's begin entry.
  World().Take();
  EXPECT_THAT(Frame(), ElementsAre("A update", "transition update 100", "A Stop",
                                   "transition draw 100"));
  // With no successor the finished slot stays current and the cover is drawn every frame; the
  // interlude is not started.
  EXPECT_THAT(Frame(), ElementsAre("A Unload", "A Release", "transition draw 100"));
  EXPECT_THAT(Frame(), ElementsAre("transition draw 100"));
  EXPECT_EQ(manager->GetCurrent(), 1);
  EXPECT_EQ(State(1), kSceneStateFinished);
}

TEST_F(SceneManagerTest, TheInterludeShowsOnlyWhileNoSceneRuns) {
  manager->SetInterlude(0, new LoggingInterlude);
  EXPECT_THAT(World().Take(), ElementsAre("interlude attach"));
  // B fails one readiness poll, so the interlude is seen for two frames.
  World().settings[1].readyAfterPolls = 1;
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 1); };
  Boot(0);
  EXPECT_THAT(Frame(), ElementsAre("A update", "A render"));
  manager->FadeOut(0, 1.0f, 1);
  EXPECT_THAT(Frame(), ElementsAre("A update", "A Stop"));
  // The interlude begins in the frame the current slot is emptied while B is still loading.
  EXPECT_THAT(Frame(), ElementsAre("A Unload", "A Release", "B Load", "interlude begin",
                                   "interlude update", "interlude render"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "interlude update", "interlude render"));
  EXPECT_THAT(Frame(), ElementsAre("B IsReady", "B Start", "B update", "B render"));
  // B is current and the newest request: the interlude step does nothing any more.
  EXPECT_THAT(Frame(), ElementsAre("B update", "B render"));
  // Once a newer request stands behind the running B, the step sees it running and ends the
  // interlude.
  manager->Request(2, 0, 0);
  // The interlude ends between the running scene's update and render tasks.
  EXPECT_THAT(Frame(), ElementsAre("C Load", "B update", "interlude end", "B render"));
  manager->FadeOut(0, 1.0f, 1);
  EXPECT_THAT(Frame(), ElementsAre("C IsReady", "B update", "B Stop"));
  // C is ready, so it starts in the frame B is unloaded: the interlude is never seen.
  EXPECT_THAT(Frame(), ElementsAre("B Unload", "B Release", "C Start", "C update", "C render"));
}

TEST_F(SceneManagerTest, SelectInterludeRangeAndNegativeSelectsNone) {
  // Index 16 is out of range, so it is refused with 0 and the selection kept; -1 is accepted and
  // selects no interlude.
  EXPECT_EQ(manager->SelectInterlude(16), 0);
  EXPECT_EQ(manager->GetInterludeIndex(), 0);
  EXPECT_EQ(manager->SelectInterlude(-1), 1);
  EXPECT_EQ(manager->GetInterludeIndex(), -1);
  EXPECT_EQ(manager->SelectInterlude(15), 1);
  // Clearing returns the selection to interlude 0.
  manager->ClearInterludes();
  EXPECT_EQ(manager->GetInterludeIndex(), 0);
}

TEST_F(SceneManagerTest, TransitionAndInterludeTablesRefuseBadIndexesAndOccupiedEntries) {
  // The test deletes only refused objects; accepted ones are left with the manager.
  auto* first = new LoggingTransition;
  auto* second = new LoggingTransition;
  // Transition entries 0 to 15 are valid, and a taken entry refuses a second object.
  EXPECT_EQ(manager->SetTransition(16, first), 0);
  EXPECT_EQ(manager->SetTransition(-1, first), 0);
  EXPECT_EQ(manager->SetTransition(15, first), 1);
  EXPECT_EQ(manager->SetTransition(15, second), 0);
  delete second;  // refused: still the caller's
  auto* interlude = new LoggingInterlude;
  auto* other = new LoggingInterlude;
  EXPECT_EQ(manager->SetInterlude(-1, interlude), 0);
  // Only the accepted interlude is attached; the refused one never is.
  EXPECT_EQ(manager->SetInterlude(3, interlude), 1);
  EXPECT_EQ(manager->SetInterlude(3, other), 0);
  delete other;
  EXPECT_THAT(World().Take(), ElementsAre("interlude attach"));
  // Starting a fade selects its entry; clearing the table deselects it and frees entry 15 again.
  manager->FadeOut(15, 0.5f, 0);
  EXPECT_EQ(manager->GetTransitionIndex(), 15);
  manager->ClearTransitions();
  EXPECT_EQ(manager->GetTransitionIndex(), -1);
  EXPECT_EQ(manager->SetTransition(15, new LoggingTransition), 1);
}

TEST_F(SceneManagerTest, AFadeWithAnEmptyTransitionEntryStillRuns) {
  // Entry 7 holds no transition, yet the fade still advances and reaches 1 after two frames at
  // speed 0.5.
  manager->FadeOut(7, 0.5f, 0);
  Frames(2);
  EXPECT_EQ(manager->GetFadeState(), kFadeIdle);
  EXPECT_EQ(manager->GetFadeAlpha(), 1.0f);
}

TEST_F(SceneManagerTest, ASeventeenthLiveRequestIsRefused) {
  // Scenes that never become ready stay loading, so every request keeps its slot and a live scene.
  World().settings[0].neverReady = true;
  for (int i = 0; i < 15; ++i) manager->Request(0, i, 0);
  // Slot 0 is the current (empty) slot, so the sixteenth request fills it too.
  manager->Request(0, 15, 0);
  EXPECT_EQ(World().live, 16);
  // With all sixteen slots taken, this request creates no scene.
  manager->Request(0, 16, 0);
  EXPECT_EQ(World().live, 16);
  EXPECT_EQ(manager->GetLastRequested(), 0);
}

TEST_F(SceneManagerTest, TheDestructorUnloadsAndReleasesWhatIsLeft) {
  World().settings[0].onStart = [](Scene& s) { s.GetOwner()->Request(1, 0, 0); };
  Boot(0);
  // The manager's two task lists are counted in this total and must be gone after deletion.
  const int32_t listsBefore = TaskManager::Instance().GetLiveCount();
  delete manager;
  manager = nullptr;
  // Leftover scenes are unloaded and released in slot order, with no Stop logged.
  EXPECT_THAT(World().Take(), ElementsAre("A Unload", "A Release", "B Unload", "B Release"));
  EXPECT_EQ(TaskManager::Instance().GetLiveCount(), listsBefore - 2);
}

TEST_F(SceneManagerTest, TheGameTransitionsInstallInTheirEntries) {
  // The first install succeeds and fills transition entries 0 to 4 and interlude 0, so each extra
  // object offered afterwards is refused and deleted by the test.
  EXPECT_EQ(InstallSceneTransitions(*manager), 1);
  // All five entries and interlude 0 are taken now.
  for (int32_t i = 0; i < 5; ++i) {
    auto* extra = new LoggingTransition;
    EXPECT_EQ(manager->SetTransition(i, extra), 0) << i;
    delete extra;
  }
  auto* extra = new LoggingInterlude;
  EXPECT_EQ(manager->SetInterlude(0, extra), 0);
  delete extra;
  EXPECT_EQ(InstallSceneTransitions(*manager), 0);  // refused objects are deleted
}

TEST_F(SceneManagerTest, TheProgramTableHasFortyFiveEntriesAndNoneBeyondTheScenes) {
  const SceneFactory* table = GetSceneTable();
  // Entries from kSceneCount up to the table size have no factory.
  for (int32_t id = kSceneCount; id < kSceneTableSize; ++id) EXPECT_EQ(table[id], nullptr) << id;
  SceneManager program(table, kSceneTableSize);
  // Only checks that one Update over the program's own table runs with these two requests pending.
  program.Request(kSceneBootTypeX, 0, 0);
  program.Request(40, 0, 0);
  program.Update();
}

}  // namespace
