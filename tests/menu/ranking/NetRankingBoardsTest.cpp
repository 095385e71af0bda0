// The network ranking boards over the sample package: the title card, the switch between pages,
// the change-in scroll and the arrows from the previous ranks.
#include <cstring>
#include <vector>

#include "graphics/2d/SpriteList.h"
#include "menu/ranking/NetRankingBoards.h"
#include "tests/menu/ranking/RankingFixture.h"

namespace {

// Before each test, fills two 30-entry record tables and four list views that point into the
// fixture's arrays, so a test can change a record or a count after SetUp and before it binds a
// board.
class NetRankingBoardsTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    for (int j = 0; j < 30; ++j) {
      NesysRankingRecordA& a = totals[j];
      a = NesysRankingRecordA{};
      // b cycles through 0 to 18, d falls by 1000 per entry from 90000, and e equals j; the bounds
      // test shows that b feeds the character picture and d the points digits.
      a.b = j % 19;
      a.d = 90000 - j * 1000;
      a.e = j;
      NesysRankingRecordB& b = monthly[j];
      b = NesysRankingRecordB{};
      b.base = a;
      // previousRank equals each entry's own rank, so by default a monthly row gets the same-rank
      // arrow.
      b.previousRank = j + 1;
    }
    for (int k = 0; k < 4; ++k) {
      // Even-numbered views read the totals table as kind A, and odd-numbered views read the
      // monthly table as kind B.
      lists[k].kind = k % 2 == 0 ? RankingRecordKind::kA : RankingRecordKind::kB;
      lists[k].records = k % 2 == 0 ? static_cast<const void*>(totals) : static_cast<const void*>(monthly);
      lists[k].count = 30;
    }
  }
  // A caption counts as shown only if the layout bound it and it is not hidden; GetCaption returns
  // null for names that were not bound.
  static bool Shown(const NetRankingBoard& board, const char* name) {
    const LayoutNode* caption = board.GetCaption(name);
    return caption != nullptr && !Hidden(caption);
  }

  NesysRankingRecordA totals[30];
  NesysRankingRecordB monthly[30];
  NetRankingListView lists[4];
  // One slot for each of 4 lists × 30 entries × 3, all null; binding needs the array itself, not
  // the textures.
  std::vector<TextureList*> textures = std::vector<TextureList*>(4 * 30 * 3, nullptr);
};

TEST_F(NetRankingBoardsTest, TheTitleCardHoldsItsCaptionsForSixtyFrames) {
  BpOutRankingBoard board;
  EXPECT_EQ(board.GetPage(), -1);
  ASSERT_EQ(board.BindLayout(&package, textures.data(), lists, nullptr), 1);
  EXPECT_EQ(board.GetPage(), -1);
  // Switching from no page (-1) starts the title card: only the change-in captions for the new
  // page are shown, and they are held for 60 frames.
  board.SwitchPage(-1, 1);  // national monthly
  EXPECT_EQ(board.GetPage(), 1);
  EXPECT_EQ(board.GetHold(), 60);
  EXPECT_FALSE(Shown(board, "range_out_national"));
  EXPECT_FALSE(Shown(board, "type_out_total"));
  EXPECT_FALSE(Shown(board, "type_out_monthry"));
  EXPECT_TRUE(Shown(board, "range_change_in_national"));
  EXPECT_FALSE(Shown(board, "range_change_in_area"));
  EXPECT_FALSE(Shown(board, "type_change_in_total"));
  EXPECT_TRUE(Shown(board, "type_change_in_monthry"));
  for (int i = 0; i < board.GetRowCount(); ++i) EXPECT_TRUE(Hidden(board.GetRow(i).node));
  LayoutNode* monthlyCaption = board.GetCaption("type_change_in_monthry");
  // The track frame is a 16.16 value, so shifting by 16 gives the whole frame; it stays 0 through
  // the 60 held updates and moves to 1 on the 61st.
  for (int i = 0; i < 60; ++i) {
    board.Update(1);
    ASSERT_EQ(monthlyCaption->GetSprite()->GetTrack(kTrackPosition).frame >> 16, 0) << i;
  }
  board.Update(1);
  EXPECT_EQ(monthlyCaption->GetSprite()->GetTrack(kTrackPosition).frame >> 16, 1);
}

TEST_F(NetRankingBoardsTest, ASwitchAnimatesOnlyTheCaptionsThatChange) {
  // National monthly to area total: both the range and the type captions animate.
  BpOutRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, textures.data(), lists, nullptr), 1);
  board.SwitchPage(1, 2);
  // A switch between pages skips the title card: the hold is 0, and rows 0 to 4 are laid out at
  // once, one pitch apart from y 0.
  EXPECT_EQ(board.GetHold(), 0);
  EXPECT_TRUE(Shown(board, "range_out_national"));
  EXPECT_FALSE(Frozen(board.GetCaption("range_out_national")));
  EXPECT_TRUE(Shown(board, "range_change_in_area"));
  EXPECT_FALSE(Shown(board, "range_change_in_national"));
  EXPECT_TRUE(Shown(board, "type_change_in_total"));
  EXPECT_TRUE(Shown(board, "type_out_monthry"));
  EXPECT_FALSE(Shown(board, "type_out_total"));
  EXPECT_FALSE(Shown(board, "type_change_in_monthry"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(Hidden(board.GetRow(i).node)) << i;
    EXPECT_EQ(board.GetRow(i).node->GetTransform().y, i * 100.0f);
  }
  // Page 0 to page 1: the range stays (national frozen at frame 0), the types animate.
  BpOutRankingBoard second;
  ASSERT_EQ(second.BindLayout(&package, textures.data(), lists, nullptr), 1);
  second.SwitchPage(0, 1);
  EXPECT_TRUE(Shown(second, "range_out_national"));
  EXPECT_TRUE(Frozen(second.GetCaption("range_out_national")));
  EXPECT_FALSE(Shown(second, "range_change_in_area"));
  EXPECT_TRUE(Shown(second, "type_out_total"));
  EXPECT_TRUE(Shown(second, "type_change_in_monthry"));
  EXPECT_FALSE(Frozen(second.GetCaption("type_change_in_monthry")));
  // Captions that do not change with the page are paused after a switch.
  for (const char* name : {"terop", "title_tag", "title_BP", "tag_BPrnk", "tag"}) {
    EXPECT_TRUE(Frozen(second.GetCaption(name))) << name;
  }
}

TEST_F(NetRankingBoardsTest, MonthlyRowsShowArrowsFromThePreviousRanks) {
  // Previous ranks of 0 and 100 get no arrow and no previous rank, as the cases below expect.
  monthly[2].previousRank = 7;   // rank 3: better
  monthly[3].previousRank = 0;   // no previous rank
  monthly[4].previousRank = 100;
  monthly[0].previousRank = 1;   // rank 1: the same
  monthly[1].previousRank = 1;   // rank 2: worse
  BpOutRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, textures.data(), lists, nullptr), 1);
  board.SwitchPage(1, 3);
  const struct {
    int row;
    bool arrowShown;
    int frame;
  } cases[] = {{0, true, 1}, {1, true, 2}, {2, true, 0}, {3, false, -1}, {4, false, -1}};
  for (const auto& c : cases) {
    const RankingRow& row = board.GetRow(c.row);
    EXPECT_EQ(!Hidden(row.arrow.Node()), c.arrowShown) << c.row;
    EXPECT_EQ(!Hidden(row.prevUnits.Node()), c.arrowShown) << c.row;
    if (c.arrowShown) {
      EXPECT_EQ(Frame(row.arrow.Node()), c.frame) << c.row;
    }
  }
  // A previous rank of 7 is below ten and uses the single picture, frame 7 - 1 = 6.
  EXPECT_EQ(Frame(board.GetRow(2).prevUnits.Node()), 6);
  // A total list shows neither arrows nor previous ranks.
  BpOutRankingBoard totalBoard;
  ASSERT_EQ(totalBoard.BindLayout(&package, textures.data(), lists, nullptr), 1);
  totalBoard.SwitchPage(0, 1);
  EXPECT_TRUE(Hidden(totalBoard.GetRow(2).arrow.Node()));
  EXPECT_TRUE(Hidden(totalBoard.GetRow(2).prevTens.Node()));
}

TEST_F(NetRankingBoardsTest, TheChangeInBoardScrollsThirtyEntriesToRest) {
  BpChangeInRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, textures.data(), lists, nullptr), 1);
  EXPECT_EQ(board.GetPage(), -1);
  board.SetKind(2);
  EXPECT_EQ(board.GetPage(), 2);
  EXPECT_FALSE(Shown(board, "range_change_in_national"));
  EXPECT_TRUE(Shown(board, "range_change_in_area"));
  EXPECT_TRUE(Shown(board, "type_change_in_total"));
  EXPECT_FALSE(Shown(board, "type_change_in_monthry"));
  board.Update(1);
  // One update after SetKind starts the scroll on the last of the 30 entries (top 29), 3.0 per
  // step, with no intro.
  EXPECT_EQ(board.GetTop(), 29);
  EXPECT_NEAR(board.GetOffset(), 3.0f, 1e-4f);
  for (int i = 0; i < 1200; ++i) board.Update(1);
  EXPECT_EQ(board.GetTop(), -1);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(board.GetRow(i).node->GetTransform().y, (i - 1) * 100.0f);
  // A shorter list leaves the rows beyond it with only their rank.
  lists[2].count = 3;
  BpChangeInRankingBoard shortBoard;
  ASSERT_EQ(shortBoard.BindLayout(&package, textures.data(), lists, nullptr), 1);
  shortBoard.SetKind(2);
  for (int i = 0; i < 1200; ++i) shortBoard.Update(1);
  EXPECT_TRUE(Hidden(shortBoard.GetRow(4).character.Node()));
  EXPECT_FALSE(Hidden(shortBoard.GetRow(4).rankUnits.Node()));
  EXPECT_FALSE(Hidden(shortBoard.GetRow(3).character.Node()));
}

TEST_F(NetRankingBoardsTest, NumbersFromTheServiceAreBoundedToTheirFields) {
  // totals[0] gets values the row cannot show: the points board below reads -500 as a lone 0
  // followed by a blank, picture 77 falls back to frame 0, and area 1000 is hidden.
  totals[0].d = -500;
  totals[0].b = 77;
  totals[0].e = 1000;
  NtrOutRankingBoard time;
  NesysRankingRecordC times[2] = {};
  times[0].e = -1;
  times[0].i = 5;
  times[1].e = 2000000;
  // Both views hold two time records, so row 2 hides its value.
  NetRankingListView timeLists[2] = {{RankingRecordKind::kC, times, 2}, {RankingRecordKind::kC, times, 2}};
  ASSERT_EQ(time.BindLayout(&package, textures.data(), timeLists, nullptr), 1);
  time.SwitchPage(0, 0);
  // The time board is static, and its rows are already paused after the switch.
  EXPECT_EQ(time.IsStatic(), 1);
  EXPECT_EQ(Frame(time.GetRow(0).value.Digit(0)), 0);
  EXPECT_EQ(Frame(time.GetRow(0).character.Node()), 7);
  // times[0].e of -1 reads 0 in its lowest digit; 2000000 clamps to all nines, so the highest
  // digit reads 9.
  EXPECT_EQ(Frame(time.GetRow(1).value.Digit(5)), 9);
  EXPECT_TRUE(Hidden(time.GetRow(2).value.Node()));
  EXPECT_TRUE(Frozen(time.GetRow(0).node));
  BpOutRankingBoard points;
  ASSERT_EQ(points.BindLayout(&package, textures.data(), lists, nullptr), 1);
  points.SwitchPage(0, 1);
  EXPECT_EQ(Frame(points.GetRow(0).value.Digit(0)), 0);
  EXPECT_EQ(Frame(points.GetRow(0).value.Digit(1)), 10);
  EXPECT_EQ(Frame(points.GetRow(0).character.Node()), 0);
  EXPECT_TRUE(Hidden(points.GetRow(0).area.Node()));
}

TEST_F(NetRankingBoardsTest, BoardsRefuseMissingInputsAndTheWrongKindOfSwitch) {
  GldOutRankingBoard guilds;
  // The guild board returns 0 when either the texture array or the list array is null.
  EXPECT_EQ(guilds.BindLayout(&package, nullptr, lists), 0);
  EXPECT_EQ(guilds.BindLayout(&package, textures.data(), nullptr), 0);
  NtrChangeInRankingBoard change;
  ASSERT_EQ(change.BindLayout(&package, textures.data(), lists, nullptr), 1);
  // A change-in board ignores SwitchPage and an out board ignores SetKind; both pages stay at -1.
  change.SwitchPage(-1, 0);
  EXPECT_EQ(change.GetPage(), -1);
  BpOutRankingBoard out;
  ASSERT_EQ(out.BindLayout(&package, textures.data(), lists, nullptr), 1);
  out.SetKind(1);
  EXPECT_EQ(out.GetPage(), -1);
}

}  // namespace
