// The common battle sheet's fight sounds: hits and knocks are short and die away fast, swings
// swell and fade, every in-sheet cue has a waveform and the sheet builds the same every time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/CueSheet.h"
#include "sound/KitTestSupport.h"
#include "tests/datagen/SoundMeasures.h"
#include "tools/datagen/SoundContent.h"

namespace {

constexpr size_t kCommonSheetRate = 48000;
constexpr size_t kWindow = kCommonSheetRate / 20;  // 50 ms

using sound_measures::MeanSquare;

struct PercussiveCase {
  const char* what;
  uint32_t id;
};

class PercussiveCue : public ::testing::TestWithParam<PercussiveCase> {};

// A blow is heard at once and is gone within half a second: its first 50 ms hold far more energy
// (at least 100 times, 20 dB) than its last 50 ms, and nothing in it clips.
TEST_P(PercussiveCue, IsShortAndDecaying) {
  const std::vector<float> sound = datagen::MakeBattleCommonSound(GetParam().id);
  ASSERT_GT(sound.size(), 2 * kWindow) << GetParam().what;
  EXPECT_LT(sound.size(), kCommonSheetRate / 2) << GetParam().what;
  const double first = MeanSquare(sound, 0, kWindow);
  const double last = MeanSquare(sound, sound.size() - kWindow, kWindow);
  EXPECT_GT(first, 1e-3) << GetParam().what;  // audible, not a near-silent burst
  EXPECT_GT(first, 100.0 * last) << GetParam().what;
  for (float s : sound) ASSERT_LE(std::fabs(s), 1.0f) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(CommonSheet, PercussiveCue,
                         ::testing::Values(PercussiveCase{"hit", datagen::kBattleHitCue},
                                           PercussiveCase{"guard", datagen::kBattleGuardCue},
                                           PercussiveCase{"light strike", datagen::kBattleStrikeCue},
                                           PercussiveCase{"strongest strike", datagen::kBattleStrikeCue + 2},
                                           PercussiveCase{"knockout", datagen::kBattleKnockoutCue + 2},
                                           PercussiveCase{"clash", datagen::kBattleClashCue},
                                           PercussiveCase{"ground", datagen::kBattleGroundCue}));

// A swing is a rush of air: quiet as it starts, loudest inside, faded out at the end.
TEST(BattleCommonSound, SwingSwellsAndFades) {
  const std::vector<float> sound = datagen::MakeBattleCommonSound(datagen::kBattleSwingCue + 1);
  ASSERT_GT(sound.size(), 3 * kWindow / 2);
  EXPECT_LT(sound.size(), kCommonSheetRate / 2);
  const size_t middle = sound.size() / 3 - kWindow / 4;
  const double peak = MeanSquare(sound, middle, kWindow / 2);
  EXPECT_GT(peak, 4.0 * MeanSquare(sound, 0, kWindow / 10));
  EXPECT_GT(peak, 4.0 * MeanSquare(sound, sound.size() - kWindow / 2, kWindow / 2));
}

TEST(BattleCommonSound, HeavierHitsLastLonger) {
  EXPECT_LT(datagen::MakeBattleCommonSound(datagen::kBattleStrikeCue).size(),
            datagen::MakeBattleCommonSound(datagen::kBattleStrikeCue + 2).size());
  EXPECT_LT(datagen::MakeBattleCommonSound(datagen::kBattleStrikeCue + 2).size(),
            datagen::MakeBattleCommonSound(datagen::kBattleKnockoutCue + 2).size());
}

TEST(BattleCommonSound, StreamedAndUnknownCuesHaveNoInSheetWaveform) {
  EXPECT_TRUE(datagen::MakeBattleCommonSound(datagen::kBattleCommonStreamCue).empty());
  EXPECT_TRUE(datagen::MakeBattleCommonSound(3).empty());
  EXPECT_TRUE(datagen::MakeBattleCommonSound(131).empty());
}

// The battle plays a cue only when its ID is below the sheet's cue count: the IDs run unbroken
// from 0, so the round calls, the knockout call and the hits high in the range are all playable.
TEST(BattleCommonSound, CueIdsRunUnbrokenSoEveryCallIsBelowTheCount) {
  const datagen::Bytes bytes = datagen::MakeBattleCommonSheet();
  KitMessages messages;
  TestHeap heap;
  CueSheet* sheet = CueSheet::Create(heap.get());
  int32_t error = 0;
  sheet->LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), error);
  ASSERT_EQ(error, 0);
  const uint32_t count = sheet->GetNumCues();
  for (uint32_t id : {0u, 10u, 126u, 149u, 152u, 153u, 154u, 156u, 211u, 223u}) EXPECT_LT(id, count) << id;
  for (uint32_t id = 0; id < count; ++id) EXPECT_NE(sheet->GetCueNameById(id, error), nullptr) << id;
  sheet->Destroy(error);
}

TEST(BattleCommonSound, SheetIsTheSameOnEveryBuild) {
  EXPECT_EQ(datagen::MakeBattleCommonSheet(), datagen::MakeBattleCommonSheet());
}

}  // namespace
