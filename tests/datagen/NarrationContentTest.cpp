// The common narration banks: the line table's texts by cue, the delays the cue names carry,
// the game's cue-sheet reader sees every ID from 0 to 126 with its name, the winner lines sit in
// the archive, and the spoken lines are short, unclipped and the same on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/modules/BattleNarration.h"
#include "sound/CueSheet.h"
#include "sound/KitTestSupport.h"
#include "tools/datagen/NarrationContent.h"
#include "tools/datagen/Speech.h"

namespace {

TEST(NarrationContent, TextsFollowTheLineTable) {
  struct Case {
    uint32_t cue;
    const char* text;
    int32_t delay;
  } cases[] = {
      {0, "Here we go!", 0},         // line 0, variant 0
      {3, "Here we go!", 0},         // variants go round the phrasings
      {5, "First attack!", 0},       // line 1
      {31, "Nice combo!", 0},        // line 6, variant 1
      {75, "Super finish!", 45},     // line 15 waits for the knockout call
      {84, "Revenge finish!", 45},   // line 16, variant 4: the phrasings go round
      {94, "Magnificent!", 0},       // line 17, its tenth variant
      {95, "Close call!", 0},        // line 18
      {96, "Oh no!", 0},             // line 19
      {100, "Akane wins!", 0},       // line 20: the winner by character id
      {126, "Abel wins!", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datagen::NarrationText(c.cue), c.text) << c.cue;
    EXPECT_EQ(datagen::NarrationDelay(c.cue), c.delay) << c.cue;
  }
  EXPECT_EQ(datagen::NarrationText(127), "");
}

TEST(NarrationContent, TheGameReadsEveryCueWithItsDelay) {
  if (!datagen::SpeechAvailable()) {
    EXPECT_TRUE(datagen::MakeNarrationSheet(1).empty());  // no synthesiser: no bank
    GTEST_SKIP() << "built without a speech synthesiser";
  }
  const datagen::Bytes bytes = datagen::MakeNarrationSheet(1);
  ASSERT_FALSE(bytes.empty());
  KitMessages messages;
  TestHeap heap;
  CueSheet* sheet = CueSheet::Create(heap.get());
  int32_t error = 0;
  sheet->LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(sheet->GetNumCues(), datagen::kNarrationCues);
  for (uint32_t id = 0; id < datagen::kNarrationCues; ++id) {
    const char* name = sheet->GetCueNameById(id, error);
    ASSERT_NE(name, nullptr) << id;
    EXPECT_EQ(ParseCueDelay(name), datagen::NarrationDelay(id)) << name;
  }
  sheet->Destroy(error);
}

TEST(NarrationContent, SpokenLinesAreShortAndUnclippedAndRepeatable) {
  if (!datagen::SpeechAvailable()) GTEST_SKIP() << "built without a speech synthesiser";
  const datagen::SpeechVoice voice = {"en-us+m3", 38, 60, 155};
  for (uint32_t cue : {0u, 55u, 100u}) {
    std::vector<float> first, second;
    ASSERT_TRUE(datagen::Speak(datagen::NarrationText(cue), voice, 24000, 0.9f, &first));
    ASSERT_TRUE(datagen::Speak(datagen::NarrationText(cue), voice, 24000, 0.9f, &second));
    EXPECT_EQ(first, second) << cue;
    EXPECT_GT(first.size(), 24000u / 4) << cue;
    EXPECT_LT(first.size(), 24000u * 3) << cue;
    float peak = 0.0f;
    for (float v : first) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.9f, 1e-4f) << cue;
  }
  EXPECT_FALSE(datagen::MakeNarrationArchive(0).empty());
  EXPECT_NE(datagen::MakeNarrationSheet(0), datagen::MakeNarrationSheet(1));  // two commentators
}

}  // namespace
