// The sounds of the fighter's props in its voice sheet: the game's cue-sheet reader finds cues
// 60 to 65 with their names and lengths below the sheet's cue count (the game plays nothing at
// or above it); the claw's sounds ring like steel on their pitch, the mask's knock like wood and
// are gone at once; the landings bounce; the pick-ups swell like a swish of the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound/CueSheet.h"
#include "sound/KitTestSupport.h"
#include "tests/datagen/SoundMeasures.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CharacterProps.h"

namespace {

constexpr uint32_t kPropVoiceRate = 24000;  // the voice sheet's rate

size_t Samples(double seconds) { return static_cast<size_t>(seconds * kPropVoiceRate); }

using sound_measures::MeanSquare;

// The strongest frequency between 200 Hz and 3 kHz over a stretch.
double StrongestPropHz(const std::vector<float>& s, size_t from, size_t count) {
  return sound_measures::Strongest(s, from, count, kPropVoiceRate, 200.0, 3000.0, 1.005);
}

// The props' cues as they were meant: name and length.
struct PropCue {
  uint32_t id;
  const char* name;
  double seconds;
};
constexpr PropCue kPropCues[] = {
    {60, "PROP_CLAW_OFF", 0.60},   // a clang that rings on
    {61, "PROP_CLAW_LAND", 0.40},  // a 0.4 s clang, its 0.25 s bounce from 0.14 s
    {62, "PROP_CLAW_BACK", 0.31},  // a 0.24 s swish, a 0.12 s click from 0.19 s
    {63, "PROP_MASK_OFF", 0.25},   // a crack
    {64, "PROP_MASK_LAND", 0.24},  // a knock, its 0.15 s bounce from 0.09 s
    {65, "PROP_MASK_BACK", 0.31},  // a 0.28 s swish, a 0.08 s tap from 0.23 s
};

class VoiceSheet {
 public:
  explicit VoiceSheet(int32_t fighter) : bytes_(datagen::BuildCharacterVoice(fighter)) {
    sheet_ = CueSheet::Create(heap_.get());
    int32_t error = 0;
    if (sheet_ != nullptr) sheet_->LoadFromMemory(bytes_.data(), static_cast<uint32_t>(bytes_.size()), error);
    loaded_ = sheet_ != nullptr && error == 0;
  }
  ~VoiceSheet() {
    int32_t error = 0;
    if (sheet_ != nullptr) sheet_->Destroy(error);
  }
  bool Loaded() const { return loaded_; }
  CueSheet* operator->() { return sheet_; }
  // The sample count of the cue's waveform, 0 when it has none.
  uint32_t Length(const char* name) {
    int32_t error = 0;
    const int32_t synth = sheet_->GetSynthIndexByCueName(name, error);
    uint8_t format = 0;
    uint32_t size1 = 0, size2 = 0;
    if (synth < 0 || !sheet_->GetSoundElementFormat(static_cast<uint32_t>(synth), &format, &size1, &size2, error)) {
      return 0;
    }
    return size1;
  }

 private:
  KitMessages messages_;
  TestHeap heap_;
  datagen::Bytes bytes_;
  CueSheet* sheet_ = nullptr;
  bool loaded_ = false;
};

TEST(PropSound, TheCarriersSheetHoldsThePropCuesBelowItsCueCount) {
  VoiceSheet sheet(datagen::kPropCarrierIndex);
  ASSERT_TRUE(sheet.Loaded());
  EXPECT_EQ(sheet->GetNumCues(), 66u);
  int32_t error = 0;
  for (const PropCue& cue : kPropCues) {
    const char* name = sheet->GetCueNameById(cue.id, error);
    ASSERT_NE(name, nullptr) << cue.id;
    EXPECT_STREQ(name, cue.name);
    EXPECT_NEAR(sheet.Length(cue.name), cue.seconds * kPropVoiceRate, kPropVoiceRate / 1000.0) << cue.name;
  }
  // The fighter's own voices stay where they were; the IDs between hold short silences.
  EXPECT_STREQ(sheet->GetCueNameById(0, error), "VOICE_ATTACK");
  EXPECT_STREQ(sheet->GetCueNameById(4, error), "VOICE_HURT_HEAVY");
  const char* between = sheet->GetCueNameById(30, error);
  ASSERT_NE(between, nullptr);
  EXPECT_LE(sheet.Length(between), kPropVoiceRate / 50);
}

TEST(PropSound, OtherFightersSheetsHaveNoPropCues) {
  VoiceSheet sheet(4);
  ASSERT_TRUE(sheet.Loaded());
  EXPECT_EQ(sheet->GetNumCues(), datagen::kCharacterVoiceCues);
  int32_t error = 0;
  EXPECT_EQ(sheet->GetCueNameById(60, error), nullptr);
  EXPECT_EQ(datagen::MakePropSound(59, kPropVoiceRate).size(), 0u);
  EXPECT_EQ(datagen::MakePropSound(66, kPropVoiceRate).size(), 0u);
  EXPECT_EQ(datagen::PropSoundName(66), nullptr);
}

// Steel rings on at the pitch it was tuned to; wood sounds its pitch and is gone within a tenth
// of a second (the energy from 100 to 150 ms against the first 50 ms).
TEST(PropSound, SteelRingsAndWoodKnocks) {
  const struct {
    uint32_t id;
    double hertz;
    bool rings;
  } cases[] = {
      {60, 1180.0, true},   // the claw torn off
      {61, 940.0, true},    // the claw landing
      {63, 520.0, false},   // the mask knocked off
  };
  for (const auto& c : cases) {
    const std::vector<float> s = datagen::MakePropSound(c.id, kPropVoiceRate);
    ASSERT_GT(s.size(), Samples(0.15)) << c.id;
    EXPECT_NEAR(StrongestPropHz(s, Samples(0.005), Samples(0.04)), c.hertz, c.hertz * 0.04) << c.id;
    const double tail = MeanSquare(s, Samples(0.1), Samples(0.05)) / MeanSquare(s, 0, Samples(0.05));
    if (c.rings) {
      EXPECT_GT(tail, 0.05) << c.id;
    } else {
      EXPECT_LT(tail, 0.01) << c.id;
    }
  }
  // The mask's landing knock sits lower than its crack.
  const std::vector<float> knock = datagen::MakePropSound(64, kPropVoiceRate);
  EXPECT_NEAR(StrongestPropHz(knock, Samples(0.005), Samples(0.04)), 360.0, 360.0 * 0.04);
}

// A landing is a blow and, a moment later, the bounce: the sound grows louder again there.
TEST(PropSound, LandingsBounce) {
  const struct {
    uint32_t id;
    double bounce;  // seconds
  } cases[] = {{61, 0.14}, {64, 0.09}};
  for (const auto& c : cases) {
    const std::vector<float> s = datagen::MakePropSound(c.id, kPropVoiceRate);
    const size_t at = Samples(c.bounce);
    EXPECT_GT(MeanSquare(s, at, Samples(0.01)), 1.5 * MeanSquare(s, at - Samples(0.01), Samples(0.01))) << c.id;
  }
}

// A pick-up is a swish: quiet as it starts, loudest inside.
TEST(PropSound, PickUpsSwish) {
  for (uint32_t id : {62u, 65u}) {
    const std::vector<float> s = datagen::MakePropSound(id, kPropVoiceRate);
    ASSERT_GT(s.size(), Samples(0.2));
    const double start = MeanSquare(s, 0, Samples(0.01));
    const double inside = MeanSquare(s, Samples(0.07), Samples(0.02));
    EXPECT_GT(inside, 4.0 * start) << id;
  }
}

TEST(PropSound, EveryPropSoundIsShortAndUnclipped) {
  for (const PropCue& cue : kPropCues) {
    const std::vector<float> s = datagen::MakePropSound(cue.id, kPropVoiceRate);
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.8f, 1e-4f) << cue.name;
    EXPECT_LE(s.size(), Samples(0.7)) << cue.name;
    EXPECT_EQ(s, datagen::MakePropSound(cue.id, kPropVoiceRate)) << cue.name;
  }
}

}  // namespace
