// Costs of a battle character: loading one roster character from its four files (read, undo the
// compression, check the blocks, build models, motions, script players and box pools), and one
// frame of the per-character work for two characters (script step, motion layers and pose,
// point frames and body points, world matrix, look-at, skin matrices, body and script boxes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "platform/system/HostPath.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/DataTree.h"

namespace {

// The roster files of two characters in a folder of their own for the run.
class RosterFiles {
 public:
  RosterFiles() {
    // The process id in the folder name keeps simultaneous runs apart. dataRoot must point here
    // before any character file is requested.
    root_ = std::filesystem::temp_directory_path() / ("vorlax-bench-chara-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    platform::Paths().dataRoot = root_.string();
    datagen::DataTree tree(root_.string());
    // Each of characters 0 and 5 gets common, costume 0, and colour 0 files written through
    // WriteEmz with 6, plus a voice file that is written as built.
    for (int32_t id : {0, 5}) {
      char path[256];
      MakeCommonPath(path, sizeof path, id);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id), 6));
      MakeCostumePath(path, sizeof path, id, 0);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, 0), 6));
      MakeColourPath(path, sizeof path, id, 0, 0);
      tree.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, 0, 0), 6));
      MakeVoicePath(path, sizeof path, id);
      tree.Write(path, datagen::BuildCharacterVoice(id));
    }
  }
  // Deletes the whole folder and everything the run wrote in it.
  ~RosterFiles() { std::filesystem::remove_all(root_); }

 private:
  std::filesystem::path root_;
};

ResourceRequest Request(int32_t id) {
  ResourceRequest request(kRequestCharacter);
  // words[1] carries the character id; words[2] and words[3] are set to zero explicitly.
  request.words[1] = id;
  request.words[2] = 0;
  request.words[3] = 0;
  return request;
}

BattleSetup TwoPlayers() {
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  setup.players[0].characterId = 0;
  setup.players[1].characterId = 5;
  for (BattlePlayerSetup& player : setup.players) {
    player.costume = 0;
    player.colour = 0;
    // Both players get 1000 << 16, which is 65536000, as current and maximum vitality.
    player.vitality = player.vitalityMax = 1000 << 16;
  }
  return setup;
}

void BM_CharacterLoadFromFiles(benchmark::State& state) {
  RosterFiles files;
  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Initialize();
  const BattleSetup setup = TwoPlayers();
  for (auto _ : state) {
    // Each iteration requests, sets up, releases, and drops character 0. The timed work therefore
    // covers a full load and teardown, not a cached lookup.
    manager->Request(Request(0), 1);
    BattleCharacter character(0);
    character.Setup(&setup);
    benchmark::DoNotOptimize(character.GetMainModel());
    character.ReleaseResources();
    manager->Release(Request(0));
  }
  manager->Shutdown();
}
BENCHMARK(BM_CharacterLoadFromFiles)->Unit(benchmark::kMillisecond);

void BM_TwoCharactersFrame(benchmark::State& state) {
  RosterFiles files;
  CharacterDataManager* manager = CharacterDataManager::Instance();
  manager->Initialize();
  manager->Request(Request(0), 1);
  manager->Request(Request(5), 1);
  const BattleSetup setup = TwoPlayers();
  {
    BattleCharacter first(0);
    BattleCharacter second(1);
    BattleCharacter* characters[2] = {&first, &second};
    for (BattleCharacter* character : characters) character->Setup(&setup);
    // Each character is linked to the other before StartRound, so the round begins with both
    // opponents known.
    first.SetOpponent(&second);
    second.SetOpponent(&first);
    RoundStartInfo start = {};
    start.setup = &setup;
    for (BattleCharacter* character : characters) {
      character->StartRound(&start);
      character->SetDynamicsDriveState(1);
    }
    for (auto _ : state) {
      for (BattleCharacter* character : characters) {
        character->SavePreviousTransforms();
        // Every call advances the script player by 1 << 16 (65536).
        character->GetScriptPlayer()->Update(1 << 16);
        character->GetScriptPlayer()->RunInstantTracks();
        character->BuildPose();
        // The all-ones mask selects every point for the matrix copy and the point update.
        character->CopyPointMatrices(0xFFFFFFFFu);
        character->UpdatePoints(0xFFFFFFFFu);
        character->UpdateCentreOffset();
        character->BuildWorldMatrix();
        character->UpdateModel();
        character->CommitPose();
        character->UpdateBodyBoxes();
        character->UpdateBoxShapes();
      }
      // Reading a body box radius keeps the frame's results observable, so the compiler cannot
      // discard the loop.
      benchmark::DoNotOptimize(first.GetBodyBox(3).GetRadius());
    }
  }
  manager->Shutdown();
}
BENCHMARK(BM_TwoCharactersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
