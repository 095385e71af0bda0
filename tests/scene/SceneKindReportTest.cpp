/*
 * Checks how scenes report their kind through the player entry state: a change reaches the bridge
 * as a leave of the old kind and an enter of the new one, a repeat is dropped, and nothing is
 * stored while no bridge is set. Also checks that the scene task accessors return nullptr for a
 * scene or handle that has no task.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/PlayerEntryState.h"
#include "scene/Scene.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class RecordingBridge : public ArcadeBridge {
 public:
  void EnterSceneKind(SceneKind kind) override { calls.push_back("enter " + std::to_string(kind)); }
  void LeaveSceneKind(SceneKind kind) override { calls.push_back("leave " + std::to_string(kind)); }
  std::vector<std::string> calls;
};

// Scene whose Start only reports the kind it was built with; no owner is passed.
class KindScene : public Scene {
 public:
  explicit KindScene(SceneKind kind) : Scene(nullptr), kind_(kind) {}
  const char* GetName() const override { return "KIND"; }
  void Start() override { ReportKind(kind_); }

 private:
  SceneKind kind_;
};

TEST(SceneKindReport, ScenesReportAChangedKindThroughTheBridgeOnly) {
  PlayerEntryState& state = PlayerEntryState::Instance();
  state.SetSceneKind(kSceneKindNone);
  KindScene boot(kSceneKindBoot), attract(kSceneKindAttract), title(kSceneKindAttract);

  boot.Start();  // no bridge: nothing is reported or stored
  EXPECT_EQ(state.GetSceneKind(), kSceneKindNone);

  RecordingBridge bridge;
  state.SetBridge(&bridge);
  boot.Start();
  attract.Start();
  title.Start();  // same kind: nothing
  state.MoveToSceneKind(kSceneKindTest);
  // In the recorded strings boot is kind 0, attract 2 and test 4; the title scene shares the
  // attract kind and adds nothing.
  EXPECT_THAT(bridge.calls, ElementsAre("enter 0", "leave 0", "enter 2", "leave 2", "enter 4"));
  EXPECT_EQ(state.GetSceneKind(), kSceneKindTest);

  bridge.calls.clear();
  // Direct notifications for kind 6 and for kSceneKindNone do not reach the bridge.
  state.NotifySceneEnter(static_cast<SceneKind>(6));
  state.NotifySceneLeave(kSceneKindNone);
  EXPECT_THAT(bridge.calls, IsEmpty());

  // The state is a singleton, so the bridge and kind are reset for later tests.
  state.SetBridge(nullptr);
  state.SetSceneKind(kSceneKindNone);
}

TEST(SceneTasks, StopWithoutTasksAndTaskDataWithoutAHandleAreHarmless) {
  KindScene scene(kSceneKindGame);
  // A scene that never started has no update task and Stop on it must return normally; a null
  // handle or null data pointer yields nullptr.
  EXPECT_EQ(scene.GetUpdateTask(), nullptr);
  scene.Stop();
  TaskHandle none = nullptr;
  EXPECT_EQ(GetTaskScene(&none), nullptr);
  EXPECT_EQ(GetSceneTaskData(nullptr), nullptr);
}

}  // namespace
