#pragma once
// A scene table for tests: scenes 0 to 3 ("A" to "D") log every operation of the scene protocol
// and every run of their tasks into one shared log, and their readiness and Start actions are
// set per id. The other 41 entries are empty.
#include <functional>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "scene/SceneId.h"

struct TestSceneSettings {
  int readyAfterPolls = 0;  // IsReady answers 1 from the (n + 1)-th poll on
  bool neverReady = false;
  bool addTasks = true;
  std::function<void(Scene&)> onStart;  // runs in Start after the tasks were added
};

class TestSceneWorld {
 public:
  static TestSceneWorld& Get();

  void Reset();
  // The log since the last Take, one entry per call: "A Load", "A update", "B Start"...
  std::vector<std::string> Take();
  void Note(const std::string& entry) { log_.push_back(entry); }

  TestSceneSettings settings[4];
  int live = 0;  // scene objects that exist
  const SceneFactory* Table() const { return table_; }

 private:
  TestSceneWorld();
  SceneFactory table_[kSceneTableSize] = {};
  std::vector<std::string> log_;
};

class TestScene : public Scene {
 public:
  TestScene(const SceneFactoryRecord& record, int index);
  ~TestScene() override;

  const char* GetName() const override { return name_.c_str(); }
  void Load() override;
  int32_t IsReady() override;
  void Start() override;
  void Stop() override;
  void Unload() override;

  int32_t Param() const { return param_; }

 private:
  static void UpdateTask(TaskHandle* handle);
  static void RenderTask(TaskHandle* handle);

  int index_;
  int32_t param_;
  int polls_ = 0;
  std::string name_;
};
