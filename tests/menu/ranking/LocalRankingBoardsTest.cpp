// The local ranking boards over the sample package and the default tables: the intro, the
// scroll, the resting rows (the time board with the most time left first) and the player's tag
// and bar.
#include <cmath>
#include <vector>

#include "graphics/2d/SpriteList.h"
#include "menu/ranking/LocalRankingBoards.h"
#include "tests/menu/ranking/RankingFixture.h"

namespace {

// Adds two helpers over the fixture: Run calls Update a given number of times with one step size,
// and AnyRowShown checks every row node; since Hidden is false for a null node, a row without a
// node counts as shown.
class LocalRankingBoardsTest : public RankingTest {
 protected:
  static void Run(RankingBoard& board, int frames, int step = 1) {
    for (int i = 0; i < frames; ++i) board.Update(step);
  }
  static bool AnyRowShown(const RankingBoard& board) {
    for (int i = 0; i < board.GetRowCount(); ++i) {
      if (!Hidden(board.GetRow(i).node)) return true;
    }
    return false;
  }
};

TEST_F(LocalRankingBoardsTest, TheIntroHidesTheRowsForItsHundredAndTwentyFrames) {
  ScrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
  // Place -1 gives no player tag; the intro starts at 120 and each Update(1) takes one off, so the
  // rows stay hidden for exactly 120 calls.
  EXPECT_EQ(board.GetIntroFrames(), 120);
  for (int i = 0; i < 120; ++i) {
    board.Update(1);
    EXPECT_FALSE(AnyRowShown(board)) << i;
  }
  EXPECT_EQ(board.GetIntroFrames(), 0);
  board.Update(1);  // the first scroll step fills the rows: entries 19 and 20 on rows 0 and 1
  EXPECT_EQ(board.GetTop(), 19);
  EXPECT_FALSE(Hidden(board.GetRow(0).node));
  EXPECT_TRUE(Hidden(board.GetRow(1).node));  // entry 20 does not exist
  // Rank 20 uses two frames: the tens frame is 8 plus the tens digit (8 + 2 = 10) and the units
  // frame is 9 plus the units digit (9 + 0 = 9).
  EXPECT_EQ(Frame(board.GetRow(0).rankTens.Node()), 10);  // rank 20
  EXPECT_EQ(Frame(board.GetRow(0).rankUnits.Node()), 9);
}

TEST_F(LocalRankingBoardsTest, AStepOfThreeCountsTheIntroDownByThree) {
  WnrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
  // 40 steps of 3 use up the 120 intro frames exactly; the rows stay hidden because the step that
  // fills them comes on the update after the intro ends.
  Run(board, 40, 3);
  EXPECT_EQ(board.GetIntroFrames(), 0);
  EXPECT_FALSE(AnyRowShown(board));
}

TEST_F(LocalRankingBoardsTest, RowsScrollByTheBoardSpeedPerStep) {
  const struct {
    int screenMode, step;
    float perStep;
  } cases[] = {{0, 1, 2.3f}, {0, 3, 6.9f}, {kScreenMode640, 1, 1.4f}};
  for (const auto& c : cases) {
    // screenMode is global state that the fixture resets only in TearDown, so each case sets it
    // before building its board.
    GameContext::Instance().screenMode = c.screenMode;
    MtrRankingBoard board;
    ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
    Run(board, 120);
    board.Update(c.step);  // places the rows at offset 0
    EXPECT_NEAR(board.GetOffset(), c.perStep, 1e-4f);
    const float y0 = board.GetRow(0).node->GetTransform().y;
    board.Update(c.step);
    // Row 0 moves down by the same amount as the offset grows on each step.
    EXPECT_NEAR(board.GetRow(0).node->GetTransform().y - y0, c.perStep, 1e-3f);
    EXPECT_NEAR(board.GetPitch(), c.screenMode == kScreenMode640 ? 60.0f : 100.0f, 0.0f);
  }
}

TEST_F(LocalRankingBoardsTest, TheListComesToRestOnRanksOneToFive) {
  ScrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
  Run(board, 120 + 1200);
  // At rest GetTop reads -1, row 0 is hidden, and rows 1 to 5 sit one pitch apart from y 0,
  // showing ranks 1 to 5 on units frames 0 to 4.
  EXPECT_EQ(board.GetTop(), -1);
  EXPECT_TRUE(Hidden(board.GetRow(0).node));
  for (int i = 1; i <= 5; ++i) {
    const RankingRow& row = board.GetRow(i);
    EXPECT_FALSE(Hidden(row.node)) << i;
    EXPECT_EQ(row.node->GetTransform().y, (i - 1) * 100.0f) << i;
    EXPECT_EQ(Frame(row.rankUnits.Node()), i - 1) << i;
  }
  // Ten more updates leave row 1 at y 0, so the resting list does not drift.
  Run(board, 10);
  EXPECT_EQ(board.GetRow(1).node->GetTransform().y, 0.0f);
}

// The time table keeps the most trial time left first (descending times), and its defaults give
// row i the time 20 - i hundredths: rank 1 reads 000.20 and rank 20 reads 000.01. A time shows
// its digits from the hundredths up: 20 is (0, 2, separator, 0, 0, 0).
TEST_F(LocalRankingBoardsTest, TheTimeBoardListsTheMostTimeLeftFirst) {
  MtrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
  Run(board, 121);  // the first scroll step: rank 20 on row 0
  // Digit 2 is the separator and is skipped, so the vector reads the hundredths, the tenths, then
  // the units, tens and hundreds.
  const auto digits = [](const RankingRow& row) {
    return std::vector<int>{Frame(row.value.Digit(0)), Frame(row.value.Digit(1)),
                            Frame(row.value.Digit(3)), Frame(row.value.Digit(4)),
                            Frame(row.value.Digit(5))};
  };
  EXPECT_EQ(Frame(board.GetRow(0).rankTens.Node()), 10);
  EXPECT_EQ(Frame(board.GetRow(0).rankUnits.Node()), 9);
  EXPECT_EQ(digits(board.GetRow(0)), (std::vector<int>{1, 0, 0, 0, 0}));  // 000.01
  Run(board, 1200);
  const struct {
    int row;
    std::vector<int> digits;
  } resting[] = {{1, {0, 2, 0, 0, 0}}, {2, {9, 1, 0, 0, 0}}, {3, {8, 1, 0, 0, 0}},
                 {4, {7, 1, 0, 0, 0}}, {5, {6, 1, 0, 0, 0}}};  // 000.20, 000.19 ... 000.16
  for (const auto& r : resting) {
    EXPECT_EQ(Frame(board.GetRow(r.row).rankUnits.Node()), r.row - 1) << r.row;
    EXPECT_EQ(digits(board.GetRow(r.row)), r.digits) << r.row;
  }
}

TEST_F(LocalRankingBoardsTest, WithoutAPlaceThereIsNoTagAndNoBar) {
  MtrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, -1), 1);
  // With place -1 the board creates no player tag, hides the tag caption, and keeps the bar hidden
  // through the intro and the whole scroll.
  EXPECT_EQ(board.GetPlayerTag(), nullptr);
  EXPECT_TRUE(Hidden(board.GetCaption("pscore_rnktag")));
  Run(board, 1400);
  EXPECT_TRUE(Hidden(board.GetPlayerBar()));
}

TEST_F(LocalRankingBoardsTest, ThePlayersTagShowsTheirRankAndTheBarFollowsTheirRow) {
  const struct {
    int place, tens, units;
  } cases[] = {{0, 0, 0}, {17, 9, 17}};
  for (const auto& c : cases) {
    ScrRankingBoard board;
    ASSERT_EQ(board.BindLayout(&package, nullptr, c.place), 1);
    ASSERT_NE(board.GetPlayerTag(), nullptr);
    EXPECT_FALSE(Hidden(board.GetCaption("pscore_rnktag")));
    EXPECT_EQ(Frame(board.GetTagParts().rankTens.Node()), c.tens);
    EXPECT_EQ(Frame(board.GetTagParts().rankUnits.Node()), c.units);
    EXPECT_TRUE(Hidden(board.GetTagParts().name.Node()));
    EXPECT_TRUE(Hidden(board.GetPlayerBar()));
    Run(board, 121);
    if (c.place == 17) {
      // Entry 17 is first shown two row boundaries into the scroll, on row 0.
      Run(board, 100);
      EXPECT_FALSE(Hidden(board.GetPlayerBar()));
    }
    Run(board, 1200);
    EXPECT_FALSE(Hidden(board.GetPlayerBar()));
    if (c.place == 0) {
      EXPECT_EQ(board.GetPlayerBar()->GetTransform().y, 0.0f);  // on row 1, with rank 1
    } else {
      // Entry 17 left the rows long ago: the bar stays where it was last, below the screen.
      EXPECT_GT(board.GetPlayerBar()->GetTransform().y, 300.0f);
    }
  }
}

TEST_F(LocalRankingBoardsTest, AnUnrankedTimeShowsNoRankAndTheRemainingTime) {
  GameContext& context = GameContext::Instance();
  // The time is scaled by 65536 into a Fixed; 83.05 s becomes 8305 hundredths, read 5, 0, then 3,
  // 8, 0 past the separator.
  context.matchResult.mode2RemainingTime = static_cast<Fixed>(std::lround(83.05 * 65536.0));
  context.matchResult.players[0].setup.characterId = 3;
  MtrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, kLocalPlaceUnranked), 1);
  const RankingRow& tag = board.GetTagParts();
  // kLocalPlaceUnranked puts both rank nodes on frame 20, the frame the rank setters use for ranks
  // above 99 or below 1.
  EXPECT_EQ(Frame(tag.rankTens.Node()), 20);
  EXPECT_EQ(Frame(tag.rankUnits.Node()), 20);
  EXPECT_EQ(Frame(tag.character.Node()), 4);
  EXPECT_EQ(Frame(tag.value.Digit(0)), 5);
  EXPECT_EQ(Frame(tag.value.Digit(1)), 0);
  EXPECT_EQ(Frame(tag.value.Digit(3)), 3);
  EXPECT_EQ(Frame(tag.value.Digit(4)), 8);
  EXPECT_EQ(Frame(tag.value.Digit(5)), 0);
}

TEST_F(LocalRankingBoardsTest, TheMachineCaptionExistsOnlyInTheHomeRegion) {
  for (int region : {0, 1}) {
    GameContext::Instance().region = region;
    CrrRankingBoard board;
    ASSERT_EQ(board.BindLayout(&package), 1);
    // The machine caption is bound only when region is 0; in region 1 GetCaption returns null.
    EXPECT_EQ(board.GetCaption("range_change_in_machine") != nullptr, region == 0);
  }
}

TEST_F(LocalRankingBoardsTest, ABoardWithoutAPackageStaysUnbound) {
  MtrRankingBoard board;
  // Without a package, binding returns 0; Update and Render are still called afterwards on the
  // unbound board.
  EXPECT_EQ(board.BindLayout(nullptr, nullptr, 0), 0);
  EXPECT_FALSE(board.IsBound());
  board.Update(1);
  board.Render(core);
  CrrRankingBoard usage;
  EXPECT_EQ(usage.BindLayout(nullptr), 0);
}

TEST_F(LocalRankingBoardsTest, TheSixHundredAndFortyLayoutBindsItsOwnNames) {
  GameContext::Instance().screenMode = kScreenMode640;
  MtrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, nullptr, 3), 1);
  EXPECT_NE(board.GetCaption("tag_MTRrnk"), nullptr);
  EXPECT_NE(board.GetCaption("tag"), nullptr);
  EXPECT_NE(board.GetPlayerTag(), nullptr);
  EXPECT_TRUE(board.GetRow(0).value.IsBound());
  EXPECT_TRUE(board.GetRow(0).name.IsBound());
  char name[48];
  // The 640 name gains the suffix; for the player tag, the prefix also changes from pcr to psc, as
  // the expected strings show.
  RankingVariantName("pcr_SCR_rnktag", name, sizeof name);
  EXPECT_STREQ(name, "psc_SCR_rnktag640");
  RankingVariantName("title_BP", name, sizeof name);
  EXPECT_STREQ(name, "title_BP640");
}

}  // namespace
