// The fighters' grunts and shouts, checked by their spectra: each is a short voiced sound whose
// buzz sits at a speaking pitch and glides the way its kind does, the higher voices sit higher,
// nothing clips, and the voice sheet carries every cue and builds the same each time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/datagen/SoundMeasures.h"
#include "tools/datagen/CharacterContent.h"

namespace {

constexpr size_t kVoiceRate = datagen::kCharacterVoiceRate;

// The buzz's pitch over a stretch: the strongest frequency between 70 and 450 Hz.
double Pitch(const std::vector<float>& s, size_t from, size_t count) {
  return sound_measures::Strongest(s, from, count, kVoiceRate, 70.0, 450.0, 1.01);
}

TEST(CharacterVoice, EveryCueIsAShortUnclippedSound) {
  for (int32_t index : {0, 2, 5, 18}) {
    for (uint32_t cue = 0; cue < datagen::kCharacterVoiceCues; ++cue) {
      const std::vector<float> s = datagen::MakeCharacterVoice(index, cue);
      ASSERT_GT(s.size(), kVoiceRate / 10) << index << " " << cue;
      EXPECT_LT(s.size(), kVoiceRate * 6 / 10) << index << " " << cue;
      float peak = 0.0f;
      for (float v : s) peak = std::max(peak, std::fabs(v));
      EXPECT_GT(peak, 0.5f);
      EXPECT_LE(peak, 0.9f);
    }
  }
  EXPECT_TRUE(datagen::MakeCharacterVoice(0, datagen::kCharacterVoiceCues).empty());
}

TEST(CharacterVoice, TheBuzzSitsAtItsPitchAndGlides) {
  // Fighter 0: base 105 Hz. The hurt grunt falls from 1.25x to 0.9x the base.
  const std::vector<float> hurt = datagen::MakeCharacterVoice(0, datagen::kVoiceHurt);
  const size_t window = kVoiceRate / 25;  // 40 ms
  const double start = Pitch(hurt, 0, window);
  const double end = Pitch(hurt, hurt.size() - 2 * window, window);
  EXPECT_NEAR(start, 105.0 * 1.2, 15.0);
  EXPECT_LT(end, start);
  // The cheer rises.
  const std::vector<float> cheer = datagen::MakeCharacterVoice(0, datagen::kVoiceCheer);
  EXPECT_GT(Pitch(cheer, cheer.size() - 3 * window, window), Pitch(cheer, window / 2, window));
}

TEST(CharacterVoice, HigherVoicesSitHigher) {
  // Fighters 2 and 5 have the higher voice (base 210 Hz and up), 0 and 3 the lower.
  const size_t window = kVoiceRate / 25;
  const double low = Pitch(datagen::MakeCharacterVoice(0, datagen::kVoiceShout), window / 2, window);
  const double high = Pitch(datagen::MakeCharacterVoice(2, datagen::kVoiceShout), window / 2, window);
  EXPECT_GT(high, 1.6 * low);
}

TEST(CharacterVoice, SheetBuildsTheSameEachTimeAndDiffersByFighter) {
  EXPECT_EQ(datagen::BuildCharacterVoice(4), datagen::BuildCharacterVoice(4));
  EXPECT_NE(datagen::BuildCharacterVoice(4), datagen::BuildCharacterVoice(5));
}

}  // namespace
