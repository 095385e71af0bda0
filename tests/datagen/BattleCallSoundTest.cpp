// The round, judge and gauge calls of the common battle sheet, checked by ear's stand-ins: each
// cue the battle asks for exists, none clips, each lasts a sensible time, bells and gongs ring
// at their pitch and die away, chimes climb, the boom sits low, the spoken calls carry their
// energy in the voice band, and without speech every call is still there and distinct.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/datagen/SoundMeasures.h"
#include "tools/datagen/BattleCallContent.h"
#include "tools/datagen/SoundContent.h"
#include "tools/datagen/Speech.h"

namespace {

constexpr size_t kCallRate = datagen::kBattleCallRate;

double Seconds(const std::vector<float>& s) { return static_cast<double>(s.size()) / kCallRate; }

using sound_measures::MeanSquare;

// The frequency, among a grid from 50 Hz to 6 kHz, that holds the most power over the stretch.
double StrongestCallHz(const std::vector<float>& s, size_t from, size_t count) {
  return sound_measures::Strongest(s, from, count, kCallRate, 50.0, 6000.0, 1.02);
}

// Every cue ID the round flow, the judge and the gauges ask of the common sheet.
const uint32_t kRequested[] = {128, 129, 130, 132, 134, 135, 136, 137, 141, 142, 149, 150, 152,
                               153, 154, 155, 156, 157, 160, 161, 173, 174, 175, 200, 201, 202,
                               203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 220, 221,
                               222, 223};

TEST(BattleCallSound, EveryRequestedCueSoundsWithoutClippingForASensibleTime) {
  for (bool speech : {true, false}) {
    for (uint32_t id : kRequested) {
      ASSERT_NE(datagen::FindBattleCall(id), nullptr) << id;
      const std::vector<float> s = datagen::MakeBattleCallSound(id, speech);
      ASSERT_FALSE(s.empty()) << id;
      EXPECT_GE(Seconds(s), 0.05) << id;
      EXPECT_LE(Seconds(s), 4.5) << id;
      float peak = 0.0f;
      for (float v : s) peak = std::max(peak, std::fabs(v));
      EXPECT_LE(peak, 0.95f) << id;
      EXPECT_GE(peak, 0.5f) << id;  // as loud as its neighbours
      // It ends quietly: the last 20 ms far below the loudest 20 ms.
      double loudest = 0.0;
      for (size_t at = 0; at + kCallRate / 50 <= s.size(); at += kCallRate / 100) {
        loudest = std::max(loudest, MeanSquare(s, at, kCallRate / 50));
      }
      EXPECT_LT(MeanSquare(s, s.size() - kCallRate / 50, kCallRate / 50), loudest / 30.0) << id;
    }
  }
  EXPECT_TRUE(datagen::MakeBattleCallSound(131, true).empty());
  EXPECT_EQ(datagen::FindBattleCall(131), nullptr);
}

TEST(BattleCallSound, GongRingsLowAndDecays) {
  const std::vector<float> s = datagen::MakeBattleCallSound(149, true);
  const double hz = StrongestCallHz(s, kCallRate / 10, kCallRate / 2);
  EXPECT_GT(hz, 90.0);
  EXPECT_LT(hz, 110.0);
  EXPECT_GT(MeanSquare(s, kCallRate / 10, kCallRate / 5), 20.0 * MeanSquare(s, s.size() - kCallRate / 5, kCallRate / 5));
}

TEST(BattleCallSound, RoundCallOpensOnTheBellsPitch) {
  // The round bell is a middle C (261.6 Hz) stroke, heard before the words start.
  const std::vector<float> s = datagen::MakeBattleCallSound(211, false);
  EXPECT_NEAR(StrongestCallHz(s, 0, kCallRate / 4), 261.6, 6.0);
}

TEST(BattleCallSound, KnockoutBoomSitsLow) {
  const std::vector<float> s = datagen::MakeBattleCallSound(150, true);
  EXPECT_LT(StrongestCallHz(s, 0, kCallRate / 4), 120.0);
  EXPECT_GT(MeanSquare(s, 0, kCallRate / 10), 50.0 * MeanSquare(s, s.size() - kCallRate / 10, kCallRate / 10));
}

TEST(BattleCallSound, GaugeChimeClimbsAndTheSecondPlayersSitsHigher) {
  const std::vector<float> first = datagen::MakeBattleCallSound(134, true);
  const std::vector<float> second = datagen::MakeBattleCallSound(135, true);
  // Notes every 70 ms: the first note's pitch below the last's.
  const double low = StrongestCallHz(first, kCallRate * 10 / 1000, kCallRate * 55 / 1000);
  const double high = StrongestCallHz(first, kCallRate * 220 / 1000, kCallRate * 55 / 1000);
  EXPECT_GT(high, 1.5 * low);
  EXPECT_GT(StrongestCallHz(second, kCallRate * 10 / 1000, kCallRate * 55 / 1000), 1.3 * low);
}

TEST(BattleCallSound, TickIsShort) {
  EXPECT_LT(Seconds(datagen::MakeBattleCallSound(175, true)), 0.1);
}

TEST(BattleCallSound, SpokenCallsCarryTheirEnergyInTheVoiceBand) {
  if (!datagen::SpeechAvailable()) GTEST_SKIP() << "built without a speech synthesiser";
  for (uint32_t id : {152u, 153u, 154u, 157u, 160u, 210u}) {
    const std::vector<float> s = datagen::MakeBattleCallSound(id, true);
    EXPECT_GT(Seconds(s), 0.25) << id;
    EXPECT_LT(Seconds(s), 2.0) << id;
    // A voice: the strongest frequency over its middle lies between 80 Hz and 4 kHz.
    const size_t middle = s.size() / 2 - kCallRate / 10;
    const double hz = StrongestCallHz(s, middle, kCallRate / 5);
    EXPECT_GT(hz, 80.0) << id;
    EXPECT_LT(hz, 4000.0) << id;
    // Speech differs from the plain brass figure it replaces.
    EXPECT_NE(s, datagen::MakeBattleCallSound(id, false)) << id;
  }
}

TEST(BattleCallSound, PlainCallsAreToldApart) {
  const std::vector<float> fight = datagen::MakeBattleCallSound(152, false);
  const std::vector<float> ko = datagen::MakeBattleCallSound(153, false);
  EXPECT_NE(fight, ko);
  EXPECT_NE(datagen::MakeBattleCallSound(200, false), datagen::MakeBattleCallSound(201, false));
}

TEST(BattleCallSound, SheetHoldsTheCallsAndBuildsTheSameEveryTime) {
  EXPECT_EQ(datagen::MakeBattleCommonSheet(true), datagen::MakeBattleCommonSheet(true));
  EXPECT_EQ(datagen::MakeBattleCommonSheet(false), datagen::MakeBattleCommonSheet(false));
  EXPECT_GT(datagen::MakeBattleCommonSheet(false).size(), 100000u);
}

}  // namespace
