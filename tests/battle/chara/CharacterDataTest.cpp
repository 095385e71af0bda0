/*
 * Checks the character data layer: file paths per roster, costume and colour, roster masks,
 * CharacterDataManager reference counting, readiness and error codes, retry after a failure, and
 * the seventeen blocks it returns. The fixture resets the singleton manager around each test, and
 * WriteCharacter writes generated files into a TempDataRoot at the manager's own paths. Files are
 * written before Request. IsReady then returns 1 when ready or an error code, and an asynchronous
 * request is polled while it returns 0. The final test repeats a failure and retry through
 * ResourceModuleRegistry.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>

#include "battle/ResourceModuleRegistry.h"
#include "battle/ResourceRequest.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/CharacterDataManager.h"
#include "core/Result.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"

namespace {

using charatest::CharacterRequest;

// Names are one-based for costume and colour, so character 3, costume 1, colour 9 becomes
// F03_02_10. Character 19, costume 2 of character 1, colour 10 and voice -1 are all refused.
TEST(CharacterFiles, NamesPerRosterCostumeAndColour) {
  char path[256];
  ASSERT_TRUE(MakeCommonPath(path, sizeof path, 0));
  EXPECT_STREQ(path, "Battle\\Chara\\F00\\F00.cmn.emz");
  ASSERT_TRUE(MakeCostumePath(path, sizeof path, 0, 0));
  EXPECT_STREQ(path, "Battle\\Chara\\F00\\F00_01.cos.emz");
  ASSERT_TRUE(MakeColourPath(path, sizeof path, 0, 0, 0));
  EXPECT_STREQ(path, "Battle\\Chara\\F00\\F00_01_01.col.emz");
  ASSERT_TRUE(MakeColourPath(path, sizeof path, 3, 1, 9));
  EXPECT_STREQ(path, "Battle\\Chara\\F03\\F03_02_10.col.emz");
  ASSERT_TRUE(MakeVoicePath(path, sizeof path, 18));
  EXPECT_STREQ(path, "Battle\\Chara\\F18\\F18_J.csb");
  EXPECT_FALSE(MakeCommonPath(path, sizeof path, 19));
  EXPECT_FALSE(MakeCostumePath(path, sizeof path, 1, 2));
  EXPECT_FALSE(MakeColourPath(path, sizeof path, 1, 0, 10));
  EXPECT_FALSE(MakeVoicePath(path, sizeof path, -1));
}

TEST(CharacterFiles, RosterMasks) {
  struct Case {
    int32_t id;
    uint32_t mask;
  };
  const Case cases[] = {{0, 0xFFFF},   {1, 0},       {2, 0x60000}, {3, 0x6FFFF}, {6, 7},
                        {10, 7},       {12, 0x7FFFFFF}, {13, 0x90FF}, {16, 1},   {17, 0x500},
                        {18, 0xF00},   {19, 0}};
  // Each row gives a character id and its expected mask for the fixed first argument 7. Id 19
  // yields 0.
  for (const Case& c : cases) EXPECT_EQ(GetCharacterSetMask(7, c.id), c.mask) << c.id;
}

class CharacterDataFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = CharacterDataManager::Instance();
    // Shutdown before Initialize clears whatever an earlier test left in the singleton.
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
  }
  void TearDown() override { manager->Shutdown(); }

  // Writes the common, costume and colour files as emz, and the voice file unless voice is false,
  // which lets a test leave one file missing.
  void WriteCharacter(int32_t id, int32_t costume, int32_t colour, bool voice = true) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, costume);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, costume)));
    MakeColourPath(path, sizeof path, id, costume, colour);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, costume, colour)));
    if (voice) {
      MakeVoicePath(path, sizeof path, id);
      root.Write(path, datagen::BuildCharacterVoice(id));
    }
  }

  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
};

TEST_F(CharacterDataFixture, ReferenceCountsKeepFilesUntilTheLastRelease) {
  WriteCharacter(3, 1, 9);
  const ResourceRequest request = CharacterRequest(3, 1, 9);
  // Two requests give two references. The first release keeps the data ready, and the second
  // unloads the common file and the colour slot that the test checks.
  manager->Request(request, 1);
  manager->Request(request, 1);
  EXPECT_EQ(manager->IsReady(request), 1);
  EXPECT_EQ(manager->GetEntry(3)->common.GetReferences(), 2);
  manager->Release(request);
  EXPECT_EQ(manager->IsReady(request), 1);
  manager->Release(request);
  EXPECT_EQ(manager->GetEntry(3)->common.GetFile(), nullptr);
  EXPECT_EQ(manager->GetEntry(3)->colours[19].GetFile(), nullptr);
  EXPECT_NE(manager->IsReady(request), 1);
}

// Non-character kinds report ready at once. Character 19 gives kErrInvalid, takes no reference on
// entry 0 and leaves the blocks empty.
TEST_F(CharacterDataFixture, OtherKindsAreReadyAndRefusedCharactersFail) {
  EXPECT_EQ(manager->IsReady(ResourceRequest(kRequestStage)), 1);
  EXPECT_EQ(manager->IsReady(ResourceRequest(kRequestCommon)), 1);
  const ResourceRequest outside = CharacterRequest(19, 0, 0);
  manager->Request(outside, 1);
  EXPECT_EQ(manager->IsReady(outside), kErrInvalid);
  EXPECT_EQ(manager->GetEntry(0)->common.GetReferences(), 0);  // not taken as character 0
  CharacterDataBlocks blocks;
  EXPECT_EQ(manager->GetBlocks(&blocks, 19, 0, 0), kErrInvalid);
  EXPECT_EQ(blocks.Get(kBlockMainModel), nullptr);
  EXPECT_EQ(manager->IsReady(CharacterRequest(1, 2, 0)), kErrInvalid);
}

// The missing voice file fails the request. Once the file is written, a second request succeeds,
// so the failure is not kept.
TEST_F(CharacterDataFixture, MissingFileFailsTheRequestAndALaterRequestRetries) {
  WriteCharacter(5, 0, 0, false);
  const ResourceRequest request = CharacterRequest(5, 0, 0);
  manager->Request(request, 1);
  EXPECT_EQ(manager->IsReady(request), kErrOpenFailure);
  char path[256];
  MakeVoicePath(path, sizeof path, 5);
  root.Write(path, datagen::BuildCharacterVoice(5));
  manager->Request(request, 1);
  EXPECT_EQ(manager->IsReady(request), 1);
}

// Nothing is written for character 7. The asynchronous request is polled up to 2000 times, with a
// 1 ms sleep while IsReady returns 0.
TEST_F(CharacterDataFixture, AsynchronousMissingFileReportsFailure) {
  const ResourceRequest request = CharacterRequest(7, 0, 0);
  manager->Request(request, 0);
  int32_t state = 0;
  for (int i = 0; i < 2000 && state == 0; ++i) {
    state = manager->IsReady(request);
    if (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(state, kErrOpenFailure);
}

// The present blocks start with their format tags and the absent ones are null. The voice size
// must equal the voice block's size and be nonzero.
TEST_F(CharacterDataFixture, SeventeenBlocksOfAGeneratedCharacter) {
  WriteCharacter(4, 1, 2);
  manager->Request(CharacterRequest(4, 1, 2), 1);
  CharacterDataBlocks blocks;
  ASSERT_EQ(manager->GetBlocks(&blocks, 4, 1, 2), kOk);
  EXPECT_EQ(std::memcmp(blocks.Get(kBlockMainModel), "#EMO", 4), 0);
  EXPECT_EQ(std::memcmp(blocks.Get(kBlockMainMaterials), "#EMM", 4), 0);
  EXPECT_EQ(std::memcmp(blocks.Get(kBlockTextures), "#EMB", 4), 0);
  EXPECT_EQ(blocks.Get(kBlockSecondTextures), nullptr);
  EXPECT_EQ(blocks.Get(kBlockSecondModel), nullptr);
  EXPECT_EQ(blocks.Get(kBlockThirdModel), nullptr);
  EXPECT_EQ(std::memcmp(blocks.Get(kBlockMotionSet0), "#EMA", 4), 0);
  EXPECT_EQ(blocks.Get(kBlockMotionSet1), nullptr);
  ASSERT_NE(blocks.Get(kBlockActionScript), nullptr);
  EXPECT_EQ(GetScriptEntryCount(blocks.Get(kBlockActionScript)), datagen::kSampleEntryCount);
  EXPECT_NE(GetScriptEntry(blocks.Get(kBlockActionScript), 48), nullptr);
  EXPECT_EQ(std::memcmp(blocks.Get(kBlockDynamics), "#BSR", 4), 0);
  EXPECT_EQ(blocks.Get(kBlockAttachment0), nullptr);
  ASSERT_NE(blocks.Get(kBlockVoiceData), nullptr);
  EXPECT_EQ(blocks.VoiceSize(), static_cast<int32_t>(blocks.Size(kBlockVoiceData)));
  EXPECT_GT(blocks.VoiceSize(), 0);
}

// A common file with only six absent entries gives no script block, while the main model is still
// returned.
TEST_F(CharacterDataFixture, CommonFileOfSixEntriesGivesNoScriptBlock) {
  WriteCharacter(2, 0, 0);
  datagen::EmbWriter shortFile;
  for (int i = 0; i < 6; ++i) shortFile.AddAbsent();
  char path[256];
  MakeCommonPath(path, sizeof path, 2);
  root.Write(path, datagen::WriteEmz(shortFile.Build()));
  manager->Request(CharacterRequest(2, 0, 0), 1);
  CharacterDataBlocks blocks;
  manager->GetBlocks(&blocks, 2, 0, 0);
  EXPECT_EQ(blocks.Get(kBlockActionScript), nullptr);
  EXPECT_NE(blocks.Get(kBlockMainModel), nullptr);
}

// The size-table offset 0xF0 points outside the 64-byte block. GetBlocks then returns kErrBadData
// and withholds the script block.
TEST_F(CharacterDataFixture, ScriptBlockThatFailsItsCheckIsNotHandedOut) {
  WriteCharacter(6, 0, 0);
  datagen::Bytes common = datagen::BuildCharacterCommon(6);
  // Break the body size table offset of the script block (entry 5) to point past its end.
  datagen::EmbWriter broken;
  broken.AddAbsent();
  broken.AddAbsent();
  broken.AddAbsent();
  broken.AddAbsent();
  broken.AddAbsent();
  datagen::Bytes script(64, 0);
  script[6] = 0xF0;  // size table far outside
  script[8] = 1;     // one entry
  script[12] = 16;   // entry table
  broken.Add(script);
  char path[256];
  MakeCommonPath(path, sizeof path, 6);
  root.Write(path, datagen::WriteEmz(broken.Build()));
  manager->Request(CharacterRequest(6, 0, 0), 1);
  CharacterDataBlocks blocks;
  EXPECT_EQ(manager->GetBlocks(&blocks, 6, 0, 0), kErrBadData);
  EXPECT_EQ(blocks.Get(kBlockActionScript), nullptr);
}

}  // namespace

namespace {

// The registry is reset to its default entries and forwards the manager's open failure. After the
// files are written a repeat request is ready, and the manager is then initialized again so that
// TearDown's Shutdown has an initialized manager to shut down.
TEST_F(CharacterDataFixture, RegistryReportsAFailedCharacterToTheSetupCheck) {
  auto& registry = ResourceModuleRegistry::Instance();
  registry.Shutdown();
  registry.RestoreDefaultEntries();
  ASSERT_EQ(registry.Initialize(), 0);
  const ResourceRequest missing = CharacterRequest(9, 0, 0);
  registry.Request(missing, 1);
  EXPECT_EQ(registry.IsReady(missing), kErrOpenFailure);
  WriteCharacter(9, 0, 0);
  registry.Request(missing, 1);
  EXPECT_EQ(registry.IsReady(missing), 1);
  registry.Shutdown();
  ASSERT_EQ(manager->Initialize(), kOk);
}

}  // namespace
