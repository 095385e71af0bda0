// Cue-sheet requests over the sound layer: read at once by their own loader or by the file
// system's loader thread, registered in their slot, the stream archive mounted and bound, the
// reference count, release and unload, and a different file replacing the one held.
#include "sound/CueSheetRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "SoundLayerFixture.h"
#include "io/FileSystem.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "tools/datagen/SoundContent.h"

namespace {

constexpr const char* kGameSe = "Game\\Sound\\GAME_SE.csb";
constexpr const char* kBattleSheet = "Battle\\System\\BTL_CMN.csb";
constexpr const char* kBattleArchive = "Battle\\System\\BTL_CMN.cpk";

using CueSheetRequestTest = SoundLayerTest;

// Runs the kit's update until the request is ready (the archive mounts in it); the polls made.
int PollUntilReady(CueSheetRequest& request, int limit = 100) {
  for (int polls = 1; polls <= limit; ++polls) {
    platform::CriKitUpdate();
    if (request.Poll() == 1) return polls;
  }
  return -1;
}

}  // namespace

TEST(CueSheetRequestNew, StartsIdleWithoutFileSlotOrChannel) {
  CueSheetRequest request;
  EXPECT_EQ(request.GetState(), CueSheetRequest::kIdle);
  EXPECT_EQ(request.GetSlot(), -1);
  EXPECT_EQ(request.GetChannel(), -1);
  EXPECT_EQ(request.GetReferences(), 0);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
  EXPECT_STREQ(request.GetArchiveName(), "");
  EXPECT_EQ(request.Poll(), 0);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(request.Release(1), 0);
}

TEST_F(CueSheetRequestTest, OwnLoaderReadsAtOnceAndCountsReferences) {
  CueSheetRequest request;
  EXPECT_EQ(request.Load(kGameSe, 4, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_EQ(request.Poll(), 1);
  CueSheet* sheet = SoundManager::GetCueSheet(4);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetNumCues(), datagen::kGameSeCues);

  // The same file again (any letter case) only counts; the loaded sheet stays.
  EXPECT_EQ(request.Load("game\\sound\\game_se.CSB", 4, nullptr, -1, 1, 0), 2);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_EQ(SoundManager::GetCueSheet(4), sheet);
  EXPECT_EQ(request.Load(kGameSe, 4, nullptr, -1, 1, 0), 3);

  EXPECT_EQ(request.Release(0), 2);
  EXPECT_EQ(request.Release(0), 1);
  EXPECT_EQ(SoundManager::GetCueSheet(4), sheet);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(4), nullptr);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kIdle);
  EXPECT_EQ(request.GetSlot(), -1);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
  EXPECT_EQ(request.Release(0), 0);
}

TEST_F(CueSheetRequestTest, ReleasingAllUnloadsWhateverTheCount) {
  CueSheetRequest request;
  request.Load(kGameSe, 9, nullptr, -1, 1, 0);
  request.Load(kGameSe, 9, nullptr, -1, 1, 0);
  EXPECT_EQ(request.Load(kGameSe, 9, nullptr, -1, 1, 0), 3);
  EXPECT_EQ(request.Release(1), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(9), nullptr);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kIdle);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
}

TEST_F(CueSheetRequestTest, AnotherFileReplacesTheOneHeld) {
  CueSheetRequest request;
  request.Load(kGameSe, 6, nullptr, -1, 1, 0);
  request.Load(kGameSe, 6, nullptr, -1, 1, 0);
  CueSheet* first = SoundManager::GetCueSheet(6);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(request.Load(kBattleSheet, 6, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  ASSERT_NE(SoundManager::GetCueSheet(6), nullptr);
  int32_t error = 0;
  CueRecord cue;
  EXPECT_TRUE(SoundManager::GetCueSheet(6)->FindCueById(datagen::kBattleCommonStreamCue, &cue,
                                                        error));
  EXPECT_STREQ(request.GetFile().GetFile()->GetPath(), kBattleSheet);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(6), nullptr);
}

// The sheet leaves its old slot before the file under it goes, so no slot keeps freed data.
TEST_F(CueSheetRequestTest, TheSameFileForAnotherSlotMovesTheSheet) {
  CueSheetRequest request;
  request.Load(kGameSe, 6, nullptr, -1, 1, 0);
  EXPECT_EQ(request.Load(kGameSe, 7, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(SoundManager::GetCueSheet(6), nullptr);
  EXPECT_NE(SoundManager::GetCueSheet(7), nullptr);
  EXPECT_EQ(request.GetSlot(), 7);
  request.Release(0);
  EXPECT_EQ(SoundManager::GetCueSheet(7), nullptr);
}

// A file that cannot be read fails the request: the owner sees it instead of waiting for ever.
TEST_F(CueSheetRequestTest, AMissingFileFailsTheRequest) {
  CueSheetRequest request;
  EXPECT_EQ(request.Load("Game\\Sound\\NONE.csb", 8, nullptr, -1, 1, 0), -1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kFailed);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
  EXPECT_EQ(request.GetReferences(), 0);
  EXPECT_EQ(request.Poll(), CueSheetRequest::kPollFailed);
  EXPECT_EQ(request.Poll(), CueSheetRequest::kPollFailed);
  EXPECT_EQ(SoundManager::GetCueSheet(8), nullptr);
  // Nothing is held: a release makes it idle.
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kIdle);
  // A later request for an existing file starts afresh.
  EXPECT_EQ(request.Load("Game\\Sound\\NONE.csb", 8, nullptr, -1, 1, 0), -1);
  EXPECT_EQ(request.Load(kGameSe, 8, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_NE(SoundManager::GetCueSheet(8), nullptr);
}

// A slot already taken keeps its sheet and the late request fails; its release leaves the
// owner's sheet where it is.
TEST_F(CueSheetRequestTest, ASlotAlreadyTakenFailsTheLateRequestAndKeepsTheOwnersSheet) {
  CueSheetRequest owner;
  CueSheetRequest late;
  owner.Load(kGameSe, 10, nullptr, -1, 1, 0);
  CueSheet* sheet = SoundManager::GetCueSheet(10);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(late.Load(kBattleSheet, 10, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(late.GetState(), CueSheetRequest::kFailed);
  EXPECT_EQ(late.Poll(), CueSheetRequest::kPollFailed);
  EXPECT_EQ(SoundManager::GetCueSheet(10), sheet);
  EXPECT_EQ(late.Release(0), 0);
  EXPECT_EQ(late.GetState(), CueSheetRequest::kIdle);
  EXPECT_EQ(SoundManager::GetCueSheet(10), sheet);
  EXPECT_EQ(owner.GetState(), CueSheetRequest::kReady);
  owner.Release(0);
  EXPECT_EQ(SoundManager::GetCueSheet(10), nullptr);
}

TEST_F(CueSheetRequestTest, ACueSheetOfBadDataFailsAndLeavesTheSlotEmpty) {
  root_.Write("Game\\Sound\\BAD.csb", std::vector<uint8_t>(64, 0x5A));
  CueSheetRequest request;
  EXPECT_EQ(request.Load("Game\\Sound\\BAD.csb", 11, nullptr, -1, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kFailed);
  EXPECT_EQ(request.Poll(), CueSheetRequest::kPollFailed);
  EXPECT_EQ(SoundManager::GetCueSheet(11), nullptr);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
}

// Two references and the request goes away: the sheet leaves its slot before the file's data.
TEST_F(CueSheetRequestTest, DestroyingARequestWithTwoReferencesUnloadsItsSlot) {
  {
    CueSheetRequest request;
    request.Load(kGameSe, 13, nullptr, -1, 1, 0);
    EXPECT_EQ(request.Load(kGameSe, 13, nullptr, -1, 1, 0), 2);
    ASSERT_NE(SoundManager::GetCueSheet(13), nullptr);
  }
  EXPECT_EQ(SoundManager::GetCueSheet(13), nullptr);
}

TEST_F(CueSheetRequestTest, TheArchiveMountsOnItsChannelAndTheSlotIsBoundToIt) {
  CueSheetRequest request;
  EXPECT_EQ(request.Load(kBattleSheet, 5, kBattleArchive, 0, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kSheetRegistered);
  EXPECT_STREQ(request.GetArchiveName(), kBattleArchive);
  EXPECT_EQ(request.GetChannel(), 0);
  ASSERT_NE(SoundManager::GetCueSheet(5), nullptr);
  EXPECT_GT(PollUntilReady(request), 0);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_EQ(SoundManager::GetCpkManager(0)->GetStatus(), platform::CriFsManagerCpk::kStatusReady);
  platform::CriFsManager* manager = nullptr;
  const char* prefix = nullptr;
  SoundManager::GetCueSheet(5)->GetStreamSource(&manager, &prefix);
  EXPECT_EQ(manager, SoundManager::GetCpkManager(0));

  // The streamed cue plays from the archive.
  SoundManager::PlayCue(0, 5, static_cast<int32_t>(datagen::kBattleCommonStreamCue));
  int32_t error = 0;
  EXPECT_NE(SoundManager::GetPlayer(0)->GetStatus(error), platform::CriAuPlayer::kStatusStop);
  SoundManager::GetPlayer(0)->Stop(1, error);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(5), nullptr);
}

TEST_F(CueSheetRequestTest, AChannelOutsideZeroToThreeWaitsForGood) {
  CueSheetRequest request;
  EXPECT_EQ(request.Load(kBattleSheet, 5, kBattleArchive, 4, 1, 0), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kSheetRegistered);
  EXPECT_EQ(PollUntilReady(request, 20), -1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kSheetRegistered);
  EXPECT_NE(SoundManager::GetCueSheet(5), nullptr);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(5), nullptr);
}

// The channel reports the missing archive (status 3) and the request fails; the sheet it
// registered still leaves the slot at its release.
TEST_F(CueSheetRequestTest, AMissingArchiveFailsTheRequest) {
  CueSheetRequest request;
  request.Load(kBattleSheet, 5, "Battle\\System\\NONE.cpk", 1, 1, 0);
  int polls = 0;
  int32_t result = 0;
  for (; polls < 20 && result == 0; ++polls) {
    platform::CriKitUpdate();
    result = request.Poll();
  }
  EXPECT_EQ(SoundManager::GetCpkManager(1)->GetStatus(), platform::CriFsManagerCpk::kStatusError);
  EXPECT_EQ(result, CueSheetRequest::kPollFailed);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kFailed);
  EXPECT_NE(SoundManager::GetCueSheet(5), nullptr);
  EXPECT_EQ(request.Release(0), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(5), nullptr);
}

TEST_F(CueSheetRequestTest, ArchiveNamesAreCutTo255Characters) {
  CueSheetRequest request;
  const std::string longName(300, 'a');
  request.Load(kBattleSheet, 5, longName.c_str(), 4, 1, 0);
  EXPECT_EQ(std::string(request.GetArchiveName()), longName.substr(0, 255));
  // Without an archive the name is empty and the channel -1.
  request.Load(kBattleSheet, 5, nullptr, 2, 1, 0);
  EXPECT_STREQ(request.GetArchiveName(), "");
  EXPECT_EQ(request.GetChannel(), -1);
  request.Release(1);
}

// A request that goes away with its sheet registered takes the sheet out of the slot first.
TEST_F(CueSheetRequestTest, DestroyingARegisteredRequestUnloadsItsSlot) {
  {
    CueSheetRequest request;
    request.Load(kGameSe, 12, nullptr, -1, 1, 0);
    ASSERT_NE(SoundManager::GetCueSheet(12), nullptr);
  }
  EXPECT_EQ(SoundManager::GetCueSheet(12), nullptr);
}

// Through the loader thread: the request waits until a pass of the file system has read the
// file; its release closes the file request.
TEST_F(CueSheetRequestTest, TheLoaderThreadReadsTheFileForLaterPolls) {
  FileSystem& files = FileSystem::Instance();
  const FileSystemCounts counts = {8, 8, 16};
  ASSERT_EQ(files.Start(&counts), kOk);
  {
    CueSheetRequest request;
    EXPECT_EQ(request.Load(kGameSe, 4, nullptr, -1, 0, 0xB), 1);
    EXPECT_EQ(request.GetState(), CueSheetRequest::kFileRequested);
    EXPECT_EQ(request.Poll(), 0);
    EXPECT_EQ(SoundManager::GetCueSheet(4), nullptr);
    for (int pass = 0; pass < 10 && !request.GetFile().IsLoaded(); ++pass) files.ServicePass();
    EXPECT_EQ(request.Poll(), 1);
    EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
    ASSERT_NE(SoundManager::GetCueSheet(4), nullptr);
    EXPECT_EQ(request.Load(kGameSe, 4, nullptr, -1, 0, 0xB), 2);
    EXPECT_EQ(request.Release(0), 1);
    EXPECT_EQ(request.Release(0), 0);
    EXPECT_EQ(SoundManager::GetCueSheet(4), nullptr);
    files.ServicePass();
    EXPECT_EQ(files.GetRequestsInUse(), 0);
  }
  {
    // A file the loader thread cannot open fails the request once the thread has tried.
    CueSheetRequest request;
    EXPECT_EQ(request.Load("Game\\Sound\\NONE.csb", 4, nullptr, -1, 0, 0xB), 1);
    int32_t result = 0;
    for (int pass = 0; pass < 10 && result == 0; ++pass) {
      files.ServicePass();
      result = request.Poll();
    }
    EXPECT_EQ(result, CueSheetRequest::kPollFailed);
    EXPECT_EQ(request.GetState(), CueSheetRequest::kFailed);
    EXPECT_EQ(SoundManager::GetCueSheet(4), nullptr);
    EXPECT_EQ(request.Release(0), 0);
    files.ServicePass();
    EXPECT_EQ(files.GetRequestsInUse(), 0);
  }
  files.Stop();
}
