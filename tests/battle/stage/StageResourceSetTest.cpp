/*
 * Checks the built-in stage table, name lookup inside stage packs, and StageResourceSet, which
 * loads a stage's three files into a slot for each stage id: the compressed pack, the common cues
 * and the ambience cues. A request whose second argument is 1 loads at once. With 0 it queues
 * reads that FileSystem::Kick advances until IsReady turns 1. Slots count references: Release
 * counts down and closes the files at zero, and a repeated request reuses files that already
 * finished. Each test writes its files into a temporary data root, so the paths in the table rows
 * resolve to real files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "battle/ResourceRequest.h"
#include "battle/stage/StagePack.h"
#include "battle/stage/StageResourceSet.h"
#include "battle/stage/StageTable.h"
#include "core/Result.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/StageContent.h"

namespace {

TEST(StageTable, HeaderAndRows) {
  // The table has 22 rows, while kStageCount covers only the ids the pattern loop checks.
  const StageTable* table = BuiltInStageTable();
  EXPECT_EQ(std::memcmp(&table->magic, "#STG", 4), 0);
  EXPECT_EQ(table->version, 0xFFFE);
  EXPECT_EQ(table->headerSize, 20);
  EXPECT_EQ(table->stageCount, 22);
  struct Case {
    int32_t id;
    const char* pack;
    const char* common;
    const char* ambience;
  };
  const Case cases[] = {
      {0, "Battle\\Stage\\USA\\STG_USA.emz", "Battle\\Stage\\USA\\USA_CMN.csb", "Battle\\Stage\\USA\\USA_AMB.csb"},
      {6, "Battle\\Stage\\JPN\\STG_JPN.emz", "Battle\\Stage\\JPN\\JPN_CMN.csb", "Battle\\Stage\\JPN\\JPN_AMB.csb"},
      {10, "Battle\\Stage\\LAB\\STG_LAB.emz", "Battle\\Stage\\LAB\\LAB_CMN.csb", "Battle\\Stage\\LAB\\LAB_AMB.csb"},
      {11, "Battle\\Stage\\TRN\\STG_TRN.emz", "Battle\\Stage\\TRN\\TRN_CMN.csb", "Battle\\Stage\\TRN\\TRN_AMB.csb"},
      {21, "Battle\\Stage\\TRN\\STG_TRN.emz", "Battle\\Stage\\TRN\\TRN_CMN.csb", "Battle\\Stage\\TRN\\TRN_AMB.csb"},
  };
  for (const Case& c : cases) {
    const StageRow& row = table->rows[c.id];
    EXPECT_STREQ(row.files[0].path, c.pack) << c.id;
    EXPECT_STREQ(row.files[1].path, c.common) << c.id;
    EXPECT_STREQ(row.files[2].path, c.ambience) << c.id;
    // Only the pack entry carries a flag; both cue files have none.
    EXPECT_EQ(row.files[0].flags, 0x4000u);
    EXPECT_EQ(row.files[1].flags, 0u);
    EXPECT_EQ(row.files[2].flags, 0u);
  }
  // Every row follows the code's pattern.
  for (int32_t id = 0; id < kStageCount; ++id) {
    const std::string code = StageCode(id);
    EXPECT_EQ(table->rows[id].files[0].path, "Battle\\Stage\\" + code + "\\STG_" + code + ".emz");
  }
  // Codes exist for ids 0..21 only; anything outside gives null.
  EXPECT_EQ(StageCode(22), nullptr);
  EXPECT_EQ(StageCode(-1), nullptr);
}

TEST(StageTable, SelectableMasks) {
  EXPECT_EQ(GetSelectableStageMask(0, 0), 0x7FFu);
  EXPECT_EQ(GetSelectableStageMask(0, 1), 0x6Fu);
  EXPECT_EQ(GetSelectableStageMask(123, 2), 0x790u);
  EXPECT_EQ(GetSelectableStageMask(0, 3), 0x6Fu);
  // Modes 1 and 2 share no stage, and no mode's mask sets a bit outside 0x7FF.
  EXPECT_EQ(GetSelectableStageMask(0, 1) & GetSelectableStageMask(0, 2), 0u);
  for (int32_t mode = 0; mode < 4; ++mode) EXPECT_EQ(GetSelectableStageMask(0, mode) & ~0x7FFu, 0u);
}

ResourceRequest StageRequest(int32_t id) {
  ResourceRequest request(kRequestStage);
  // The stage id travels in words[1]; the request kind tells the set whether the request is meant
  // for it.
  request.words[1] = id;
  return request;
}

// A hand-made stage pack: "#EMB", version 1, two named entries ("setup0.lua", "LensFlare.EMB").
datagen::Bytes HandMadePack() {
  const uint8_t bytes[] = {
      '#', 'E', 'M', 'B', 0xFE, 0xFF, 0x20, 0x00, 0x01, 0x00, 0x01, 0x00,  // magic, endian, header 32, version
      0x02, 0x00, 0x00, 0x00,                                               // count 2
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                       // reserved
      0x20, 0x00, 0x00, 0x00,                                               // entry table at 32
      0x30, 0x00, 0x00, 0x00,                                               // name table at 48
      // entries {offset from the entry, size}: entry 0 data at 56, entry 1 data at 60
      0x18, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // 32 + 24 = 56
      0x14, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // 40 + 20 = 60
      // name offsets (from the container start)
      0x40, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00,
      'x', '=', '1', 0x00,  // 56: entry 0
      'O', 'K', 0x00, 0x00,  // 60: entry 1
      's', 'e', 't', 'u', 'p', '0', '.', 'l', 'u', 'a', 0x00,          // 64
      'L', 'e', 'n', 's', 'F', 'l', 'a', 'r', 'e', '.', 'E', 'M', 'B', 0x00,  // 75
  };
  return datagen::Bytes(bytes, bytes + sizeof bytes);
}

TEST(StagePack, FindsEntriesByNameWithoutCase) {
  const datagen::Bytes pack = HandMadePack();
  const uint32_t size = static_cast<uint32_t>(pack.size());
  // Names are compared whole and without regard to case, so "LENSFLARE" without its extension
  // finds nothing.
  EXPECT_EQ(StageFindPackEntry(pack.data(), size, "SETUP0.LUA"), 0);
  EXPECT_EQ(StageFindPackEntry(pack.data(), size, "LENSFLARE.emb"), 1);
  EXPECT_EQ(StageFindPackEntry(pack.data(), size, "LENSFLARE"), -1);
  EXPECT_EQ(StageFindPackEntry(pack.data(), size, ""), -1);
  EXPECT_EQ(StageFindPackEntry(pack.data(), size, nullptr), -1);
  EXPECT_EQ(StageFindPackEntry(nullptr, 0, "setup0.lua"), -1);
  // Cut before its name texts, no name is read past the end.
  EXPECT_EQ(StageFindPackEntry(pack.data(), 60, "setup0.lua"), -1);
  datagen::EmbWriter unnamed;
  // A pack built without names can never match a name, so the lookup returns -1.
  unnamed.Add(datagen::Bytes{1, 2, 3});
  const datagen::Bytes plain = unnamed.Build();
  EXPECT_EQ(StageFindPackEntry(plain.data(), static_cast<uint32_t>(plain.size()), "setup0.lua"), -1);
}

class StageResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // After SetTable(nullptr) and Initialize the set reports 22 stages, the same count as the
    // built-in table.
    set.SetTable(nullptr);
    ASSERT_EQ(set.Initialize(), kOk);
  }

  void WriteStage(int32_t id, bool ambience = true) {
    const StageRow& row = BuiltInStageTable()->rows[id];
    // The pack is stored compressed, so a loaded size equal to the raw pack shows the set
    // decompressed it. The common cues are 3 bytes and the ambience cues 4.
    root.Write(row.files[0].path, datagen::WriteEmz(HandMadePack()));
    root.Write(row.files[1].path, datagen::Bytes{'C', 'M', 'N'});
    if (ambience) root.Write(row.files[2].path, datagen::Bytes{'A', 'M', 'B', '!'});
  }

  TempDataRoot root;
  StageResourceSet set;
};

TEST_F(StageResourceFixture, LoadNowReadsTheThreeFilesAndHandsThemOver) {
  WriteStage(3);
  const ResourceRequest request = StageRequest(3);
  // Nothing is ready before the first request; a load-now request is ready as soon as it returns.
  EXPECT_EQ(set.IsReady(request), 0);
  set.Request(request, 1);
  EXPECT_EQ(set.IsReady(request), 1);
  StageFiles files;
  set.GetStageFiles(&files, 3);
  const datagen::Bytes pack = HandMadePack();
  ASSERT_NE(files.pack, nullptr);
  ASSERT_EQ(files.packSize, static_cast<int32_t>(pack.size()));  // decompressed while read
  EXPECT_EQ(std::memcmp(files.pack, pack.data(), pack.size()), 0);
  EXPECT_EQ(files.commonCuesSize, 3);
  EXPECT_EQ(files.ambienceCuesSize, 4);
  EXPECT_EQ(std::memcmp(files.ambienceCues, "AMB!", 4), 0);
  EXPECT_EQ(StageFindPackEntry(files.pack, files.packSize, "lensflare.emb"), 1);
  // Another stage's files are not loaded: its record is all zero.
  set.GetStageFiles(&files, 4);
  EXPECT_EQ(files.pack, nullptr);
  EXPECT_EQ(files.commonCues, nullptr);
  EXPECT_EQ(files.commonCuesSize, 0);
  EXPECT_EQ(files.packSize, 0);
}

TEST_F(StageResourceFixture, OtherKindsAndIdsOutsideTheTableAreIgnoredAndReady) {
  EXPECT_EQ(set.GetStageCount(), 22);
  ResourceRequest character(kRequestCharacter);
  character.words[1] = 0;
  set.Request(character, 1);
  // A character request is ignored: slot 0 gains no reference, yet IsReady reports 1 so callers
  // never wait on it.
  EXPECT_EQ(set.GetSlot(0)->references, 0);
  EXPECT_EQ(set.IsReady(character), 1);
  set.Request(StageRequest(22), 1);
  set.Request(StageRequest(-1), 1);
  EXPECT_EQ(set.IsReady(StageRequest(22)), 1);
  EXPECT_EQ(set.IsReady(StageRequest(-1)), 1);
  StageFiles files;
  set.GetStageFiles(&files, 22);
  EXPECT_EQ(files.pack, nullptr);
}

TEST_F(StageResourceFixture, ReleasesCountDownAndCloseAtZero) {
  WriteStage(0);
  const ResourceRequest request = StageRequest(0);
  set.Request(request, 1);
  // Each request adds a reference. The first release leaves the files ready; the second reaches
  // zero and closes the pack stream.
  set.Request(request, 1);
  EXPECT_EQ(set.GetSlot(0)->references, 2);
  set.Release(request);
  EXPECT_EQ(set.IsReady(request), 1);
  set.Release(request);
  EXPECT_EQ(set.GetSlot(0)->references, 0);
  EXPECT_EQ(set.GetSlot(0)->files[0], nullptr);
  // Counting stops at zero, and a closed slot reports not ready.
  set.Release(request);  // a third release keeps the count at zero
  EXPECT_EQ(set.GetSlot(0)->references, 0);
  EXPECT_EQ(set.IsReady(request), 0);
}

TEST_F(StageResourceFixture, TrainingIdsLoadTheSameFilesEachInItsOwnSlot) {
  WriteStage(11);
  // Only row 11's files are written. Ids 12 and 21 still load them, each through its own stream,
  // while slot 11 stays unloaded.
  set.Request(StageRequest(12), 1);
  set.Request(StageRequest(21), 1);
  EXPECT_EQ(set.IsReady(StageRequest(12)), 1);
  EXPECT_EQ(set.IsReady(StageRequest(21)), 1);
  EXPECT_EQ(set.IsReady(StageRequest(11)), 0);
  EXPECT_NE(set.GetSlot(12)->files[0], set.GetSlot(21)->files[0]);
  // Releasing id 12 does not affect id 21, which keeps its own reference.
  set.Release(StageRequest(12));
  EXPECT_EQ(set.IsReady(StageRequest(21)), 1);
}

TEST_F(StageResourceFixture, MissingFileFailsAndALaterLoadNowRetriesOnlyIt) {
  WriteStage(5, false);
  const ResourceRequest request = StageRequest(5);
  set.Request(request, 1);
  // With the ambience file missing, the whole request reports kErrOpenFailure, although the pack
  // itself opened.
  EXPECT_EQ(set.IsReady(request), kErrOpenFailure);
  const FileStream* pack = set.GetSlot(5)->files[0];
  root.Write(BuiltInStageTable()->rows[5].files[2].path, datagen::Bytes{'A'});
  set.Request(request, 1);
  EXPECT_EQ(set.IsReady(request), 1);
  // The retry opens only the missing file and keeps the same pack stream. The failed request still
  // counted, so the slot now holds two references.
  EXPECT_EQ(set.GetSlot(5)->files[0], pack);  // the finished pack is kept
  EXPECT_EQ(set.GetSlot(5)->references, 2);
}

TEST_F(StageResourceFixture, PrefetchQueuesOnceAndLoadNowKeepsFinishedFiles) {
  // Queued reads need the file system running and kicked; load-now requests in the other tests
  // work without it.
  ASSERT_EQ(FileSystem::Instance().Start(nullptr), kOk);
  WriteStage(7);
  const ResourceRequest request = StageRequest(7);
  set.Request(request, 0);
  const FileStream* first = set.GetSlot(7)->files[0];
  ASSERT_NE(first, nullptr);
  set.Request(request, 0);  // second reference: no new reads
  EXPECT_EQ(set.GetSlot(7)->files[0], first);
  EXPECT_EQ(set.GetSlot(7)->references, 2);
  int32_t state = 0;
  // Polls up to 5000 times, kicking the queue and sleeping 1 ms between tries, so a stalled read
  // fails the test instead of hanging it.
  for (int i = 0; i < 5000 && state == 0; ++i) {
    FileSystem::Instance().Kick();
    state = set.IsReady(request);
    if (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(state, 1);
  set.Request(request, 1);
  EXPECT_EQ(set.GetSlot(7)->files[0], first);
  // ReleaseAll closes the files even with references left.
  set.ReleaseAll();
  EXPECT_EQ(set.GetSlot(7)->files[0], nullptr);
  FileSystem::Instance().Stop();
}

TEST_F(StageResourceFixture, SampleStagesLoadForEveryId) {
  datagen::DataTree tree = root.Tree();
  datagen::BuildStageContent(tree);
  for (int32_t id = 0; id < kStageCount; ++id) {
    const ResourceRequest request = StageRequest(id);
    set.Request(request, 1);
    ASSERT_EQ(set.IsReady(request), 1) << id;
    StageFiles files;
    set.GetStageFiles(&files, id);
    // Every sample pack places setup0.lua, setup1.lua and stage.tex.emb at entries 0, 1 and 9.
    EXPECT_EQ(StageFindPackEntry(files.pack, files.packSize, "setup0.lua"), 0) << id;
    EXPECT_EQ(StageFindPackEntry(files.pack, files.packSize, "setup1.lua"), 1) << id;
    EXPECT_EQ(StageFindPackEntry(files.pack, files.packSize, "stage.tex.emb"), 9) << id;
    EXPECT_GT(files.ambienceCuesSize, 0);
    set.Release(request);
  }
}

// Before Initialize the set has no stages, so a request does nothing and reports ready, and no
// files are handed out.
TEST(StageResourceSetAlone, NothingBeforeInitialize) {
  StageResourceSet set;
  EXPECT_EQ(set.GetStageCount(), 0);
  set.Request(StageRequest(0), 1);
  EXPECT_EQ(set.IsReady(StageRequest(0)), 1);
  StageFiles files;
  set.GetStageFiles(&files, 0);
  EXPECT_EQ(files.pack, nullptr);
}

}  // namespace
