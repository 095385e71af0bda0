// The ranking boards on the real GL device: a local score page with the player's own record and
// a network battle-point page from the simulated service's lists, drawn in the 1280 x 720 design
// space of a 640 x 480 display and written as pictures (ranking-local.png, ranking-network.png,
// ranking-local-640.png) to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menu/TitleEffectPlayer.h"
#include "menu/UserAssetBank.h"
#include "menu/ranking/LocalRankingBoards.h"
#include "menu/ranking/NetRankingBoards.h"
#include "net/nesys/NesysRankingState.h"
#include "scene/GameContext.h"
#include "scene/RankingEntries.h"
#include "tests/menu/ranking/RankingPictureFixture.h"
#include "tools/datagen/UserContent.h"
#include "tools/sim/SimNesysService.h"

namespace {

class RankingSnapshotTest : public RankingPictureTest {};

TEST_F(RankingSnapshotTest, ALocalPageReadsAsATableWithThePlayersRecord) {
  GameContext& context = GameContext::Instance();
  TextureList* names[kLocalRankingEntries] = {};
  for (int i = 0; i < kLocalRankingEntries; ++i) {
    const auto* entry = static_cast<const ScoreEntry*>(context.scoreTable.GetEntry(i));
    if (entry != nullptr) names[i] = Text(entry->name[0] != 0 ? entry->name : u"ＮＯ　ＮＡＭＥ", 28);
  }
  ScrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, names, 2), 1);
  for (int i = 0; i < 120 + 1300; ++i) board.Update(1);
  const std::vector<uint32_t> pixels = Draw(board, "ranking-local.png");
  // Five rows of text between the header and the bottom (design y 200..700 -> 133..467 here).
  for (int row = 0; row < 5; ++row) {
    const int top = (200 + row * 100) * 480 / 720;
    EXPECT_GT(BrightIn(pixels, 40, top, 600, top + 58), 40) << row;
  }
  // The own-record panel on the right has text.
  EXPECT_GT(BrightIn(pixels, 470, 140, 630, 340), 20);
}

// The arcade system writes each player's prompt in 12 x 16-pixel characters centred a quarter of
// the screen in from either edge, 12 pixels below the top; its longest prompt, "INSERT MORE
// COIN(S)", is 19 characters (228 pixels) wide. The band's title stays clear of both prompt lines
// on either screen: the 1280 x 720 design is drawn here at half width and two thirds height, the
// 640 x 480 layout as it is.
TEST_F(RankingSnapshotTest, TheBandsTitleLeavesThePromptLinesClear) {
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "640 x 480" : "1280 x 720");
    const int width = narrow ? 640 : 1280, height = narrow ? 480 : 720;
    auto x = [&](int at) { return at * static_cast<int>(kWidth) / width; };
    auto y = [&](int at) { return at * static_cast<int>(kHeight) / height; };
    UseScreenMode(narrow);
    ScrRankingBoard board;
    TextureList* names[kLocalRankingEntries] = {};
    ASSERT_EQ(board.BindLayout(&package, names, -1), 1);
    for (int i = 0; i < 120 + 200; ++i) board.Update(1);
    const std::vector<uint32_t> pixels = Draw(board, narrow ? "ranking-band-640.png" : "ranking-band.png");
    for (const int centre : {width / 2 - width / 4, width / 2 + width / 4}) {
      EXPECT_EQ(BrightIn(pixels, x(centre - 114), y(12), x(centre + 114) + 1, y(28) + 1), 0) << centre;
    }
    // The title is still there, in the band.
    EXPECT_GT(BrightIn(pixels, x(width / 2 - 100), 0, x(width / 2 + 100), y(narrow ? 48 : 56)), narrow ? 20 : 40);
  }
}

TEST_F(RankingSnapshotTest, ANetworkPageReadsAsATableOfPlayers) {
  datagen::DataTree tree = shaders.Tree();
  datagen::BuildUserContent(tree);
  UserAssetBank* bank = UserAssetBank::Instance();
  for (int32_t i = 0; i < kUserAssetCount; ++i) ASSERT_EQ(bank->Load(i, 1), 1) << i;
  NesysRankingState state;
  for (int id : {4, 5, 0, 1}) {
    const std::string text = SimNesysService::DefaultRankingText(id);
    state.Parse(text.c_str(), static_cast<int32_t>(text.size()));
  }
  NetRankingListView lists[4];
  const int ids[4] = {4, 5, 0, 1};
  for (int k = 0; k < 4; ++k) {
    const NesysRankingList* list = state.List(ids[k]);
    ASSERT_NE(list, nullptr);
    lists[k].kind = list->Kind();
    lists[k].count = list->Count();
    lists[k].records = k % 2 == 0 ? static_cast<const void*>(list->RecordsA()) : static_cast<const void*>(list->RecordsB());
  }
  ASSERT_EQ(lists[1].count, 30);
  std::vector<TextureList*> textures(4 * 30 * 3, nullptr);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < lists[k].count; ++j) {
      const NesysRankingRecordA& a = k % 2 == 0 ? static_cast<const NesysRankingRecordA*>(lists[k].records)[j]
                                                : static_cast<const NesysRankingRecordB*>(lists[k].records)[j].base;
      TextureList** slots = &textures[(k * 30 + j) * 3];
      slots[0] = Text(a.c, 28);
      slots[2] = Text(a.g, 17);
      slots[1] = Text(a.h, 15);
    }
  }
  TitleEffectPlayer titles;
  titles.Create(6);
  for (uint32_t i = 0; i < 6; ++i) titles.Place(0, i, 0.0f, 0.0f, 0);
  BpChangeInRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, textures.data(), lists, &titles), 1);
  board.SetKind(1);
  for (int i = 0; i < 1100; ++i) board.Update(1);
  const std::vector<uint32_t> pixels = Draw(board, "ranking-network.png");
  board.Release();
  titles.Release();
  bank->ReleaseAll();
  for (int row = 0; row < 5; ++row) {
    const int top = (200 + row * 100) * 480 / 720;
    EXPECT_GT(BrightIn(pixels, 40, top, 400, top + 58), 40) << row;
  }
}

TEST_F(RankingSnapshotTest, TheSmallLayoutShowsTheTimePage) {
  GameContext& context = GameContext::Instance();
  UseScreenMode(true);
  TextureList* names[kLocalRankingEntries] = {};
  for (int i = 0; i < kLocalRankingEntries; ++i) {
    const auto* entry = static_cast<const TimeEntry*>(context.timeTable.GetEntry(i));
    if (entry != nullptr) names[i] = Text(entry->name[0] != 0 ? entry->name : u"ＮＯ　ＮＡＭＥ", 23);
  }
  MtrRankingBoard board;
  ASSERT_EQ(board.BindLayout(&package, names, 0), 1);
  for (int i = 0; i < 120 + 2000; ++i) board.Update(1);
  const std::vector<uint32_t> pixels = Draw(board, "ranking-local-640.png");
  for (int row = 0; row < 5; ++row) {
    const int top = 120 + row * 60;
    EXPECT_GT(BrightIn(pixels, 20, top, 300, top + 50), 20) << row;
  }
}

}  // namespace
