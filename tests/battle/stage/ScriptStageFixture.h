#pragma once
// Stages made of scripts: a pack built in memory with the two set-up scripts and any further
// entries, loaded by a stage manager the way a battle loads a stage's pack file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/stage/StageManager.h"
#include "battle/stage/StagePostEffects.h"
#include "tests/script/ScriptTestSupport.h"
#include "tools/datagen/EmbWriter.h"

namespace stagetest {

inline datagen::Bytes Text(const std::string& text) { return datagen::Bytes(text.begin(), text.end()); }

// A pack of set-up scripts (entries 0 and 1) and any further named entries.
inline datagen::Bytes Pack(const std::string& setup0, const std::string& setup1 = "",
                           const std::vector<std::pair<std::string, datagen::Bytes>>& more = {}) {
  datagen::EmbWriter writer;
  writer.Add("setup0.lua", Text(setup0));
  writer.Add("setup1.lua", Text(setup1));
  for (const auto& [name, bytes] : more) writer.Add(name, bytes);
  return writer.Build();
}

// Loads the pack as stage `id`; the pack must outlive the stage.
inline void LoadPack(StageManager& stage, const datagen::Bytes& pack, int32_t id = 0) {
  StageFiles files;
  files.Clear();
  files.pack = pack.data();
  files.packSize = static_cast<int32_t>(pack.size());
  stage.LoadFiles(files, id);
}

// A stage manager with the script heap the stage's scripts run on. Each test starts with the
// staged post-effect copy zero, as the program does.
class ScriptStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptHeap(&ScriptTestHeap());
    StagePostEffects::Instance().staged = {};
  }
  void TearDown() override {
    stage_.Unload();
    SetScriptHeap(nullptr);
  }
  void Load(const datagen::Bytes& pack, int32_t id = 0) {
    pack_ = pack;
    LoadPack(stage_, pack_, id);
  }

  datagen::Bytes pack_;
  StageManager stage_;
};

}  // namespace stagetest
