// Numbers, ranks and characters as sprite frames, on the digit, rank and picture strips of the
// sample rows.
#include <cmath>
#include <string>
#include <vector>

#include "menu/ranking/RankingNumbers.h"
#include "tests/menu/ranking/RankingFixture.h"

namespace {

// Builds rows straight from the package's layout data and releases them in TearDown before the
// fixture releases the package they came from.
class RankingNumbersTest : public RankingTest {
 protected:
  // A fresh row of an element of the package (released by the test's end).
  LayoutNode* Row(const char* name) {
    LayoutNode* node = CreateLayoutNodeByName(package.GetLayoutData(), name, package.GetTextureList());
    EXPECT_NE(node, nullptr) << name;
    rows.push_back(node);
    return node;
  }
  void TearDown() override {
    for (LayoutNode* node : rows) node->Release();
    RankingTest::TearDown();
  }
  std::vector<int> Frames(const DigitStripBinder& strip) {
    std::vector<int> out;
    // Frame gives -1 for a position without a sprite, so the list shows -1 there.
    for (int k = 0; k < strip.Count(); ++k) out.push_back(Frame(strip.Digit(k)));
    return out;
  }
  std::vector<LayoutNode*> rows;
};

TEST_F(RankingNumbersTest, DigitStripsBlankTheirLeadingZerosAndClamp) {
  DigitStripBinder score(8);
  ASSERT_EQ(score.Bind(Row("SCR_rnktag")->GetChild(7)), 1);
  // Digit 0 is the ones place. Leading zeros take frame 10 (blank), and zero still shows a single
  // 0. Anything above eight digits clamps to 99999999, including 4294967295, while 10000000 fits
  // as a 1 followed by seven zeros.
  const struct {
    uint32_t value;
    std::vector<int> frames;
  } cases[] = {
      {0, {0, 10, 10, 10, 10, 10, 10, 10}},
      {12345, {5, 4, 3, 2, 1, 10, 10, 10}},
      {99999999, {9, 9, 9, 9, 9, 9, 9, 9}},
      {4294967295u, {9, 9, 9, 9, 9, 9, 9, 9}},
      {10000000, {0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SetScoreDigits(score, c.value);
    EXPECT_EQ(Frames(score), c.frames) << c.value;
  }
  DigitStripBinder points(7);
  ASSERT_EQ(points.Bind(Row("BP_rnktag")->GetChild(7)), 1);
  // The points strip has seven digits, so 12345678 clamps to 9999999.
  SetPointDigits(points, 12345678);
  EXPECT_EQ(Frames(points), (std::vector<int>{9, 9, 9, 9, 9, 9, 9}));
  DigitStripBinder wins(3);
  ASSERT_EQ(wins.Bind(Row("WNR_rnktag")->GetChild(6)), 1);
  SetWinsDigits(wins, 7);
  EXPECT_EQ(Frames(wins), (std::vector<int>{7, 10, 10}));
  // Wins clamp at three digits: 1000 reads 999.
  SetWinsDigits(wins, 1000);
  EXPECT_EQ(Frames(wins), (std::vector<int>{9, 9, 9}));
}

TEST_F(RankingNumbersTest, CountsHideTheirLeadingPositionsInsteadOfBlankingThem) {
  DigitStripBinder count(3);
  ASSERT_EQ(count.Bind(Row("GLD_rnktag")->GetChild(10)), 1);
  // Counts hide the unused high positions instead of blanking them; 120 fills all three, read 0,
  // 2, 1 from the ones up.
  SetCountDigits(count, 5);
  EXPECT_EQ(Frame(count.Digit(0)), 5);
  EXPECT_FALSE(Hidden(count.Digit(0)));
  EXPECT_TRUE(Hidden(count.Digit(1)));
  EXPECT_TRUE(Hidden(count.Digit(2)));
  SetCountDigits(count, 120);
  EXPECT_EQ(Frames(count), (std::vector<int>{0, 2, 1}));
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Hidden(count.Digit(k)));
}

TEST_F(RankingNumbersTest, TimesShowEveryDigitAroundTheUntouchedSeparator) {
  DigitStripBinder time(6);
  ASSERT_EQ(time.Bind(Row("MTR_rnktag")->GetChild(6)), 1);
  // Index 2 holds the separator; its frame is read before any set and is expected unchanged after
  // each one.
  const int separator = Frame(time.Digit(2));
  // The value is in hundredths: 7 reads 000.07, and all leading zeros are shown, not blanked.
  SetTimeDigits(time, 7);
  EXPECT_EQ(Frames(time), (std::vector<int>{7, 0, separator, 0, 0, 0}));
  SetTimeDigits(time, 8305);  // 83.05 s reads 083.05
  EXPECT_EQ(Frames(time), (std::vector<int>{5, 0, separator, 3, 8, 0}));
  SetTimeDigits(time, 123456);
  // 123456 is too big for five digits and clamps to 999.99.
  EXPECT_EQ(Frames(time), (std::vector<int>{9, 9, separator, 9, 9, 9}));
}

TEST_F(RankingNumbersTest, PercentagesShowOneDecimal) {
  DigitStripBinder percent(5);
  ASSERT_EQ(percent.Bind(Row("CRR_rnktag")->GetChild(6)), 1);
  // Index 1 holds the decimal point, which the setter leaves as bound.
  const int point = Frame(percent.Digit(1));
  const struct {
    float value;
    std::vector<int> frames;
  } cases[] = {
      {45.6f, {6, point, 5, 4, 10}},
      {100.0f, {0, point, 0, 0, 1}},
      {0.0f, {0, point, 0, 10, 10}},
      {7.25f, {2, point, 7, 10, 10}},
      {0.5f, {5, point, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    SetPercentDigits(percent, c.value);
    EXPECT_EQ(Frames(percent), c.frames) << c.value;
  }
  // After a negative value, a value above 100 and NaN, the strip still reads 0.5, the last value
  // the loop set.
  SetPercentDigits(percent, -1.0f);
  SetPercentDigits(percent, 100.5f);
  SetPercentDigits(percent, NAN);
  EXPECT_EQ(Frames(percent), (std::vector<int>{5, point, 0, 10, 10}));
}

TEST_F(RankingNumbersTest, RanksPickOnePictureBelowTenAndDigitsUpToNinetyNine) {
  LayoutNode* row = Row("BP_rnktag");
  NodeBinder units, tens;
  ASSERT_EQ(units.Bind(row->GetChild(4)), 1);
  ASSERT_EQ(tens.Bind(row->GetChild(5)), 1);
  const struct {
    int rank, units, tens;
  } cases[] = {{1, 0, 0}, {9, 8, 8}, {10, 9, 9}, {18, 17, 9}, {55, 14, 13}, {99, 18, 17}, {100, 20, 20}};
  for (const auto& c : cases) {
    SetRankUnitsFrame(units, c.rank);
    SetRankTensFrame(tens, c.rank);
    EXPECT_EQ(Frame(units.Node()), c.units) << c.rank;
    EXPECT_EQ(Frame(tens.Node()), c.tens) << c.rank;
  }
  for (int outside : {0, 101, -3}) {
    SetRankUnitsFrame(units, outside);
    SetRankTensFrame(tens, outside);
    EXPECT_EQ(Frame(units.Node()), 20);
    EXPECT_EQ(Frame(tens.Node()), 20);
  }
}

TEST_F(RankingNumbersTest, PreviousRanksArrowsAndAreasHideWhatTheyCannotShow) {
  LayoutNode* row = Row("BP_rnktag");
  NodeBinder arrow, prevUnits, prevTens, area;
  ASSERT_EQ(arrow.Bind(row->GetChild(6)), 1);
  ASSERT_EQ(area.Bind(row->GetChild(8)), 1);
  ASSERT_EQ(prevUnits.Bind(row->GetChild(10)), 1);
  ASSERT_EQ(prevTens.Bind(row->GetChild(11)), 1);
  // A previous rank of 100 hides the tens node. 42 shows it again with tens frame 8 + 4 = 12 and
  // units frame 9 + 2 = 11, and 7 uses the single picture, frame 6.
  SetPrevRankTensFrame(prevTens, 100);
  EXPECT_TRUE(Hidden(prevTens.Node()));
  SetPrevRankTensFrame(prevTens, 42);
  SetPrevRankUnitsFrame(prevUnits, 42);
  EXPECT_FALSE(Hidden(prevTens.Node()));
  EXPECT_EQ(Frame(prevTens.Node()), 12);
  EXPECT_EQ(Frame(prevUnits.Node()), 11);
  SetPrevRankUnitsFrame(prevUnits, 7);
  EXPECT_EQ(Frame(prevUnits.Node()), 6);

  const struct {
    int previous, rank, state;
  } arrows[] = {{7, 3, 0}, {7, 7, 1}, {7, 12, 2}, {0, 3, 3}, {100, 3, 3}, {-5, 1, 3}};
  for (const auto& a : arrows) EXPECT_EQ(RankArrowState(a.previous, a.rank), a.state) << a.previous << " " << a.rank;
  // The Worse state uses arrow frame 2 and the Improved state frame 0.
  SetRankArrow(arrow, kRankArrowWorse);
  EXPECT_EQ(Frame(arrow.Node()), 2);
  SetRankArrow(arrow, kRankArrowNone);
  EXPECT_TRUE(Hidden(arrow.Node()));
  SetRankArrow(arrow, kRankArrowImproved);
  EXPECT_EQ(Frame(arrow.Node()), 0);
  EXPECT_TRUE(Hidden(arrow.Node()));  // showing is the row's business

  // Area 33 hides the node, while 32 shows it on frame 32.
  SetAreaFrame(area, 33);
  EXPECT_TRUE(Hidden(area.Node()));
  SetAreaFrame(area, 32);
  EXPECT_FALSE(Hidden(area.Node()));
  EXPECT_EQ(Frame(area.Node()), 32);
}

TEST_F(RankingNumbersTest, CharactersMapToTheirPictureAndNameFrames) {
  const struct {
    int id, picture, name;
  } cases[] = {{0, 0, 0},    {3, 4, 4},     {6, 3, 3},  {8, 8, 8},   {9, 9, 9},   {11, 11, 11},
               {14, 15, 15}, {16, 0, 0},    {17, 16, 16}, {18, 0, 17}, {19, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CharacterPictureFrame(c.id), c.picture) << c.id;
    EXPECT_EQ(CharacterNameFrame(c.id), c.name) << c.id;
  }
  NodeBinder name;
  ASSERT_EQ(name.Bind(Row("CRR_rnktag")->GetChild(8)), 1);
  // Id 9 gets the same name frame in both regions; region is set back to 0 afterwards because the
  // fixture's TearDown does not reset it.
  for (const int32_t region : {0, 1}) {
    GameContext::Instance().region = region;
    SetCharacterNameFrame(name, 9);
    EXPECT_EQ(Frame(name.Node()), 9) << "region " << region;
  }
  GameContext::Instance().region = 0;
}

// A fighter has one name in every language: in Japanese and in English a usage row shows each
// fighter's name beside its own picture in the sample package (but fighters 16 and 18, whose
// picture the table takes from fighter 0; 16 is never listed).
TEST_F(RankingNumbersTest, EveryFighterIsNamedBesideItsOwnPictureInEveryLanguage) {
  LayoutNode* row = Row("CRR_rnktag");
  NodeBinder picture, name;
  ASSERT_EQ(picture.Bind(row->GetChild(3)), 1);
  ASSERT_EQ(name.Bind(row->GetChild(8)), 1);
  for (const int32_t region : {0, 1}) {
    GameContext::Instance().region = region;
    // RankingPictureCharacter and RankingNameCharacter map a frame back to a fighter id, so each
    // check is a round trip through the setters.
    for (int32_t id = 0; id < 19; ++id) {
      if (id == 16) continue;
      SCOPED_TRACE("region " + std::to_string(region) + ", fighter " + std::to_string(id));
      SetCharacterFrame(picture, id);
      SetCharacterNameFrame(name, id);
      // Fighter 18 shares fighter 0's picture frame, so only its name is checked.
      if (id != 18) {
        EXPECT_EQ(datagen::RankingPictureCharacter(Frame(picture.Node())), id);
      }
      EXPECT_EQ(datagen::RankingNameCharacter(Frame(name.Node())), id);
    }
  }
  GameContext::Instance().region = 0;
}

TEST_F(RankingNumbersTest, BindersRefuseMissingNodesAndShortChains) {
  NodeBinder plain;
  EXPECT_EQ(plain.Bind(nullptr), 0);
  PlaceholderBinder holder;
  LayoutNode* row = Row("MTR_rnktag");
  // A placeholder binding hides its node; a plain NodeBinder pauses its node's sprite.
  ASSERT_EQ(holder.Bind(row->GetChild(7)), 1);
  EXPECT_TRUE(Hidden(row->GetChild(7)));
  NodeBinder rank;
  ASSERT_EQ(rank.Bind(row->GetChild(4)), 1);
  EXPECT_TRUE(Frozen(row->GetChild(4)));
  // The points chain has seven digits: a strip of eight stays unbound and shows nothing.
  DigitStripBinder eight(8);
  LayoutNode* points = Row("BP_rnktag")->GetChild(7);
  EXPECT_EQ(eight.Bind(points), 0);
  EXPECT_FALSE(eight.IsBound());
  // The first digit's frame is read before the set, so the check shows that the unbound strip
  // changed nothing.
  const int before = Frame(points->GetChild(0));
  SetScoreDigits(eight, 123);
  EXPECT_EQ(Frame(points->GetChild(0)), before);
}

}  // namespace
