// The character narration banks: a sheet and an archive for every roster code (code 21's archive
// under "Q21"), the cue names with their delays, the words of each line, and the game's cue-sheet
// reader seeing every ID from 0 to 47 with the own character's lines streamed and the opponent's
// held in the sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "battle/modules/BattleNarration.h"
#include "sound/CueSheet.h"
#include "sound/KitTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterNarrationContent.h"
#include "tools/datagen/Speech.h"

namespace {

TEST(CharacterNarrationContent, FilesAreNamedByRosterCode) {
  struct Case {
    int32_t character;
    const char* sheet;
    const char* archive;
  } cases[] = {
      {0, "Battle\\Narration\\NAR_F00.csb", "Battle\\Narration\\NAR_F00.cpk"},
      {9, "Battle\\Narration\\NAR_F09.csb", "Battle\\Narration\\NAR_F09.cpk"},
      {20, "Battle\\Narration\\NAR_F20.csb", "Battle\\Narration\\NAR_F20.cpk"},
      {21, "Battle\\Narration\\NAR_F21.csb", "Battle\\Narration\\NAR_Q21.cpk"},
      {26, "Battle\\Narration\\NAR_F26.csb", "Battle\\Narration\\NAR_F26.cpk"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datagen::CharacterNarrationSheetPath(c.character), c.sheet);
    EXPECT_EQ(datagen::CharacterNarrationArchivePath(c.character), c.archive);
  }
}

TEST(CharacterNarrationContent, TextsNameTheOwnCharacterAndSpeakOfTheOpponent) {
  struct Case {
    int32_t character;
    uint32_t cue;
    const char* text;
    int32_t delay;
    bool streamed;
  } cases[] = {
      {0, 0, "Akane!", 0, false},                      // no line asks for it: the name call
      {0, 1, "Akane! Let's go!", 0, true},             // line 0, own side
      {0, 2, "Akane! First strike!", 0, true},         // line 1: the first attack
      {0, 6, "What a reversal! Akane!", 0, true},      // line 5: the name after the phrase
      {5, 4, "Fenrir! Stunned!", 0, true},             // line 3
      {21, 13, "Viktor! Super combo ready!", 0, true}, // line 12
      {26, 16, "Abel! Super finish!", 45, true},       // line 15 waits for the knockout call
      {26, 17, "Abel! Sweet revenge!", 45, true},      // line 16
      {3, 18, "Darius!", 0, false},                    // between the two sides: the name call
      {3, 30, "Darius!", 0, false},
      {3, 31, "Here they come!", 0, false},            // line 0, the opponent
      {3, 32, "They strike first!", 0, false},         // line 1, the opponent
      {3, 46, "A super finish for them!", 45, false},  // line 15, the opponent
      {3, 47, "Revenge for them!", 45, false},         // line 16, the opponent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datagen::CharacterNarrationText(c.character, c.cue), c.text) << c.cue;
    EXPECT_EQ(datagen::CharacterNarrationDelay(c.cue), c.delay) << c.cue;
    EXPECT_EQ(datagen::CharacterNarrationStreamed(c.cue), c.streamed) << c.cue;
  }
  EXPECT_EQ(datagen::CharacterNarrationText(0, 48), "");
}

TEST(CharacterNarrationContent, EveryRosterCodeHasABankInTheSampleTree) {
  TempDataRoot root;
  datagen::DataTree tree = root.Tree();
  datagen::BuildCharacterNarrationContent(tree);
  EXPECT_EQ(tree.Failures(), 0);
  const std::filesystem::path folder = root.Root() / "Battle" / "Narration";
  if (!datagen::SpeechAvailable()) {
    EXPECT_FALSE(std::filesystem::exists(folder / "NAR_F00.csb"));  // no synthesiser: no bank
    GTEST_SKIP() << "built without a speech synthesiser";
  }
  for (int32_t code = 0; code < 27; ++code) {
    char sheet[16];
    char archive[16];
    std::snprintf(sheet, sizeof sheet, "NAR_F%02d.csb", code);
    std::snprintf(archive, sizeof archive, "NAR_%c%02d.cpk", code == 21 ? 'Q' : 'F', code);
    EXPECT_GT(std::filesystem::file_size(folder / sheet), 0u) << sheet;
    EXPECT_GT(std::filesystem::file_size(folder / archive), 0u) << archive;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "NAR_F21.cpk"));
  EXPECT_FALSE(std::filesystem::exists(folder / "NAR_F27.csb"));
}

TEST(CharacterNarrationContent, TheGameReadsEveryCueWithItsNameAndDelay) {
  if (!datagen::SpeechAvailable()) {
    EXPECT_TRUE(datagen::MakeCharacterNarrationSheet(5).empty());
    GTEST_SKIP() << "built without a speech synthesiser";
  }
  EXPECT_TRUE(datagen::MakeCharacterNarrationSheet(27).empty());  // no such roster code
  const datagen::Bytes bytes = datagen::MakeCharacterNarrationSheet(5);
  ASSERT_FALSE(bytes.empty());
  KitMessages messages;
  TestHeap heap;
  CueSheet* sheet = CueSheet::Create(heap.get());
  int32_t error = 0;
  sheet->LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(sheet->GetNumCues(), 48u);
  // Names worked out by hand: the delay, "_NAR_F", the roster code and the two-digit ID.
  const struct {
    uint32_t id;
    const char* name;
  } names[] = {{0, "0_NAR_F05_00"},  {2, "0_NAR_F05_02"},   {15, "0_NAR_F05_15"}, {16, "45_NAR_F05_16"},
               {17, "45_NAR_F05_17"}, {31, "0_NAR_F05_31"}, {46, "45_NAR_F05_46"}, {47, "45_NAR_F05_47"}};
  for (const auto& n : names) {
    const char* name = sheet->GetCueNameById(n.id, error);
    ASSERT_NE(name, nullptr) << n.id;
    EXPECT_STREQ(name, n.name);
  }
  for (uint32_t id = 0; id < 48; ++id) {
    const char* name = sheet->GetCueNameById(id, error);
    ASSERT_NE(name, nullptr) << id;
    const bool finish = id == 16 || id == 17 || id == 46 || id == 47;
    EXPECT_EQ(ParseCueDelay(name), finish ? 45 : 0) << name;
    // The own character's lines (IDs 1..17) have their waveform in the archive only.
    CueRecord cue;
    ASSERT_TRUE(sheet->FindCueById(id, &cue, error)) << id;
    CueSheet::ElementName elements[4];
    ASSERT_EQ(sheet->GetElementNamesByCueIndex(static_cast<uint32_t>(cue.index), elements, 4, 0, error), 1) << id;
    SoundElementRecord element;
    ASSERT_TRUE(sheet->FindSoundElementByName(elements[0], &element, error)) << id;
    EXPECT_EQ(element.data == nullptr, id >= 1 && id <= 17) << id;
  }
  sheet->Destroy(error);
}

TEST(CharacterNarrationContent, EachBankSpeaksOfItsOwnCharacter) {
  if (!datagen::SpeechAvailable()) GTEST_SKIP() << "built without a speech synthesiser";
  EXPECT_NE(datagen::MakeCharacterNarrationSheet(0), datagen::MakeCharacterNarrationSheet(1));
  EXPECT_NE(datagen::MakeCharacterNarrationArchive(0), datagen::MakeCharacterNarrationArchive(1));
  EXPECT_TRUE(datagen::MakeCharacterNarrationArchive(-1).empty());
  // 17 named lines of at least half a second each: 12000 samples at 24 kHz, ADX keeps 18 bytes
  // per 32 samples.
  EXPECT_GT(datagen::MakeCharacterNarrationArchive(0).size(), 17u * 12000u / 32u * 18u);
}

}  // namespace
