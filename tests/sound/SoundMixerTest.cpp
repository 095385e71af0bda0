// The mixer's volume table over the sound layer: clamping, groups, the category kinds, gains,
// the volumes reaching the players and the sounds in progress, checked plays, stops, pauses, and
// the common sheet in slot 4; cues played to the end through the mixer, the kit's renderer, the
// feeder and the fake card.
#include "sound/SoundMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CardPlayback.h"
#include "SoundLayerFixture.h"
#include "platform/audio/CriAuPlayer.h"
#include "platform/audio/CriSrBasic.h"
#include "sound/CueSheet.h"
#include "sound/CueSheetRequest.h"
#include "sound/SoundManager.h"
#include "tools/datagen/SoundContent.h"

namespace {

// The slot into which the mixer loads the common sheet.
constexpr int32_t kCommonSlot = SoundManager::kCommonSoundSlot;

// The group and category of every voice.
struct RowOfVoice {
  int32_t group;
  int32_t category;
};
// The fixed voice table the mixer must hold: for example, voice 10 falls past 8 and at most 12,
// giving group 3 and category 4, and voice 25 gives group 4 and category 6.
RowOfVoice ExpectedRow(int32_t voice) {
  if (voice <= 2) return {0, 0};
  if (voice == 3) return {0, 1};
  if (voice == 4) return {1, 2};
  if (voice <= 8) return {2, 3};
  if (voice <= 12) return {3, 4};
  if (voice <= 22) return {4, 5};
  if (voice <= 29) return {4, 6};
  if (voice == 30) return {5, 7};
  return {6, 8};
}

int32_t Status(int32_t voice) {
  int32_t error = 0;
  return SoundManager::GetPlayer(voice)->GetStatus(error);
}

// Reads the volume the mixer last pushed to the voice's player, not the row in the mixer's table.
float PlayerVolume(int32_t voice) { return SoundManager::GetPlayer(voice)->GetVolume(); }

// The mixer starts after the sound layer, because its start loads the common sheet through the
// manager, and it is finalised before the layer is torn down.
class SoundMixerTest : public SoundLayerTest {
 protected:
  void SetUp() override {
    SoundLayerTest::SetUp();
    SoundMixer::Initialize();
  }
  void TearDown() override {
    SoundMixer::Finalize();
    SoundLayerTest::TearDown();
  }
};

}  // namespace

// Every volume, gain and row starts at 1.0, and the common sheet is ready in slot 4 with one
// reference; finalising unloads it, idles the request, drops the reference and releases its file.
TEST_F(SoundMixerTest, StartsAtFullVolumeWithTheFixedRowsAndTheCommonSheetInSlot4) {
  EXPECT_EQ(SoundMixer::GetMasterVolume(), 1.0f);
  for (int32_t group = 0; group < SoundMixer::kGroups; ++group) {
    EXPECT_EQ(SoundMixer::GetGroupVolume(group), 1.0f) << group;
  }
  for (int32_t category = 0; category < SoundMixer::kCategories; ++category) {
    EXPECT_EQ(SoundMixer::GetCategoryVolume(category), 1.0f) << category;
  }
  for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
    const SoundMixer::VoiceRow& row = SoundMixer::GetRow(voice);
    EXPECT_EQ(row.group, ExpectedRow(voice).group) << voice;
    EXPECT_EQ(row.category, ExpectedRow(voice).category) << voice;
    EXPECT_EQ(row.gain, 1.0f);
    EXPECT_EQ(row.volume, 1.0f);
    EXPECT_EQ(PlayerVolume(voice), 1.0f);
  }
  const CueSheetRequest& request = SoundMixer::GetCommonSheetRequest();
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  EXPECT_EQ(request.GetSlot(), kCommonSlot);
  EXPECT_EQ(request.GetReferences(), 1);
  ASSERT_NE(SoundManager::GetCueSheet(kCommonSlot), nullptr);
  EXPECT_EQ(SoundManager::GetCueSheet(kCommonSlot)->GetNumCues(), datagen::kGameSeCues);
  EXPECT_TRUE(debug_.Contains("Game\\Sound\\GAME_SE.csb: cue-sheet slot 4, 8 cues"));

  SoundMixer::Finalize();
  EXPECT_EQ(SoundManager::GetCueSheet(kCommonSlot), nullptr);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kIdle);
  EXPECT_EQ(request.GetReferences(), 0);
  EXPECT_EQ(request.GetFile().GetFile(), nullptr);
  // The fixture's `TearDown` calls `SoundMixer::Finalize`, so the mixer is started again here.
  SoundMixer::Initialize();  // for the fixture's Finalize
}

// Group, category and gain changes, even once applied to a player, are all reset to 1.0 by
// `Finalize` then `Initialize`, and the common sheet is loaded again.
TEST_F(SoundMixerTest, InitializeBringsEveryVolumeAndGainBackToFull) {
  SoundMixer::SetGroupVolume(3, 0.2f);
  SoundMixer::SetCategoryVolume(8, 0.3f);
  SoundMixer::SetGain(9, 0.4f);
  SoundMixer::ApplyVoiceVolume(9);
  SoundMixer::Finalize();
  SoundMixer::Initialize();
  EXPECT_EQ(SoundMixer::GetGroupVolume(3), 1.0f);
  EXPECT_EQ(SoundMixer::GetCategoryVolume(8), 1.0f);
  EXPECT_EQ(SoundMixer::GetRow(9).gain, 1.0f);
  EXPECT_EQ(SoundMixer::GetRow(9).volume, 1.0f);
  EXPECT_EQ(PlayerVolume(9), 1.0f);
  EXPECT_NE(SoundManager::GetCueSheet(kCommonSlot), nullptr);
}

// Group and category volumes are clamped to [0, 1]: NaN stores 0, +infinity 1, -infinity 0. Voice
// 10 is in group 3 and voice 4 is the only voice of category 2, so each player shows exactly the
// stored value.
TEST_F(SoundMixerTest, VolumesAreClampedToZeroToOne) {
  const struct {
    float given;
    float stored;
  } cases[] = {{1.5f, 1.0f},  {-0.2f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f},
               {0.0f, 0.0f},  {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {INFINITY, 1.0f}, {-INFINITY, 0.0f}};
  for (const auto& c : cases) {
    SoundMixer::SetGroupVolume(3, c.given);
    EXPECT_EQ(SoundMixer::GetGroupVolume(3), c.stored) << c.given;
    EXPECT_EQ(PlayerVolume(10), c.stored) << c.given;
    SoundMixer::SetCategoryVolume(2, c.given);
    EXPECT_EQ(SoundMixer::GetCategoryVolume(2), c.stored) << c.given;
    EXPECT_EQ(PlayerVolume(4), c.stored) << c.given;
  }
}

// Group 2 holds voices 5 to 8, so only those rows and players drop to 0.5.
TEST_F(SoundMixerTest, GroupVolumesReachOnlyTheirRows) {
  SoundMixer::SetGroupVolume(2, 0.5f);
  for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
    const float want = ExpectedRow(voice).group == 2 ? 0.5f : 1.0f;
    EXPECT_EQ(SoundMixer::GetRow(voice).volume, want) << voice;
    EXPECT_EQ(PlayerVolume(voice), want) << voice;
  }
  // Groups that do not exist change nothing.
  SoundMixer::SetGroupVolume(7, 0.0f);
  SoundMixer::SetGroupVolume(-1, 0.0f);
  for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
    EXPECT_NE(PlayerVolume(voice), 0.0f) << voice;
  }
}

// Kinds 0 to 8 name single categories; -1 sets categories 0 to 7; 10 sets 0 and 1; 11 sets 4, 5
// and 6; 12 sets 5 and 6; kinds 9, 13 and -2 set nothing. The mixer restarts each case so earlier
// cases leave no trace.
TEST_F(SoundMixerTest, CategoryKindsSetTheirCategoriesAndApplyTheirRows) {
  const struct {
    int32_t kind;
    uint32_t categories;  // bit per category set to 0.5
  } cases[] = {
      {0, 0x001}, {1, 0x002}, {2, 0x004},  {3, 0x008},  {4, 0x010},  {5, 0x020},
      {6, 0x040}, {7, 0x080}, {8, 0x100},  {-1, 0x0FF}, {10, 0x003}, {11, 0x070},
      {12, 0x060}, {9, 0x000}, {13, 0x000}, {-2, 0x000},
  };
  for (const auto& c : cases) {
    SoundMixer::Finalize();
    SoundMixer::Initialize();
    SoundMixer::SetCategoryVolume(c.kind, 0.5f);
    for (int32_t category = 0; category < SoundMixer::kCategories; ++category) {
      const float want = (c.categories & (1u << category)) != 0 ? 0.5f : 1.0f;
      EXPECT_EQ(SoundMixer::GetCategoryVolume(category), want)
          << "kind " << c.kind << " category " << category;
    }
    for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
      const bool set = (c.categories & (1u << ExpectedRow(voice).category)) != 0;
      EXPECT_EQ(PlayerVolume(voice), set ? 0.5f : 1.0f) << "kind " << c.kind << " voice " << voice;
    }
  }
}

// -1 sets eight categories, not nine: voice 31 keeps sounding at category 8's volume.
TEST_F(SoundMixerTest, AllCategoriesLeaveCategory8AndVoice31Alone) {
  // Category 8 is set first, so it must survive the all-categories write that follows.
  SoundMixer::SetCategoryVolume(8, 0.75f);
  SoundMixer::SetCategoryVolume(SoundMixer::kCategoriesUpTo7, 0.0f);
  EXPECT_EQ(SoundMixer::GetCategoryVolume(8), 0.75f);
  EXPECT_EQ(PlayerVolume(31), 0.75f);
  for (int32_t voice = 0; voice < 31; ++voice) EXPECT_EQ(PlayerVolume(voice), 0.0f) << voice;
}

// Kind -1 applies every row, also voice 31's: a gain its owner wrote reaches the player.
TEST_F(SoundMixerTest, AllCategoriesApplyEveryRowIncludingVoice31) {
  // The gain is written but not applied; only the all-categories write pushes it, giving 1.0 × 1.0
  // × 0.5 × 1.0 = 0.5 for voice 31.
  SoundMixer::SetGain(31, 0.5f);
  SoundMixer::SetCategoryVolume(SoundMixer::kCategoriesUpTo7, 1.0f);
  EXPECT_EQ(SoundMixer::GetRow(31).volume, 0.5f);
  EXPECT_EQ(PlayerVolume(31), 0.5f);
}

TEST_F(SoundMixerTest, GroupAndCategoryMultiply) {
  // Voices 13 to 22 are in group 4 and category 5, so they get 0.5 × 0.5 = 0.25; voices 23 to 29
  // share group 4 but are in category 6 and get 0.5, then 0.2 × 0.5 once category 6 is set.
  SoundMixer::SetGroupVolume(4, 0.5f);
  SoundMixer::SetCategoryVolume(5, 0.5f);
  for (int32_t voice = 13; voice <= 22; ++voice) {
    EXPECT_EQ(SoundMixer::GetRow(voice).volume, 0.25f) << voice;
    EXPECT_EQ(PlayerVolume(voice), 0.25f) << voice;
  }
  for (int32_t voice = 23; voice <= 29; ++voice) EXPECT_EQ(PlayerVolume(voice), 0.5f) << voice;
  SoundMixer::SetCategoryVolume(6, 0.2f);
  for (int32_t voice = 23; voice <= 29; ++voice) {
    EXPECT_EQ(PlayerVolume(voice), 0.2f * 0.5f) << voice;
  }
  for (int32_t voice = 13; voice <= 22; ++voice) EXPECT_EQ(PlayerVolume(voice), 0.25f) << voice;
}

// Owners write gains unclamped; the row's volume is category x group x gain x master.
TEST_F(SoundMixerTest, GainsAreTheOwnersAndApplyPerRow) {
  // `SetGain` only writes the row; the player changes on `ApplyVoiceVolume`, or when a category
  // write applies that category's rows.
  SoundMixer::SetGain(4, 0.5f);
  EXPECT_EQ(PlayerVolume(4), 1.0f);  // not applied yet
  SoundMixer::ApplyVoiceVolume(4);
  EXPECT_EQ(PlayerVolume(4), 0.5f);
  // A gain of 2.0 is kept unclamped: category 4 at 0.25 gives voice 12 0.25 × 1.0 × 2.0 = 0.5.
  SoundMixer::SetGain(12, 2.0f);
  SoundMixer::SetCategoryVolume(4, 0.25f);
  EXPECT_EQ(SoundMixer::GetRow(12).gain, 2.0f);
  EXPECT_EQ(PlayerVolume(12), 0.5f);
  SoundMixer::SetGain(3, 0.1f);
  SoundMixer::SetGain(5, 0.1f);
  SoundMixer::ApplyVoiceVolume(SoundMixer::kAllRows);
  EXPECT_EQ(PlayerVolume(3), 0.1f);
  EXPECT_EQ(PlayerVolume(5), 0.1f);
  // Rows that do not exist are ignored.
  SoundMixer::SetGain(32, 0.0f);
  SoundMixer::ApplyVoiceVolume(32);
  SoundMixer::ApplyVoiceVolume(-2);
  // An out-of-range row reads back with group -1.
  EXPECT_EQ(SoundMixer::GetRow(32).group, -1);
}

// Each case stops every voice and clears voice 6's last cue, so a play shows up only as a running
// player and a recorded cue. Cues outside 0 to count-1, slots out of range and the free slot 7
// play nothing and leave the last cue at -1.
TEST_F(SoundMixerTest, PlayCueCheckedPlaysOnlyCuesOfTheSheet) {
  const int32_t count = static_cast<int32_t>(datagen::kGameSeCues);
  const struct {
    int32_t cue;
    int32_t slot;
    bool plays;
  } cases[] = {
      {count, kCommonSlot, false}, {-1, kCommonSlot, false}, {0, 32, false},
      {0, -1, false},              {0, 7, false},  // a free slot
      {count - 1, kCommonSlot, true}, {0, kCommonSlot, true},
  };
  for (const auto& c : cases) {
    SoundMixer::StopVoice(-1);
    SoundManager::SetLastCue(6, -1);
    SoundMixer::PlayCueChecked(c.cue, c.slot, 6);
    EXPECT_EQ(Status(6) != platform::CriAuPlayer::kStatusStop, c.plays)
        << "cue " << c.cue << " slot " << c.slot;
    EXPECT_EQ(SoundManager::GetLastCue(6), c.plays ? c.cue : -1);
  }
  // Voice 32 does not exist, so the call is ignored.
  SoundMixer::PlayCueChecked(0, kCommonSlot, 32);  // no such voice
}

// Voices 32 and -2 are ignored, voice 9 stops alone, and -1 stops all three playing voices.
TEST_F(SoundMixerTest, StopVoiceStopsOneVoiceOrAll) {
  auto playAll = [] {
    for (int32_t voice : {1, 9, 31}) SoundMixer::PlayCueChecked(1, kCommonSlot, voice);
  };
  playAll();
  SoundMixer::StopVoice(32);
  SoundMixer::StopVoice(-2);
  for (int32_t voice : {1, 9, 31}) EXPECT_NE(Status(voice), 0) << voice;
  SoundMixer::StopVoice(9);
  EXPECT_EQ(Status(9), platform::CriAuPlayer::kStatusStop);
  EXPECT_NE(Status(1), platform::CriAuPlayer::kStatusStop);
  SoundMixer::StopVoice(-1);
  for (int32_t voice : {1, 9, 31}) EXPECT_EQ(Status(voice), 0) << voice;
}

// Each pause call pauses exactly its run of voices and no other, and passing false resumes them
// all.
TEST_F(SoundMixerTest, PauseOperationsPauseTheirRunsOfVoices) {
  const struct {
    void (*pause)(bool);
    int32_t first;
    int32_t last;
  } cases[] = {{SoundMixer::PauseVoices5To8, 5, 8},
               {SoundMixer::PauseVoices13To29, 13, 29},
               {SoundMixer::PauseVoices30To31, 30, 31}};
  for (const auto& c : cases) {
    c.pause(true);
    for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
      EXPECT_EQ(SoundManager::GetPlayer(voice)->IsPaused(), voice >= c.first && voice <= c.last)
          << c.first << ": voice " << voice;
    }
    c.pause(false);
    for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
      EXPECT_FALSE(SoundManager::GetPlayer(voice)->IsPaused()) << voice;
    }
  }
}

// Voice 5 is of group 2 and category 3: at 0.5 each, the cue reaches the card at a quarter of
// its level, every sample of it.
TEST_F(SoundMixerTest, PlaysACueToItsEndThroughTheMixerAtItsVolume) {
  // Voice 5 is in group 2 and category 3, so its volume is 0.5 × 0.5 = 0.25.
  SoundMixer::SetGroupVolume(2, 0.5f);
  SoundMixer::SetCategoryVolume(3, 0.5f);
  SoundMixer::PlayCueChecked(3, kCommonSlot, 5);
  ASSERT_NE(Status(5), platform::CriAuPlayer::kStatusStop);
  ASSERT_TRUE(PlayCardUntilVoiceEnds(card_.GetSecondary(0), 5));
  ExpectCueOnCard(card_.GetSecondary(0)->GetWritten(),
                  DecodeElement(SoundManager::GetCueSheet(kCommonSlot), "SE_3"), 0.25f);
}

// With an empty data root and no manager, the common sheet request fails, yet the table still
// works: group 0 at 0.5 sets row 1's volume. Play, stop and pause calls with no players are
// accepted, and the mixer can start again.
TEST(SoundMixerWithoutSound, WorksOnTheTableAlone) {
  TempDataRoot emptyRoot;
  ASSERT_EQ(SoundManager::Instance(), nullptr);
  SoundMixer::Initialize();
  EXPECT_EQ(SoundMixer::GetCommonSheetRequest().GetState(), CueSheetRequest::kFailed);
  SoundMixer::SetGroupVolume(0, 0.5f);
  EXPECT_EQ(SoundMixer::GetRow(1).volume, 0.5f);
  SoundMixer::PlayCueChecked(0, kCommonSlot, 0);
  SoundMixer::StopVoice(-1);
  SoundMixer::StopVoice(0);
  SoundMixer::PauseVoices5To8(true);
  SoundMixer::Finalize();
  SoundMixer::Initialize();
  SoundMixer::Finalize();
}

namespace {

// The sound layer without an output: the test pulls the kit's renderer itself, frame by frame.
class SoundMixerRenderTest : public SoundMixerTest {
 protected:
  void SetUp() override {
    // Set before the layer starts, so the card refuses the secondary buffer and the manager is
    // left with no output, as asserted below.
    card_.failSecondary = true;
    SoundMixerTest::SetUp();
    ASSERT_EQ(SoundManager::GetOutput(), nullptr);
  }

  // `frames` frames of the front-left channel.
  std::vector<float> Render(uint32_t frames) {
    // Six channel buffers of `frames` floats are handed to the render callback; the front-left
    // channel is returned, and it must equal channel 1 frame for frame.
    std::vector<std::vector<float>> channels(6, std::vector<float>(frames));
    std::vector<float*> buffers;
    for (auto& channel : channels) buffers.push_back(channel.data());
    EXPECT_EQ(SoundManager::RenderCallback(SoundManager::GetRenderer(), 6, buffers.data(), frames),
              frames);
    for (uint32_t f = 0; f < frames; ++f) EXPECT_EQ(channels[0][f], channels[1][f]) << f;
    return channels[0];
  }
};

}  // namespace

// A volume set while the cue plays reaches the samples still to come; a paused voice renders
// nothing and goes on where it stopped.
TEST_F(SoundMixerRenderTest, VolumeAndPauseReachTheSoundInProgress) {
  // The steps below consume 1536 frames of the cue, so it must be longer than 2048 frames to stay
  // sounding throughout.
  const std::vector<float> cue = DecodeElement(SoundManager::GetCueSheet(kCommonSlot), "SE_3");
  ASSERT_GT(cue.size(), 2048u);
  SoundMixer::PlayCueChecked(3, kCommonSlot, 7);
  size_t at = 0;
  // Checks the next `frames` against the cue from offset `at` scaled by `gain`, then advances
  // `at`; paused and stopped renders do not advance it.
  auto expectNext = [&](uint32_t frames, float gain) {
    const std::vector<float> out = Render(frames);
    for (uint32_t f = 0; f < frames; ++f) ASSERT_EQ(out[f], cue[at + f] * gain) << at + f;
    at += frames;
  };
  expectNext(512, 1.0f);
  // Group 2 holds voice 7, so frames 512 to 1023 come out at 0.5; gain 0.5 applied then gives 0.25
  // from frame 1024.
  SoundMixer::SetGroupVolume(2, 0.5f);
  expectNext(512, 0.5f);
  SoundMixer::SetGain(7, 0.5f);
  SoundMixer::ApplyVoiceVolume(7);
  expectNext(256, 0.25f);
  // While paused, 256 frames render silent and `at` stays at 1280, so the resumed voice must
  // continue from frame 1280.
  SoundMixer::PauseVoices5To8(true);
  for (float sample : Render(256)) ASSERT_EQ(sample, 0.0f);
  SoundMixer::PauseVoices5To8(false);
  expectNext(256, 0.25f);
  // A stopped voice renders silence.
  SoundMixer::StopVoice(7);
  for (float sample : Render(128)) ASSERT_EQ(sample, 0.0f);
}

// Voices of different rows mix at their own volumes.
TEST_F(SoundMixerRenderTest, VoicesMixAtTheirRowsVolumes) {
  const std::vector<float> cue = DecodeElement(SoundManager::GetCueSheet(kCommonSlot), "SE_3");
  // Voice 0 is in group 0 and voice 13 in group 4, so each frame is the sum of the cue at 0.5 and
  // the cue at 0.25.
  SoundMixer::SetGroupVolume(0, 0.5f);    // voice 0
  SoundMixer::SetGroupVolume(4, 0.25f);   // voice 13
  SoundMixer::PlayCueChecked(3, kCommonSlot, 0);
  SoundMixer::PlayCueChecked(3, kCommonSlot, 13);
  const std::vector<float> out = Render(1024);
  for (uint32_t f = 0; f < 1024; ++f) {
    ASSERT_EQ(out[f], cue[f] * 0.5f + cue[f] * 0.25f) << f;
  }
}

// Category 0.3, group 0.3, gain 0.7 in single precision: (0.3 x 0.3) x 0.7 rounds to
// 0x1.020c4ap-4, while 0.3 x (0.3 x 0.7) or (0.3 x 0.7) x 0.3 round to 0x1.020c4cp-4.
TEST_F(SoundMixerTest, VolumesMultiplyCategoryGroupGainMasterInThatOrder) {
  SoundMixer::SetCategoryVolume(5, 0.3f);
  SoundMixer::SetGroupVolume(4, 0.3f);
  SoundMixer::SetGain(13, 0.7f);
  SoundMixer::ApplyVoiceVolume(13);
  // Exact float equality tells the multiplication orders apart, since they differ in the last bit.
  EXPECT_EQ(SoundMixer::GetRow(13).volume, 0x1.020c4ap-4f);
  EXPECT_EQ(PlayerVolume(13), 0x1.020c4ap-4f);
}

// Writes to groups and gains that do not exist change no volume, gain or result (the table's
// neighbouring entries included).
TEST_F(SoundMixerTest, OutOfRangeGroupAndGainWritesChangeNothing) {
  // Groups -1, 7 and 100 and rows -1, -2, 32 and 33 are out of range; after applying every row,
  // all groups, categories, master, rows and players must still read their starting values.
  for (int32_t group : {-1, 7, 100}) SoundMixer::SetGroupVolume(group, 0.25f);
  for (int32_t row : {-1, -2, 32, 33}) SoundMixer::SetGain(row, 0.25f);
  SoundMixer::ApplyVoiceVolume(SoundMixer::kAllRows);
  for (int32_t group = 0; group < SoundMixer::kGroups; ++group) {
    EXPECT_EQ(SoundMixer::GetGroupVolume(group), 1.0f) << group;
  }
  for (int32_t category = 0; category < SoundMixer::kCategories; ++category) {
    EXPECT_EQ(SoundMixer::GetCategoryVolume(category), 1.0f) << category;
  }
  EXPECT_EQ(SoundMixer::GetMasterVolume(), 1.0f);
  for (int32_t voice = 0; voice < SoundMixer::kVoices; ++voice) {
    EXPECT_EQ(SoundMixer::GetRow(voice).group, ExpectedRow(voice).group) << voice;
    EXPECT_EQ(SoundMixer::GetRow(voice).category, ExpectedRow(voice).category) << voice;
    EXPECT_EQ(SoundMixer::GetRow(voice).gain, 1.0f) << voice;
    EXPECT_EQ(PlayerVolume(voice), 1.0f) << voice;
  }
}

// A second start takes a second reference to the common sheet: the first finalisation keeps the
// sheet in slot 4, the second unloads it.
TEST_F(SoundMixerTest, TheCommonSheetStaysUntilItsLastReferenceIsReleased) {
  // The fixture has already started the mixer once, so this start is the second reference.
  SoundMixer::Initialize();
  const CueSheetRequest& request = SoundMixer::GetCommonSheetRequest();
  EXPECT_EQ(request.GetReferences(), 2);
  SoundMixer::Finalize();
  EXPECT_EQ(request.GetReferences(), 1);
  EXPECT_EQ(request.GetState(), CueSheetRequest::kReady);
  ASSERT_NE(SoundManager::GetCueSheet(kCommonSlot), nullptr);
  EXPECT_EQ(SoundManager::GetCueSheet(kCommonSlot)->GetNumCues(), datagen::kGameSeCues);
  SoundMixer::Finalize();
  EXPECT_EQ(request.GetReferences(), 0);
  EXPECT_EQ(SoundManager::GetCueSheet(kCommonSlot), nullptr);
  // Restarts the mixer so the fixture's `Finalize` releases the reference this start takes.
  SoundMixer::Initialize();  // for the fixture's Finalize
}
