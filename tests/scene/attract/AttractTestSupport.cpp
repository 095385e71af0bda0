/*
 * Recording scenes and Until share one function-local log. FillRecordingTable expands
 * 0..kSceneCount-1 into one CreateRecording<Id> per entry.
 */
#include "scene/attract/AttractTestSupport.h"

#include <algorithm>
#include <utility>

namespace attract_test {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

namespace {

template <int32_t... Ids>
void Fill(SceneFactory* table, std::integer_sequence<int32_t, Ids...>) {
  ((table[Ids] = &CreateRecording<Ids>), ...);
}

}  // namespace

void FillRecordingTable(SceneFactory* table) {
  Fill(table, std::make_integer_sequence<int32_t, kSceneCount>{});
}

int ManagedScenes::Until(const std::string& entry, int limit) {
  for (int frame = 1; frame <= limit; ++frame) {
    Frame();
    // Searches the whole log, so an entry logged before the call already counts on frame 1.
    if (std::find(Log().begin(), Log().end(), entry) != Log().end()) return frame;
  }
  return -1;
}

}  // namespace attract_test
