/*
 * Runs four test scenes, "A" to "D", through the scene protocol and records each step. The
 * singleton world puts one CreateTestScene instance into each of its first four factory slots.
 * Each TestScene reads its entry in the shared settings by index and appends "<letter>
 * <operation>" to the shared log. Tests call Reset between cases and Take to drain the log.
 */
#include "scene/TestScenes.h"

namespace {

template <int Index>
Scene* CreateTestScene(const char* tag, int tagLine, const SceneFactoryRecord& record) {
  void* memory = NewTagged(sizeof(TestScene), tag, tagLine);
  // Builds the scene by placement new in tagged memory; a failed allocation gives a null scene.
  return memory != nullptr ? new (memory) TestScene(record, Index) : nullptr;
}

}  // namespace

TestSceneWorld& TestSceneWorld::Get() {
  static TestSceneWorld world;
  return world;
}

TestSceneWorld::TestSceneWorld() {
  // The template argument fixes the scene's settings slot and letter; slots from 4 on stay null.
  table_[0] = CreateTestScene<0>;
  table_[1] = CreateTestScene<1>;
  table_[2] = CreateTestScene<2>;
  table_[3] = CreateTestScene<3>;
}

void TestSceneWorld::Reset() {
  for (TestSceneSettings& s : settings) s = TestSceneSettings{};
  log_.clear();
}

std::vector<std::string> TestSceneWorld::Take() {
  std::vector<std::string> taken;
  taken.swap(log_);
  return taken;
}

// The name is one letter from the index: index 2 gives "C".
TestScene::TestScene(const SceneFactoryRecord& record, int index)
    : Scene(record.owner), index_(index), param_(record.param),
      name_(std::string(1, static_cast<char>('A' + index))) {
  // Counts scenes that exist; the destructor decrements it, so a nonzero value after a test means
  // a scene was not released.
  ++TestSceneWorld::Get().live;
}

TestScene::~TestScene() {
  TestSceneWorld::Get().Note(name_ + " Release");
  --TestSceneWorld::Get().live;
}

void TestScene::Load() { TestSceneWorld::Get().Note(name_ + " Load"); }

int32_t TestScene::IsReady() {
  const TestSceneSettings& s = TestSceneWorld::Get().settings[index_];
  TestSceneWorld::Get().Note(name_ + " IsReady");
  if (s.neverReady) return 0;
  // The post-increment counts this poll: with readyAfterPolls 2, polls one and two answer 0 and
  // poll three answers 1.
  return polls_++ >= s.readyAfterPolls ? 1 : 0;
}

void TestScene::Start() {
  TestSceneWorld::Get().Note(name_ + " Start");
  // The settings are copied so onStart runs from a stable copy even if it reassigns this scene's
  // settings.
  const TestSceneSettings s = TestSceneWorld::Get().settings[index_];
  if (s.addTasks) {
    AddUpdateTask(name_.c_str(), UpdateTask, 1, 1);
    AddRenderTask(name_.c_str(), RenderTask, 1, 0);
  }
  if (s.onStart) s.onStart(*this);
}

void TestScene::Stop() {
  TestSceneWorld::Get().Note(name_ + " Stop");
  StopTasks();
}

void TestScene::Unload() { TestSceneWorld::Get().Note(name_ + " Unload"); }

void TestScene::UpdateTask(TaskHandle* handle) {
  auto* scene = static_cast<TestScene*>(GetTaskScene(handle));
  TestSceneWorld::Get().Note(scene->name_ + " update");
}

void TestScene::RenderTask(TaskHandle* handle) {
  auto* scene = static_cast<TestScene*>(GetTaskScene(handle));
  TestSceneWorld::Get().Note(scene->name_ + " render");
}
