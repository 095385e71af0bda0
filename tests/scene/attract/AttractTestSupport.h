#pragma once
// A scene manager over a table of the real scene under test and recording stand-ins for the
// scenes it leads to: each stand-in logs "<id> start <param>" when it starts and "<id> stop"
// when it stops, and counts its frames.
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "scene/Scene.h"
#include "scene/SceneId.h"
#include "scene/SceneManager.h"
#include "scene/SceneTable.h"

namespace attract_test {

std::vector<std::string>& Log();

class RecordingScene : public Scene {
 public:
  RecordingScene(const SceneFactoryRecord& record, int32_t id)
      : Scene(record.owner), id_(id), param_(record.param) {}
  const char* GetName() const override { return "Recording"; }
  void Start() override { Log().push_back(std::to_string(id_) + " start " + std::to_string(param_)); }
  void Stop() override { Log().push_back(std::to_string(id_) + " stop"); }

 private:
  int32_t id_;
  int32_t param_;
};

template <int32_t Id>
Scene* CreateRecording(const char* tag, int tagLine, const SceneFactoryRecord& record) {
  void* memory = NewTagged(sizeof(RecordingScene), tag, tagLine);
  return memory != nullptr ? new (memory) RecordingScene(record, Id) : nullptr;
}

// Every entry 0..33 a recording scene; the caller replaces the ones under test.
void FillRecordingTable(SceneFactory* table);

// A manager with the transitions installed, over `table`.
struct ManagedScenes {
  explicit ManagedScenes(const SceneFactory* table) : manager(table, kSceneTableSize) {
    InstallSceneTransitions(manager);
  }
  // One frame; a movie's clock, when the test gives one, moves on by 1/60 s after it.
  void Frame() {
    manager.Update();
    manager.Render();
    if (clock != nullptr) clock->AdvanceSeconds(1.0 / 60.0);
  }
  // Frames until the log holds `entry` (at most `limit`); the frames taken, or -1.
  int Until(const std::string& entry, int limit);
  SceneManager manager;
  platform::ManualClock* clock = nullptr;
};

}  // namespace attract_test
