/*
 * Tests the sound manager's static start-up, slot tables, cue loading and playback over a fake
 * card installed as the DirectSound provider. The fixture installs the card before
 * `SoundManager::Initialize` and, on tear-down, finalises first, checks that no instance or output
 * initialisation is left, and only then removes the provider. Cue sheets built by `datagen` are
 * loaded into slots and played on voices. Results are read back through player status, the
 * last-cue table, captured debug lines and the samples written to the card's secondary buffer. The
 * last test uses sample data on disk and real-time playback instead of the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CardPlayback.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/CriAuObject.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriFsManagerCpk.h"
#include "platform/system/DebugOutput.h"
#include "platform/audio/FakeDirectSound.h"
#include "platform/system/HostFile.h"
#include "platform/system/HostPath.h"
#include "sound/AdxDecoder.h"
#include "sound/CriSmpSoundOutput.h"
#include "sound/CueSheet.h"
#include "sound/SoundManager.h"
#include "tools/datagen/SoundContent.h"

using datagen::Bytes;

namespace {

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The provider must be in place before `Initialize`, because the start-up test expects exactly
    // one secondary buffer to have been made on `card_`.
    platform::SetDirectSoundProvider(&card_);
    ASSERT_EQ(SoundManager::Initialize(work_.data()), kOk);
  }
  void TearDown() override {
    // Finalise before the checks below, so that they see the manager gone and the output's
    // initialise count back at 0; the provider is cleared last so that later tests do not reach
    // this fixture's card.
    SoundManager::Finalize();
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_EQ(CriSmpSoundOutput::GetInitializeCount(), 0);
    platform::SetDirectSoundProvider(nullptr);
  }

  // The error out-value is discarded; only the player's status is returned.
  int32_t Status(int32_t voice) {
    int32_t error = 0;
    return SoundManager::GetPlayer(voice)->GetStatus(error);
  }

  platform::FakeDirectSound card_;
  // The work area handed to `Initialize` is a member, so it outlives the `Finalize` in `TearDown`.
  std::vector<uint8_t> work_ = std::vector<uint8_t>(SoundManager::kWorkSize);
  // Captures debug output so tests can look for the manager's error lines with `Contains`.
  platform::DebugCapture debug_;
};

}  // namespace

// A null work area is rejected with `kErrInvalid`, no instance is made, `GetPlayer` answers null,
// and `Finalize` with no instance is accepted.
TEST(SoundManagerStart, NullWorkAreaCreatesNothing) {
  EXPECT_EQ(SoundManager::Initialize(nullptr), kErrInvalid);
  EXPECT_EQ(SoundManager::Instance(), nullptr);
  EXPECT_EQ(SoundManager::GetPlayer(0), nullptr);
  SoundManager::Finalize();
}

TEST_F(SoundManagerTest, StartsWithFreeSlotsAndNoLastCues) {
  ASSERT_NE(SoundManager::Instance(), nullptr);
  // Voices 0 to 31 each start with last cue -1 and no sheet, but each already has a player.
  for (int32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(SoundManager::GetLastCue(i), -1);
    EXPECT_EQ(SoundManager::GetCueSheet(i), nullptr);
    EXPECT_NE(SoundManager::GetPlayer(i), nullptr);
  }
  // Channels 0 to 3 have a CPK manager; index 4 is out of range and answers null.
  for (int32_t c = 0; c < 4; ++c) EXPECT_NE(SoundManager::GetCpkManager(c), nullptr);
  EXPECT_EQ(SoundManager::GetCpkManager(4), nullptr);
  ASSERT_NE(SoundManager::GetAudioObject(), nullptr);
  EXPECT_STREQ(SoundManager::GetAudioObject()->GetName(), "DUMMY");
  EXPECT_EQ(CriSmpSoundOutput::GetInitializeCount(), 1);
  EXPECT_EQ(card_.GetSecondaryCount(), 1u);
}

TEST_F(SoundManagerTest, LoadingCueSheetsIntoSlots) {
  const Bytes sheet = datagen::MakeGameSeSheet();
  const uint32_t size = static_cast<uint32_t>(sheet.size());
  // An out-of-range slot (32 or -1), null data or a zero size are each rejected with
  // `kErrInvalid`.
  EXPECT_EQ(SoundManager::LoadCueSheet(32, sheet.data(), size), kErrInvalid);
  EXPECT_EQ(SoundManager::LoadCueSheet(-1, sheet.data(), size), kErrInvalid);
  EXPECT_EQ(SoundManager::LoadCueSheet(0, nullptr, size), kErrInvalid);
  EXPECT_EQ(SoundManager::LoadCueSheet(0, sheet.data(), 0), kErrInvalid);
  // Slots 0 to 15 take the sheet; the limit reached next is the count of attached sheets, not a
  // slot number.
  for (int32_t slot = 0; slot < 16; ++slot) {
    ASSERT_EQ(SoundManager::LoadCueSheet(slot, sheet.data(), size), kOk) << slot;
  }
  // Loading an occupied slot answers `kSlotBusy`, not the attach-limit failure, even though the
  // limit is already reached.
  EXPECT_EQ(SoundManager::LoadCueSheet(3, sheet.data(), size), SoundManager::kSlotBusy);
  // Slot 16 is free but sixteen sheets are attached, so the load fails with `kErrFailure`, logs
  // the limit message and leaves the slot empty.
  EXPECT_EQ(SoundManager::LoadCueSheet(16, sheet.data(), size), kErrFailure);
  EXPECT_EQ(SoundManager::GetCueSheet(16), nullptr);
  EXPECT_TRUE(debug_.Contains(
      "E06031001:Can't Attach Cue Sheet.  Attachable Cue Sheets (max=16) are already attached."));
  // Unloading slot 2 frees one attach place, which lets slot 16 load.
  SoundManager::UnloadCueSheet(2);
  EXPECT_EQ(SoundManager::GetCueSheet(2), nullptr);
  EXPECT_EQ(SoundManager::LoadCueSheet(16, sheet.data(), size), kOk);
  SoundManager::UnloadCueSheet(20);  // free: nothing happens
  SoundManager::UnloadCueSheet(40);

  // One hundred bytes of 0x55 do not parse as a cue sheet, so the load fails and slot 30 stays
  // empty.
  const Bytes broken(100, 0x55);
  EXPECT_EQ(SoundManager::LoadCueSheet(30, broken.data(), 100), kErrFailure);
  EXPECT_EQ(SoundManager::GetCueSheet(30), nullptr);
}

TEST_F(SoundManagerTest, PlayCueAndLastCues) {
  const Bytes sheet = datagen::MakeGameSeSheet();
  ASSERT_EQ(SoundManager::LoadCueSheet(4, sheet.data(), static_cast<uint32_t>(sheet.size())), kOk);
  EXPECT_EQ(SoundManager::GetCueSheet(4)->GetNumCues(), datagen::kGameSeCues);
  // Voice 32 is out of range: the call is ignored and no voice records a last cue.
  SoundManager::PlayCue(32, 4, 1);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(SoundManager::GetLastCue(i), -1);
  SoundManager::PlayCue(3, 4, 2);
  EXPECT_EQ(SoundManager::GetLastCue(3), 2);
  EXPECT_EQ(Status(3), platform::CriAuPlayer::kStatusPlaying);
  // Cue 99 is not in the sheet, so only the "Not exist cue ID" line is logged.
  SoundManager::PlayCue(5, 4, 99);
  EXPECT_TRUE(debug_.Contains("E06051105:Not exist cue ID:'99'"));
  // `SetLastCue` writes the table directly, without playing anything.
  SoundManager::SetLastCue(6, 7);
  EXPECT_EQ(SoundManager::GetLastCue(6), 7);
  int32_t error = 0;
  // Stopping everything on the audio object stops voice 3's player.
  SoundManager::GetAudioObject()->StopAll(0, error);
  EXPECT_EQ(Status(3), platform::CriAuPlayer::kStatusStop);
}

TEST_F(SoundManagerTest, AttachCpkChecksItsArguments) {
  const Bytes sheet = datagen::MakeBattleCommonSheet();
  // A free slot, channel 4 and voice 32 are each rejected with `kErrInvalid`.
  EXPECT_EQ(SoundManager::AttachCpk(5, 0), kErrInvalid);  // free slot
  ASSERT_EQ(SoundManager::LoadCueSheet(5, sheet.data(), static_cast<uint32_t>(sheet.size())), kOk);
  EXPECT_EQ(SoundManager::AttachCpk(5, 4), kErrInvalid);
  EXPECT_EQ(SoundManager::AttachCpk(32, 0), kErrInvalid);
  // Attaching points the sheet's stream source at channel 0's CPK manager with an empty path.
  EXPECT_EQ(SoundManager::AttachCpk(5, 0), kOk);
  platform::CriFsManager* manager = nullptr;
  const char* path = nullptr;
  SoundManager::GetCueSheet(5)->GetStreamSource(&manager, &path);
  EXPECT_EQ(manager, SoundManager::GetCpkManager(0));
  EXPECT_STREQ(path, "");
}

TEST_F(SoundManagerTest, PlaysACueToItsEndThroughTheFeederAndTheCard) {
  const Bytes sheet = datagen::MakeGameSeSheet();
  ASSERT_EQ(SoundManager::LoadCueSheet(4, sheet.data(), static_cast<uint32_t>(sheet.size())), kOk);
  // The secondary buffer is the one `Initialize` made; it is taken before playing so its written
  // samples hold only this cue.
  platform::FakeSoundBuffer* buffer = card_.GetSecondary(0);
  SoundManager::PlayCue(0, 4, 3);
  // The card is driven until voice 0 stops, then everything written is compared with the decoded
  // "SE_3" element at full volume.
  ASSERT_TRUE(PlayCardUntilVoiceEnds(buffer, 0));
  ExpectCueOnCard(buffer->GetWritten(), DecodeElement(SoundManager::GetCueSheet(4), "SE_3"), 1.0f);
}

// The sample data the build writes next to the game, played over SDL's card.
TEST(SoundManagerSampleData, LoadsGameSoundsAndStreamsTheBattleTone) {
  // Looks for sample data under "game" in the working directory and skips the test when the common
  // sheet is not there.
  const std::filesystem::path root = std::filesystem::current_path() / "game";
  if (!std::filesystem::exists(root / "Game" / "Sound" / "GAME_SE.csb")) {
    GTEST_SKIP() << "no sample data under " << root;
  }
  // Host paths resolve against this data root; it is cleared at the end of the test.
  platform::Paths().dataRoot = root.string();
  // Returns empty bytes when the file cannot be opened, which the assertions below turn into a
  // failure.
  auto readFile = [](const char* path) {
    Bytes data;
    const int file = platform::OpenHostFile(path, platform::FileAccess::kRead);
    if (file == platform::kInvalidFile) return data;
    data.resize(static_cast<size_t>(platform::HostFileSize(file)));
    platform::ReadHostFileAt(file, data.data(), static_cast<uint32_t>(data.size()), 0);
    platform::CloseHostFile(file);
    return data;
  };
  const Bytes gameSe = readFile("Game\\Sound\\GAME_SE.csb");
  const Bytes battle = readFile("Battle\\System\\BTL_CMN.csb");
  ASSERT_FALSE(gameSe.empty());
  ASSERT_FALSE(battle.empty());

  // No fixture runs here, so the manager gets a local work area of `kWorkSize` bytes.
  std::vector<uint8_t> work(SoundManager::kWorkSize);
  ASSERT_EQ(SoundManager::Initialize(work.data()), kOk);
  ASSERT_EQ(SoundManager::LoadCueSheet(SoundManager::kCommonSoundSlot, gameSe.data(),
                                       static_cast<uint32_t>(gameSe.size())),
            kOk);
  ASSERT_EQ(SoundManager::LoadCueSheet(5, battle.data(), static_cast<uint32_t>(battle.size())),
            kOk);
  int32_t error = 0;
  platform::CriFsManagerCpk* channel = SoundManager::GetCpkManager(0);
  // Binding the archive completes over kit updates: up to 50 updates run while the channel is
  // busy, and the channel must then be ready before `AttachCpk` can point slot 5 at it.
  channel->BindFile("Battle\\System\\BTL_CMN.cpk", error);
  for (int i = 0; i < 50 && channel->GetStatus() == platform::CriFsManagerCpk::kStatusBusy; ++i) {
    platform::CriKitUpdate();
  }
  ASSERT_EQ(channel->GetStatus(), platform::CriFsManagerCpk::kStatusReady);
  ASSERT_EQ(SoundManager::AttachCpk(5, 0), kOk);

  // Voice 0 plays cue 0 of the common sheet; voice 1 plays the stream cue of slot 5, read through
  // channel 0's archive.
  SoundManager::PlayCue(0, SoundManager::kCommonSoundSlot, 0);
  SoundManager::PlayCue(1, 5, static_cast<int32_t>(datagen::kBattleCommonStreamCue));
  platform::CriAuPlayer* se = SoundManager::GetPlayer(0);
  platform::CriAuPlayer* stream = SoundManager::GetPlayer(1);
  EXPECT_EQ(se->GetStatus(error), platform::CriAuPlayer::kStatusPlaying);
  // The stream may still be preparing at this point, so only "not stopped" is required of it.
  EXPECT_NE(stream->GetStatus(error), platform::CriAuPlayer::kStatusStop);
  // Both end in real time on the card (the stream lasts 0.75 s).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Updates the kit every 16 ms until both players report 0 or ten seconds have passed; both must
  // then be stopped.
  while ((se->GetStatus(error) != 0 || stream->GetStatus(error) != 0) &&
         std::chrono::steady_clock::now() < deadline) {
    platform::CriKitUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(se->GetStatus(error), platform::CriAuPlayer::kStatusStop);
  EXPECT_EQ(stream->GetStatus(error), platform::CriAuPlayer::kStatusStop);
  SoundManager::Finalize();
  platform::Paths().dataRoot.clear();
}
