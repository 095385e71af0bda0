/*
 * Tests the text parsers and writers used around the network service, each on plain objects with
 * no connection. They cover ranking lists read from comma-separated text and the flags they set,
 * selector packing and the order of the ranking chain, the mapping of card-service statuses and
 * session error codes, profile lines, play results written back as text, and dotted address
 * parsing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/nesys/NesysCardService.h"
#include "net/nesys/NesysRankingState.h"
#include "net/nesys/NesysRankingChain.h"
#include "net/nesys/NesysMemberRecords.h"

namespace {

// One ranking record: comma-separated fields with quoted texts. Its numeric second field, 9000,
// and its texts "KAITO" and "PIXEL DEN" become fields b, c and g.
const char kRecordA[] = "1,9000,\"KAITO\",3,0,1,\"PIXEL DEN\",\"\"";

TEST(NesysRankingState, ATextFillsItsListAndSetsItsFlag) {
  NesysRankingState state;
  // The leading "4,4,7,2" names list 4, gives it list value 7 and a count of 2, and two records
  // follow. The flag 0x10 is 1 << 4, matching list 4 here.
  const std::string text = std::string("4,4,7,2,") + kRecordA + "," + kRecordA;
  state.Parse(text.c_str(), static_cast<int32_t>(text.size()));
  const NesysRankingList* list = state.List(4);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->ListValue(), 7);
  EXPECT_EQ(list->RecordsA()[1].b, 9000);
  EXPECT_EQ(std::u16string(list->RecordsA()[1].c), u"KAITO");
  EXPECT_EQ(std::u16string(list->RecordsA()[1].g), u"PIXEL DEN");
  EXPECT_EQ(state.Flags(), 0x10u);

  // An empty list keeps the flag set earlier; the records are gone.
  state.Parse("4,4,7,0", 7);
  EXPECT_EQ(state.List(4)->Count(), 0);
  EXPECT_EQ(state.Flags(), 0x10u);
  state.Reset();
  EXPECT_EQ(state.Flags(), 0u);
}

TEST(NesysRankingState, DamagedTextsKeepTheWholeRecordsReadBefore) {
  struct Case {
    std::string text;
    int32_t count;
    uint32_t flags;
  };
  const std::vector<Case> cases = {
      {"4", 0, 0},                                                       // no comma
      {",4,7,1", 0, 0},                                                  // begins with a comma
      {"3,3,7,1," + std::string(kRecordA), 0, 0},                        // a list not kept
      {"4,4,7,3," + std::string(kRecordA) + ",2,8000,\"MIRA\"", 1, 0x10},  // cut in record 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NesysRankingState state;
    state.Parse(c.text.c_str(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(state.List(4)->Count(), c.count);
    EXPECT_EQ(state.Flags(), c.flags);
  }
}

TEST(NesysRankingState, List20FillsItsBlockAndItsFlagInAnyCase) {
  NesysRankingState state;
  // After "20,20,0," come twelve numbers, which fill the block in order from 78 to 40.
  const std::string text = "20,20,0,78,70,49,36,80,72,51,38,82,74,53,40";
  state.Parse(text.c_str(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(state.Flags(), NesysRankingState::kFlagList20);
  EXPECT_EQ(state.Block20().numbers[0], 78);
  EXPECT_EQ(state.Block20().numbers[11], 40);
}

TEST(NesysRankingState, SelectorsPackEachFieldInItsWidth) {
  EXPECT_EQ(NesysRankingSelector({4, 0, 0, 0, 99}), 4u);
  // The fields take 5, 3, 1 and 5 bits, at shifts 0, 5, 8 and 11: 0x21 becomes 0x1, 0xF becomes
  // 0x7, 0x9 becomes 0x1, and 0x3F becomes 0x1F. The fifth field adds nothing, as 99 shows.
  EXPECT_EQ(NesysRankingSelector({0x21, 0xF, 0x9, 0x3F, 0}), 0x1u | 0x7u << 5 | 0x1u << 8 | 0x1Fu << 11);
  const int32_t chain[] = {4, 5, 0, 1, 8, 9, 16, 14, 20, 21};
  for (int32_t i = 0; i + 1 < 10; ++i) EXPECT_EQ(NesysRankingChainNext(chain[i]), chain[i + 1]);
  EXPECT_EQ(NesysRankingChainNext(21), -1);
}

TEST(NesysCardService, StatusCodesMapToCardErrors) {
  // Statuses not given a card error of their own (2, 27 and 99 here) all map to 18.
  const std::pair<int32_t, int32_t> cases[] = {{3, 1},   {10, 8},  {20, 9},  {23, 12},
                                               {26, 15}, {31, 16}, {32, 17}, {2, 18},
                                               {27, 18}, {99, 18}};
  for (const auto& [status, error] : cases) EXPECT_EQ(NesysCardErrorOf(status), error) << status;
}

TEST(NesysCardService, AProfileLineFillsTheFieldsReadBeforeADamagedOne) {
  NesysCardProfile profile;
  profile.Clear();
  profile.number29 = 77;
  // The line's fields run in order: character, name, guild, numbers 4–12, title, 14, 15, the
  // twelve flags 16–27 alternating 1 and 0, then 28. It stops there, so number29 keeps the 77 set
  // before.
  const std::string line =
      "5,\"RIN\",\"NIGHT OWLS\",4,5,6,7,8,9,10,11,12,\"CHAMPION\",14,15,"
      "1,0,1,0,1,0,1,0,1,0,1,0,28";
  ReadCardProfile(line.c_str(), static_cast<int32_t>(line.size()), &profile);
  EXPECT_EQ(profile.character, 5);
  EXPECT_EQ(std::u16string(profile.guildName), u"NIGHT OWLS");
  EXPECT_EQ(profile.number12, 12);
  EXPECT_EQ(std::u16string(profile.title), u"CHAMPION");
  EXPECT_EQ(profile.Flag(16), 1);
  EXPECT_EQ(profile.Flag(27), 0);
  EXPECT_EQ(profile.number28, 28);
  EXPECT_EQ(profile.number29, 77);  // missing: kept
}

TEST(NesysCardService, APlayResultIsWrittenAsItsEighteenFields) {
  NesysPlayResult result;
  result.Clear();
  result.saveKey = 9;
  // The quote inside the text is doubled in the written line, and fields left cleared are written
  // as 0.
  std::strcpy(result.text, "a\"b");
  result.resultFlag = 1;
  result.numbersA[0] = 1234;
  result.field8 = -2;
  result.numbersB[9] = 18;
  char line[256];
  const int32_t length = WritePlayResult(result, line, sizeof(line));
  EXPECT_EQ(std::string(line, static_cast<size_t>(length)),
            "9,\"a\"\"b\",1,1234,0,0,0,-2,0,0,0,0,0,0,0,0,0,18");
}

TEST(NesysMemberRecords, SessionErrorCodesMapToKinds) {
  // -4 and -6 share kind 5, and code 0 gives 13.
  const std::pair<int32_t, int32_t> cases[] = {{-1, 2},  {-2, 3},   {-3, 4},  {-4, 5},
                                               {-6, 5},  {-8, 6},   {-9, 7},  {-11, 8},
                                               {-13, 9}, {-14, 10}, {-16, 12}, {0, 13}};
  for (const auto& [code, kind] : cases) EXPECT_EQ(NesysSessionErrorKind(code), kind) << code;
}

TEST(NesysMemberRecords, AddressesParseAsFourDecimalNumbers) {
  // The first number goes in the low byte: 192 = 0xC0 ends up lowest. Leading zeros read as
  // decimal, so "010" is 10. Any failure leaves the address 0 and the text empty.
  const std::pair<const char*, uint32_t> cases[] = {
      {"192.168.10.23", 0x170AA8C0u}, {"010.000.000.001", 0x0100000Au},
      {"256.1.1.1", 0},               {"1.2.3", 0},
      {"1.2.3.4x", 0},                {"", 0},
  };
  for (const auto& [text, address] : cases) {
    NesysAddress parsed;
    parsed.Take(text);
    EXPECT_EQ(parsed.address, address) << text;
    EXPECT_EQ(parsed.text[0] == 0, address == 0) << text;
  }
}

}  // namespace
