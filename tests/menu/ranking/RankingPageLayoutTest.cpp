// How the ranking pages read on the real GL device, for every board in both layouts: each column
// header stands over the column it names, the rows show only between the header at the top of
// the list and the strip at the bottom where the arcade system writes the credit lines, and a
// two-digit rank reads as one number. What a part draws is found by drawing the page with and
// without it and taking the pixels that change.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "graphics/2d/LayoutNode.h"
#include "graphics/2d/Sprite.h"
#include "menu/ProfileTexture.h"
#include "menu/TitleEffectPlayer.h"
#include "menu/UserAssetBank.h"
#include "menu/ranking/LocalRankingBoards.h"
#include "menu/ranking/NetRankingBoards.h"
#include "scene/RankingEntries.h"
#include "tests/arcade/overlay/LoopingTicker.h"
#include "tests/menu/ranking/RankingPictureFixture.h"
#include "tools/datagen/ArcadeContent.h"
#include "tools/datagen/UserContent.h"

namespace {

enum class Board { kTime, kScore, kWins, kUsage, kBpIn, kBpOut, kGldIn, kGldOut, kNtrIn, kNtrOut };

// Texture slots of an entry (the names, the second and third texts or the guild flag).
constexpr uint32_t kSlot0 = 1, kSlot1 = 2, kSlot2 = 4;

// The horizontal extent of what changed between two pictures; empty when nothing did.
struct Span {
  int lo = INT_MAX, hi = -1;
  bool Empty() const { return hi < lo; }
  int Width() const { return hi - lo; }
};

std::string Describe(const Span& s) {
  return s.Empty() ? std::string("nothing") : std::to_string(s.lo) + ".." + std::to_string(s.hi);
}

// The nodes' hidden flags set (with everything below them) until the object goes.
class HiddenWhileAlive {
 public:
  explicit HiddenWhileAlive(const std::vector<LayoutNode*>& nodes) {
    for (LayoutNode* node : nodes) Save(node);
    for (auto& saved : saved_) saved.first->SetFlag(kNodeHidden, true);
  }
  ~HiddenWhileAlive() {
    for (auto& saved : saved_) saved.first->SetFlag(kNodeHidden, saved.second);
  }
  HiddenWhileAlive(const HiddenWhileAlive&) = delete;
  HiddenWhileAlive& operator=(const HiddenWhileAlive&) = delete;

 private:
  void Save(LayoutNode* node) {
    if (node == nullptr) return;
    saved_.emplace_back(node, (node->GetFlags() & kNodeHidden) != 0);
    for (LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) Save(child);
  }
  std::vector<std::pair<LayoutNode*, bool>> saved_;
};

class RankingPageLayoutTest : public RankingPictureTest {
 protected:
  void SetUp() override {
    RankingPictureTest::SetUp();
    if (HasFatalFailure()) return;
    datagen::DataTree tree = shaders.Tree();
    datagen::BuildUserContent(tree);
    UserAssetBank* bank = UserAssetBank::Instance();
    for (int32_t i = 0; i < kUserAssetCount; ++i) ASSERT_EQ(bank->Load(i, 1), 1) << i;
    titles.Create(6);
    for (uint32_t i = 0; i < 6; ++i) titles.Place(0, i, 0.0f, 0.0f, 0);
    MakeRecords();
    // Shares from 25.1 per cent down to below one for the usage board.
    uint32_t* usage = Bookkeeping::Instance().Record().totals.usage;
    for (int c = 0; c < 19; ++c) usage[c] = static_cast<uint32_t>(c < 6 ? 400 - 60 * c : 19 - c);
  }
  void TearDown() override {
    uint32_t* usage = Bookkeeping::Instance().Record().totals.usage;
    std::fill(usage, usage + kBookkeepingCharacters, 0u);
    titles.Release();
    UserAssetBank::Instance()->ReleaseAll();
    RankingPictureTest::TearDown();
  }

  // Thirty records of every list: points and times falling with the rank, counts and previous
  // ranks of one and two digits, every area and the first titles.
  void MakeRecords() {
    static const char16_t* const kNames[] = {u"NOOR", u"CHEN", u"ＩＬＳＥ", u"MIRA", u"LUCIA", u"ＲＡＪ"};
    static const char16_t* const kAreas[] = {u"NORTH", u"EAST", u"SOUTH", u"WEST", u"BAY"};
    static const char16_t* const kShops[] = {u"VORLAX ARCADE N", u"GAME SPOT", u"PIXEL DEN"};
    for (int j = 0; j < 30; ++j) {
      NesysRankingRecordA a{};
      a.b = j % 19;
      std::u16string(kNames[j % 6]).copy(a.c, kRankingTextUnits - 1);
      a.d = 98000 - 2700 * j;
      a.e = j % 33;
      a.f = j % 12;
      std::u16string(kAreas[j % 5]).copy(a.g, kRankingTextUnits - 1);
      std::u16string(kShops[j % 3]).copy(a.h, kRankingTextUnits - 1);
      totals[j] = a;
      monthly[j] = NesysRankingRecordB{};
      monthly[j].base = a;
      monthly[j].previousRank = (j * 7) % 40 + 1;
      NesysRankingRecordC& c = times[j];
      c = NesysRankingRecordC{};
      c.i = (j + 5) % 19;
      std::u16string(kNames[(j + 2) % 6]).copy(c.b, kRankingTextUnits - 1);
      c.e = 9000 - 173 * j;
      c.f = (j + 3) % 12;
      c.j = (j + 7) % 33;
      std::u16string(kAreas[j % 5]).copy(c.g, kRankingTextUnits - 1);
      std::u16string(kShops[j % 3]).copy(c.h, kRankingTextUnits - 1);
      NesysRankingRecordD& d = guilds[j];
      d = NesysRankingRecordD{};
      std::u16string(j % 2 == 0 ? u"WILD CARDS" : u"SKY HOOKS").copy(d.b, kRankingTextUnits - 1);
      d.c = j % 8;
      d.d = 60000 - 1500 * j;
      d.e = 5 + (j * 13) % 95;
      std::u16string(kNames[(j + 4) % 6]).copy(d.f, kRankingTextUnits - 1);
      guildMonths[j] = NesysRankingRecordE{};
      guildMonths[j].base = d;
      guildMonths[j].h = (j * 11) % 45 + 1;
    }
    const void* bp[4] = {totals, monthly, totals, monthly};
    for (int k = 0; k < 4; ++k) bpLists[k] = {k % 2 == 0 ? RankingRecordKind::kA : RankingRecordKind::kB, bp[k], 30};
    gldLists[0] = {RankingRecordKind::kD, guilds, 30};
    gldLists[1] = {RankingRecordKind::kE, guildMonths, 30};
    ntrLists[0] = ntrLists[1] = {RankingRecordKind::kC, times, 30};
  }

  // The entry textures a host makes for a family's lists (names larger than the other texts);
  // the guild flag slot gets a stand-in picture, which is drawn over the flag's whole frame.
  std::vector<TextureList*> NetTextures(NetRankingFamily family, bool narrow) {
    const int lists = NetFamilyListCount(family);
    std::vector<TextureList*> out(static_cast<size_t>(lists) * 30 * 3, nullptr);
    for (int k = 0; k < lists; ++k) {
      for (int j = 0; j < 30; ++j) {
        TextureList** slots = &out[(static_cast<size_t>(k) * 30 + j) * 3];
        if (family == kNetFamilyGld) {
          const NesysRankingRecordD& d = k == 0 ? guilds[j] : guildMonths[j].base;
          slots[0] = Text(d.b, narrow ? 23 : 28);
          slots[1] = Text(d.f, 25);
          slots[2] = Text(u"■", 28);
          continue;
        }
        const bool bp = family == kNetFamilyBp;
        const char16_t* name = bp ? totals[j].c : times[j].b;
        slots[0] = Text(name, narrow ? 23 : 28);
        slots[2] = Text(bp ? totals[j].g : times[j].g, 17);
        slots[1] = Text(bp ? totals[j].h : times[j].h, 15);
      }
    }
    return out;
  }
  template <typename Entry>
  std::vector<TextureList*> LocalNames(const LocalRankingTable& table, bool narrow) {
    std::vector<TextureList*> out(kLocalRankingEntries, nullptr);
    for (int i = 0; i < kLocalRankingEntries; ++i) {
      const auto* entry = static_cast<const Entry*>(table.GetEntry(i));
      if (entry != nullptr) out[i] = Text(entry->name, narrow ? 23 : 28);
    }
    return out;
  }

  // A board bound as its host binds it (without the texture slots of the mask) and brought to
  // the state it is looked at in: a scrolling list after `updates` fast-forwarded ones (step 3,
  // as when a player holds a button; by default until it rests on ranks 1 to 5, intro
  // included), an "out" board in the first frame of a switch from a page to the next.
  std::unique_ptr<RankingBoard> Build(Board which, bool narrow, uint32_t withoutSlots = 0, int updates = 400) {
    GameContext& context = GameContext::Instance();
    UseScreenMode(narrow);
    auto without = [&](std::vector<TextureList*> textures) {
      for (size_t i = 0; i < textures.size(); ++i) {
        if ((withoutSlots >> (i % 3)) & 1u) textures[i] = nullptr;
      }
      return textures;
    };
    auto local = [&](std::unique_ptr<LocalRankingBoard> board, std::vector<TextureList*> names) {
      if (withoutSlots & kSlot0) names.assign(names.size(), nullptr);
      EXPECT_EQ(board->BindLayout(&package, names.data(), kLocalPlaceNone), 1);
      for (int i = 0; i < updates; ++i) board->Update(3);
      return std::unique_ptr<RankingBoard>(std::move(board));
    };
    auto net = [&](auto board, NetRankingFamily family, const NetRankingListView* lists, int from, int to) {
      const std::vector<TextureList*> textures = without(NetTextures(family, narrow));
      if constexpr (requires { board->BindLayout(&package, textures.data(), lists); }) {  // no titles
        EXPECT_EQ(board->BindLayout(&package, textures.data(), lists), 1);
      } else {
        EXPECT_EQ(board->BindLayout(&package, textures.data(), lists, &titles), 1);
      }
      if (board->IsOut()) {
        board->SwitchPage(from, to);
        board->Update(1);
      } else {
        board->SetKind(to);
        for (int i = 0; i < updates; ++i) board->Update(3);
      }
      return std::unique_ptr<RankingBoard>(std::move(board));
    };
    switch (which) {
      case Board::kTime:
        return local(std::make_unique<MtrRankingBoard>(), LocalNames<TimeEntry>(context.timeTable, narrow));
      case Board::kScore:
        return local(std::make_unique<ScrRankingBoard>(), LocalNames<ScoreEntry>(context.scoreTable, narrow));
      case Board::kWins:
        return local(std::make_unique<WnrRankingBoard>(), LocalNames<ScoreEntry>(context.winsTable, narrow));
      case Board::kUsage: {
        auto board = std::make_unique<CrrRankingBoard>();
        EXPECT_EQ(board->BindLayout(&package), 1);
        for (int i = 0; i < updates; ++i) board->Update(3);
        return board;
      }
      // Monthly pages, whose rows show previous ranks; the guilds' "out" board always shows the
      // total list.
      case Board::kBpIn: return net(std::make_unique<BpChangeInRankingBoard>(), kNetFamilyBp, bpLists, 0, 3);
      case Board::kBpOut: return net(std::make_unique<BpOutRankingBoard>(), kNetFamilyBp, bpLists, 1, 2);
      case Board::kGldIn: return net(std::make_unique<GldChangeInRankingBoard>(), kNetFamilyGld, gldLists, 0, 1);
      case Board::kGldOut: return net(std::make_unique<GldOutRankingBoard>(), kNetFamilyGld, gldLists, 0, 1);
      case Board::kNtrIn: return net(std::make_unique<NtrChangeInRankingBoard>(), kNetFamilyNtr, ntrLists, 0, 0);
      case Board::kNtrOut: return net(std::make_unique<NtrOutRankingBoard>(), kNetFamilyNtr, ntrLists, 0, 0);
    }
    return nullptr;
  }

  // Where two pictures differ.
  static Span Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Span span;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        if (!Visible(At(a, x, y), At(b, x, y))) continue;
        span.lo = std::min(span.lo, x);
        span.hi = std::max(span.hi, x);
      }
    }
    return span;
  }
  // The rows in which two pictures differ (lo and hi are rows).
  static Span ChangedRows(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Span span;
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        if (!Visible(At(a, x, y), At(b, x, y))) continue;
        span.lo = std::min(span.lo, y);
        span.hi = std::max(span.hi, y);
        break;
      }
    }
    return span;
  }
  // What the nodes draw on the board's picture.
  Span Drawn(RankingBoard& board, const std::vector<uint32_t>& whole, const std::vector<LayoutNode*>& nodes) {
    HiddenWhileAlive hidden(nodes);
    return Changed(whole, Draw(board));
  }
  // How far the ink of the right node begins past the ink of the left one (negative where they
  // overlap); each node is left out alone, its children still drawn.
  int InkGap(RankingBoard& board, const std::vector<uint32_t>& whole, LayoutNode* left, LayoutNode* right) {
    auto own = [&](LayoutNode* node) {
      const bool hidden = (node->GetFlags() & kNodeHidden) != 0;
      node->SetFlag(kNodeHidden, true);
      const Span span = Changed(whole, Draw(board));
      node->SetFlag(kNodeHidden, hidden);
      return span;
    };
    return own(right).lo - own(left).hi;
  }
  // The columns that change where the nodes are left out, and the widest gap between them.
  int WidestGap(RankingBoard& board, const std::vector<uint32_t>& whole, const std::vector<LayoutNode*>& nodes) {
    std::vector<uint32_t> without;
    {
      HiddenWhileAlive hidden(nodes);
      without = Draw(board);
    }
    std::vector<bool> ink(kWidth, false);
    for (int y = 0; y < static_cast<int>(kHeight); ++y) {
      for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        if (Visible(At(whole, x, y), At(without, x, y))) ink[x] = true;
      }
    }
    int gap = 0, run = 0;
    bool started = false;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      if (ink[x]) {
        if (started) gap = std::max(gap, run);
        started = true;
        run = 0;
      } else {
        ++run;
      }
    }
    return gap;
  }

  NesysRankingRecordA totals[30];
  NesysRankingRecordB monthly[30];
  NesysRankingRecordC times[30];
  NesysRankingRecordD guilds[30];
  NesysRankingRecordE guildMonths[30];
  NetRankingListView bpLists[4], gldLists[2], ntrLists[2];
  TitleEffectPlayer titles;
};

// The parts of every row that make a header's column, by the header's element name.
std::vector<LayoutNode*> ColumnNodes(const RankingBoard& board, const std::string& column) {
  std::vector<LayoutNode*> nodes;
  for (int32_t i = 0; i < board.GetRowCount(); ++i) {
    const RankingRow& row = board.GetRow(i);
    if (column == "rank") nodes.insert(nodes.end(), {row.rankUnits.Node(), row.rankTens.Node()});
    if (column == "chara") nodes.insert(nodes.end(), {row.character.Node(), row.characterName.Node()});
    if (column == "flag") nodes.push_back(row.text2.Node());
    if (column == "area") nodes.push_back(row.area.Node());
    if (column == "value") nodes.push_back(row.value.Node());
    if (column == "count") nodes.push_back(row.count.Node());
    if (column == "prev") nodes.insert(nodes.end(), {row.arrow.Node(), row.prevUnits.Node(), row.prevTens.Node()});
  }
  return nodes;
}

// Texture slots that make a column: the names with the texts below them, or the guild flag.
uint32_t ColumnSlots(Board board, const std::string& column) {
  const bool guild = board == Board::kGldIn || board == Board::kGldOut;
  if (column == "name") return guild ? kSlot0 | kSlot1 : kSlot0 | kSlot1 | kSlot2;
  if (column == "flag") return kSlot2;
  return 0;
}

struct PageCase {
  const char* name;
  Board board;
  bool narrow;
  const char* strip;  // the caption that holds the column headers
  std::vector<std::string> columns;
  std::vector<std::string> empty = {};  // headers over columns this page leaves empty
};

// The columns of each page: the 640 x 480 rows have no title, area, member count or texts below
// the names. The battle points "out" board shows no titles of its own (the scrolling board that
// went before placed them), and the guilds' "out" board shows the total list, without previous
// ranks: those headers stand over columns that page leaves empty.
const std::vector<PageCase> kPages = {
    {"time", Board::kTime, false, "tag_MTRrnk", {"rank", "chara", "name", "value"}},
    {"score", Board::kScore, false, "tag_SCRrnk", {"rank", "chara", "name", "value"}},
    {"wins", Board::kWins, false, "tag_WNRrnk", {"rank", "chara", "name", "value"}},
    {"usage", Board::kUsage, false, "tag_CRRrnk", {"rank", "chara", "value"}},
    {"bp", Board::kBpIn, false, "tag_BPrnk", {"rank", "chara", "name", "title", "area", "value", "prev"}},
    {"bp-out", Board::kBpOut, false, "tag_BPrnk", {"rank", "chara", "name", "area", "value", "prev"}, {"title"}},
    {"guild", Board::kGldIn, false, "tag_GLDrnk", {"rank", "flag", "name", "count", "value", "prev"}},
    {"guild-out", Board::kGldOut, false, "tag_GLDrnk", {"rank", "flag", "name", "count", "value"}, {"prev"}},
    {"net-time", Board::kNtrIn, false, "tag_NTRrnk", {"rank", "chara", "name", "title", "area", "value"}},
    {"net-time-out", Board::kNtrOut, false, "tag_NTRrnk", {"rank", "chara", "name", "title", "area", "value"}},
    {"time-640", Board::kTime, true, "tag_MTRrnk", {"rank", "chara", "name", "value"}},
    {"score-640", Board::kScore, true, "tag_SCRrnk", {"rank", "chara", "name", "value"}},
    {"wins-640", Board::kWins, true, "tag_WNRrnk", {"rank", "chara", "name", "value"}},
    {"usage-640", Board::kUsage, true, "tag_CRRrnk", {"rank", "chara", "value"}},
    {"bp-640", Board::kBpIn, true, "tag_BPrnk", {"rank", "chara", "name", "value", "prev"}},
    {"bp-out-640", Board::kBpOut, true, "tag_BPrnk", {"rank", "chara", "name", "value", "prev"}},
    {"guild-640", Board::kGldIn, true, "tag_GLDrnk", {"rank", "flag", "name", "value", "prev"}},
    {"guild-out-640", Board::kGldOut, true, "tag_GLDrnk", {"rank", "flag", "name", "value"}, {"prev"}},
    {"net-time-640", Board::kNtrIn, true, "tag_NTRrnk", {"rank", "chara", "name", "value"}},
    {"net-time-out-640", Board::kNtrOut, true, "tag_NTRrnk", {"rank", "chara", "name", "value"}},
};

// How a header lines up with its column: over numbers it ends where they end, over names it
// begins where they begin (on the usage page the fighter's picture and name after it), over
// anything else it stands centred; over the titles it only stands within them, as their effects
// reach out further on one side than on the other at any moment.
enum class Lining { kStart, kCentre, kEnd, kWithin };
Lining LiningOf(Board board, const std::string& column) {
  if (column == "name" || (column == "chara" && board == Board::kUsage)) return Lining::kStart;
  if (column == "value" || column == "count") return Lining::kEnd;
  return column == "title" ? Lining::kWithin : Lining::kCentre;
}

// How far a header stands from where its lining puts it over the column, in pixels.
int Misalignment(Lining lining, const Span& header, const Span& column) {
  switch (lining) {
    case Lining::kStart: return std::abs(header.lo - column.lo);
    case Lining::kEnd: return std::abs(header.hi - column.hi);
    case Lining::kCentre: return std::abs(header.lo + header.hi - column.lo - column.hi) / 2;
    case Lining::kWithin: return 0;
  }
  return 0;
}

// A header stands over its column when the narrower of the two lies within the wider (a pixel
// of the anti-aliased edges either side aside).
bool StandsOver(const Span& header, const Span& column) {
  constexpr int kEdge = 2;
  const Span& narrow = header.Width() <= column.Width() ? header : column;
  const Span& wide = header.Width() <= column.Width() ? column : header;
  return narrow.lo >= wide.lo - kEdge && narrow.hi <= wide.hi + kEdge;
}

TEST_F(RankingPageLayoutTest, EveryColumnHeaderStandsOverItsColumn) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(page.name);
    ReleaseTexts();  // the last page's board is gone
    std::unique_ptr<RankingBoard> board = Build(page.board, page.narrow);
    const std::vector<uint32_t> whole = Draw(*board);
    const LayoutNode* strip = board->GetCaption(page.strip);
    ASSERT_NE(strip, nullptr);
    std::vector<std::string> headers;
    for (LayoutNode* header = strip->GetChild(0); header != nullptr; header = header->GetNextSibling()) {
      const std::string column = header->GetName();
      const Span over = Drawn(*board, whole, {header});
      headers.push_back(column);
      EXPECT_FALSE(over.Empty()) << column;
      if (std::find(page.columns.begin(), page.columns.end(), column) == page.columns.end()) {
        EXPECT_NE(std::find(page.empty.begin(), page.empty.end(), column), page.empty.end()) << "a header over no column: " << column;
        continue;
      }
      Span under;
      if (column == "title") {
        std::vector<int32_t> shown;
        for (uint32_t i = 0; i < titles.slotCount; ++i) {
          shown.push_back(titles.slots[i].visible);
          titles.SetVisible(i, 0);
        }
        under = Changed(whole, Draw(*board));
        for (uint32_t i = 0; i < titles.slotCount; ++i) titles.SetVisible(i, shown[i]);
      } else if (const uint32_t slots = ColumnSlots(page.board, column); slots != 0) {
        std::unique_ptr<RankingBoard> bare = Build(page.board, page.narrow, slots);
        HiddenWhileAlive frames(ColumnNodes(*bare, column));  // the guild flag's own frame
        under = Changed(whole, Draw(*bare));
      } else {
        under = Drawn(*board, whole, ColumnNodes(*board, column));
      }
      EXPECT_FALSE(under.Empty()) << column;
      EXPECT_TRUE(StandsOver(over, under)) << column << ": header " << Describe(over) << ", column " << Describe(under);
      EXPECT_LE(Misalignment(LiningOf(page.board, column), over, under), 2)
          << column << ": header " << Describe(over) << ", column " << Describe(under);
    }
    // Every column has its header.
    for (const std::string& column : page.columns) {
      EXPECT_NE(std::find(headers.begin(), headers.end(), column), headers.end()) << "no header over " << column;
    }
  }
}

// Every caption a board may have.
constexpr const char* kAllCaptions[] = {
    "terop", "title_tag", "title_TR", "title_SCR", "title_WNR", "title_CRR", "title_BP", "title_GLD", "tag_MTRrnk",
    "tag_SCRrnk", "tag_WNRrnk", "tag_CRRrnk", "tag_BPrnk", "tag_GLDrnk", "tag_NTRrnk", "tag", "range_change_in_machine",
    "range_out_national", "range_change_in_national", "range_change_in_area", "type_out_total", "type_out_monthry",
    "type_change_in_total", "type_change_in_monthry", "background", "rnk_tag_player", "pscore_rnktag"};

struct Box {
  float left, top, right, bottom;
};

// The rectangle a node's own sprite covers on the screen; false when it draws nothing there.
bool ShownBox(const LayoutNode* node, Box* box) {
  const Sprite* sprite = node->GetSprite();
  if (sprite == nullptr || (node->GetFlags() & kNodeHidden) != 0) return false;
  const SpriteVertex* quad = sprite->GetQuad();
  *box = {quad[0].x, quad[0].y, quad[0].x, quad[0].y};
  for (int i = 1; i < 4; ++i) {
    box->left = std::min(box->left, quad[i].x);
    box->right = std::max(box->right, quad[i].x);
    box->top = std::min(box->top, quad[i].y);
    box->bottom = std::max(box->bottom, quad[i].y);
  }
  return box->right > box->left && box->bottom > box->top;
}

// The shown sprites of a subtree that reach outside the 640 x 480 screen, by name.
void Outside(const LayoutNode* node, std::vector<std::string>* out) {
  if (node == nullptr) return;
  Box box;
  if (ShownBox(node, &box) && (box.left < -0.5f || box.top < -0.5f || box.right > 640.5f || box.bottom > 480.5f)) {
    out->push_back(std::string(node->GetName()) + " " + std::to_string(box.left) + ".." + std::to_string(box.right) +
                   " x " + std::to_string(box.top) + ".." + std::to_string(box.bottom));
  }
  for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) Outside(child, out);
}

// On a 4:3 display, whose sprite screen is not the 640 x 480 one, a 640 x 480 page still stands
// where its layout puts it: its background covers the whole picture, nothing it shows reaches past
// an edge, and the names begin inside the picture. With the player's own record too.
TEST_F(RankingPageLayoutTest, A640PageFillsThePictureOfA43Display) {
  auto check = [&](RankingBoard& board) {
    const LayoutNode* background = board.GetCaption("background");
    ASSERT_NE(background, nullptr);
    Box box;
    ASSERT_TRUE(ShownBox(background, &box));
    EXPECT_LE(box.left, 0.5f);
    EXPECT_LE(box.top, 0.5f);
    EXPECT_GE(box.right, 639.5f);
    EXPECT_GE(box.bottom, 479.5f);
    std::vector<std::string> outside;
    for (const char* name : kAllCaptions) Outside(board.GetCaption(name), &outside);
    for (int32_t i = 0; i < board.GetRowCount(); ++i) {
      const RankingRow& row = board.GetRow(i);
      Outside(row.node, &outside);
      const Sprite* name = row.name.Node() != nullptr ? row.name.Node()->GetSprite() : nullptr;
      if (row.node == nullptr || (row.node->GetFlags() & kNodeHidden) != 0 || name == nullptr) continue;
      EXPECT_GE(name->GetScreenX(), 0.0f) << "row " << i;
      EXPECT_LT(name->GetScreenX(), 600.0f) << "row " << i;
    }
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
    // Texts have black outlines, but no column of the page is black from top to bottom (but the
    // first: the sprite screen's half-pixel offset moves every sprite half a pixel right).
    const std::vector<uint32_t> pixels = Draw(board);
    int blackColumns = 0;
    for (int x = 1; x < static_cast<int>(kWidth); ++x) {
      bool black = true;
      for (int y = 0; y < static_cast<int>(kHeight) && black; ++y) black = (At(pixels, x, y) & 0x00FCFCFCu) == 0;
      blackColumns += black ? 1 : 0;
    }
    EXPECT_EQ(blackColumns, 0) << "columns the page leaves black";
  };
  for (const PageCase& page : kPages) {
    if (!page.narrow) continue;
    SCOPED_TRACE(page.name);
    ReleaseTexts();
    check(*Build(page.board, true));
  }
  SCOPED_TRACE("the player's record");
  ReleaseTexts();
  UseScreenMode(true);
  ScrRankingBoard scores;
  ASSERT_EQ(scores.BindLayout(&package, LocalNames<ScoreEntry>(GameContext::Instance().scoreTable, true).data(), 2), 1);
  for (int i = 0; i < 400; ++i) scores.Update(3);
  check(scores);
  std::vector<std::string> outside;
  Outside(scores.GetPlayerTag(), &outside);
  EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
  const Sprite* name = scores.GetTagParts().name.Node()->GetSprite();
  EXPECT_GE(name->GetScreenX(), 0.0f);
  EXPECT_LT(name->GetScreenX(), 600.0f);
}

// The lowest point of what a subtree shows.
float Bottom(const LayoutNode* node) {
  if (node == nullptr) return 0.0f;
  Box box;
  float bottom = ShownBox(node, &box) ? box.bottom : 0.0f;
  for (const LayoutNode* child = node->GetChild(0); child != nullptr; child = child->GetNextSibling()) {
    bottom = std::max(bottom, Bottom(child));
  }
  return bottom;
}

// With the network service online the news ticker runs along the bottom of every page, in its
// band 47 pixels above the bottom edge: the rows of a list at rest (and of an "out" board's fixed
// list) stand above that band, on either screen.
TEST_F(RankingPageLayoutTest, RowsAtRestStandAboveTheNewsTicker) {
  datagen::DataTree tree = shaders.Tree();
  datagen::BuildArcadeContent(tree);
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "640 x 480" : "1280 x 720");
    UseScreenMode(narrow);
    NewsTicker ticker;
    ASSERT_NE(StartLoopingTicker(ticker, narrow ? kScreenMode640 : 0), nullptr);
    Box band;
    ASSERT_TRUE(ShownBox(ticker.CurrentNode(), &band));
    for (const PageCase& page : kPages) {
      if (page.narrow != narrow) continue;
      SCOPED_TRACE(page.name);
      ReleaseTexts();
      std::unique_ptr<RankingBoard> board = Build(page.board, narrow);
      for (int32_t i = 0; i < board->GetRowCount(); ++i) {
        const RankingRow& row = board->GetRow(i);
        if (row.node == nullptr || (row.node->GetFlags() & kNodeHidden) != 0) continue;
        EXPECT_LE(Bottom(row.node), band.top) << "row " << i;
      }
    }
  }
}

// The captions of the top band stand left to right: the page title, the range (or the cabinet's
// own caption), the type and the badge. While a page switch moves them in and out, none of them
// runs into the next (what has faded out entirely is not seen).
TEST_F(RankingPageLayoutTest, TheTopBandCaptionsStayApartWhileThePagesSwitch) {
  const std::vector<std::vector<const char*>> groups = {
      {"title_TR", "title_SCR", "title_WNR", "title_CRR", "title_BP", "title_GLD"},
      {"range_change_in_machine", "range_out_national", "range_change_in_national", "range_change_in_area"},
      {"type_out_total", "type_out_monthry", "type_change_in_total", "type_change_in_monthry"},
      {"tag"}};
  // The horizontal extent of a group's captions that are seen; empty when none is.
  auto extent = [](const RankingBoard& board, const std::vector<const char*>& names) {
    Span span;
    for (const char* name : names) {
      const LayoutNode* node = board.GetCaption(name);
      Box box;
      if (node == nullptr || !ShownBox(node, &box) || (node->GetSprite()->GetQuad()[0].color >> 24) == 0) continue;
      span.lo = std::min(span.lo, static_cast<int>(std::floor(box.left)));
      span.hi = std::max(span.hi, static_cast<int>(std::ceil(box.right)));
    }
    return span;
  };
  const struct {
    Board board;
    int from, to;
  } switches[] = {{Board::kBpOut, -1, 0}, {Board::kBpOut, 0, 1}, {Board::kBpOut, 1, 2}, {Board::kBpOut, 2, 3},
                  {Board::kBpOut, 3, 0}, {Board::kGldOut, -1, 0}, {Board::kGldOut, 0, 1}, {Board::kNtrOut, -1, 0},
                  {Board::kNtrOut, 0, 1}, {Board::kNtrOut, 0, 0}, {Board::kTime, 0, 0}};
  for (const bool narrow : {false, true}) {
    for (const auto& change : switches) {
      SCOPED_TRACE(std::string(narrow ? "640 x 480, " : "") + "from " + std::to_string(change.from) + " to " +
                   std::to_string(change.to) + " on board " + std::to_string(static_cast<int>(change.board)));
      ReleaseTexts();
      std::unique_ptr<RankingBoard> board = Build(change.board, narrow, 0, 0);
      if (auto* net = dynamic_cast<NetRankingBoard*>(board.get())) net->SwitchPage(change.from, change.to);
      for (int frame = 0; frame < 130; ++frame) {
        board->Update(1);
        Span before;
        for (const auto& group : groups) {
          const Span span = extent(*board, group);
          if (span.Empty()) continue;
          EXPECT_LT(before.hi, span.lo) << "frame " << frame << ": " << group[0] << " " << Describe(span)
                                        << " after " << Describe(before);
          before = span;
        }
      }
    }
  }
}

// A guild flag fills its frame, which is square as the flags are: the round emblem stays round,
// and the flag's field shows at the top of the frame and at its bottom alike.
TEST_F(RankingPageLayoutTest, GuildFlagsFillTheirSquareFrames) {
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "640 x 480" : "1280 x 720");
    ReleaseTexts();
    UseScreenMode(narrow);
    std::vector<TextureList*> textures = NetTextures(kNetFamilyGld, narrow);
    std::vector<std::unique_ptr<ProfileTexture>> flags;
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 30; ++j) {
        const NesysRankingRecordD& d = k == 0 ? guilds[j] : guildMonths[j].base;
        flags.emplace_back(ProfileTexture::NewGuildFlag(d.c));
        ASSERT_NE(flags.back(), nullptr);
        textures[(static_cast<size_t>(k) * 30 + j) * 3 + 2] = flags.back()->GetTextureList();
      }
    }
    GldChangeInRankingBoard board;
    ASSERT_EQ(board.BindLayout(&package, textures.data(), gldLists), 1);
    board.SetKind(0);
    for (int i = 0; i < 400; ++i) board.Update(3);
    const std::vector<uint32_t> pixels = Draw(board, narrow ? "ranking-flags-640.png" : "ranking-flags.png");
    for (int32_t i = 1; i < board.GetRowCount(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const SpriteVertex* quad = board.GetRow(i).text2.Node()->GetSprite()->GetQuad();
      EXPECT_NEAR(quad[3].x - quad[0].x, quad[3].y - quad[0].y, 1.0f) << "the frame's width and height on its screen";
      // The frame in the picture's pixels (the 1280 x 720 design is drawn at half width and two
      // thirds height).
      const float sx = narrow ? 1.0f : 0.5f, sy = narrow ? 1.0f : 2.0f / 3.0f;
      const float left = quad[0].x * sx, top = quad[0].y * sy, right = quad[3].x * sx, bottom = quad[3].y * sy;
      const int x = static_cast<int>((left + right) / 2.0f);
      const uint32_t high = At(pixels, x, static_cast<int>(top + (bottom - top) * 0.1f));
      const uint32_t low = At(pixels, x, static_cast<int>(top + (bottom - top) * 0.9f));
      EXPECT_FALSE(Visible(high, low)) << std::hex << high << " at the top, " << low << " at the bottom";
      EXPECT_TRUE(Visible(low, 0xFF000000u)) << "the bottom of the frame shows the flag";
    }
  }
}

// A list enters a row's pitch above its first row and leaves below its fifth: those rows stay
// under the header strip at the top and under the band along the bottom where the arcade system
// writes the credit lines (from 30 pixels above the bottom edge), so those parts of the page look
// as they would without rows, wherever the list stands. (Stretched caption textures blend their
// edge texels a little; a change of a few levels is not a row showing through.)
TEST_F(RankingPageLayoutTest, RowsShowOnlyBetweenTheHeaderAndTheCreditLineBand) {
  const struct {
    const char* name;
    Board board;
    bool narrow;
  } pages[] = {{"time", Board::kTime, false},        {"score", Board::kScore, false},
               {"wins", Board::kWins, false},        {"usage", Board::kUsage, false},
               {"bp", Board::kBpIn, false},          {"guild", Board::kGldIn, false},
               {"net-time", Board::kNtrIn, false},   {"time-640", Board::kTime, true},
               {"usage-640", Board::kUsage, true},   {"bp-640", Board::kBpIn, true},
               {"guild-640", Board::kGldIn, true}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    ReleaseTexts();
    std::unique_ptr<RankingBoard> board = Build(page.board, page.narrow, 0, 0);
    // The list's first row begins at 156 of the 1280 x 720 layout (120 of the 640 x 480 one).
    const int listTop = page.narrow ? 120 : 156 * static_cast<int>(kHeight) / 720;
    const int creditTop = page.narrow ? static_cast<int>(kHeight) - 30 : (720 - 30) * static_cast<int>(kHeight) / 720;
    std::vector<LayoutNode*> rows;
    for (int32_t i = 0; i < board->GetRowCount(); ++i) rows.push_back(board->GetRow(i).node);
    int updates = 0;
    for (const int at : {125, 145, 170, 200, 265, 355, 445, 535}) {  // several offsets
      for (; updates < at; ++updates) board->Update(1);
      const std::vector<uint32_t> pixels = Draw(*board);
      std::vector<uint32_t> empty;
      {
        HiddenWhileAlive hidden(rows);
        empty = Draw(*board);
      }
      int above = 0, below = 0;
      for (int y = 0; y < static_cast<int>(kHeight); ++y) {
        if (y >= listTop && y < creditTop) continue;
        for (int x = 0; x < static_cast<int>(kWidth); ++x) {
          if (Visible(At(pixels, x, y), At(empty, x, y))) ++(y < listTop ? above : below);
        }
      }
      EXPECT_EQ(above, 0) << "pixels of rows over the header after " << at << " updates";
      EXPECT_EQ(below, 0) << "pixels of rows over the credit lines after " << at << " updates";
    }
  }
}

// A rank of two digits reads as one number: the gap between its digits is no wider than the
// gaps between the digits of the row's number (on a list and in the player's own record, and for
// the previous ranks of a monthly list), and its digits stand as far apart as two digits of that
// number, neither further nor closer.
TEST_F(RankingPageLayoutTest, TwoDigitRanksReadAsOneNumber) {
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "640 x 480" : "1280 x 720");
    ReleaseTexts();
    GameContext& context = GameContext::Instance();
    UseScreenMode(narrow);
    // The player placed 16th; the list stops when that entry is on its second row.
    ScrRankingBoard scores;
    ASSERT_EQ(scores.BindLayout(&package, LocalNames<ScoreEntry>(context.scoreTable, narrow).data(), 15), 1);
    for (int i = 0; i < 2000 && scores.GetTop() != 14; ++i) scores.Update(1);
    ASSERT_EQ(scores.EntryOfRow(1), 15);
    const std::vector<uint32_t> local = Draw(scores);
    for (const RankingRow* row : {&scores.GetRow(1), &scores.GetTagParts()}) {
      const int rank = WidestGap(scores, local, {row->rankUnits.Node(), row->rankTens.Node()});
      const int value = WidestGap(scores, local, {row->value.Node()});
      const char* where = row == &scores.GetTagParts() ? "the player's record" : "the list";
      EXPECT_LE(rank, value) << where;
      // 16 and 20000: the units digit begins as far from the tens digit as two zeros stand apart.
      EXPECT_NEAR(InkGap(scores, local, row->rankTens.Node(), row->rankUnits.Node()),
                  InkGap(scores, local, row->value.Digit(1), row->value.Digit(0)), 1)
          << where;
    }
    // Rank 12 with the previous rank 38 and 68300 points (digits without the wide sides of 1 and 7).
    std::unique_ptr<RankingBoard> board = Build(Board::kBpIn, narrow, 0, 0);
    static_cast<NetRankingBoard&>(*board).SetKind(1);
    for (int i = 0; i < 2000 && board->GetTop() != 10; ++i) board->Update(1);
    ASSERT_EQ(board->EntryOfRow(1), 11);
    const RankingRow& row = board->GetRow(1);
    const std::vector<uint32_t> net = Draw(*board);
    const int points = WidestGap(*board, net, {row.value.Node()});
    const int rank = WidestGap(*board, net, {row.rankUnits.Node(), row.rankTens.Node()});
    const int previous = WidestGap(*board, net, {row.prevUnits.Node(), row.prevTens.Node()});
    EXPECT_LE(rank, points) << "rank";
    EXPECT_LE(previous, points) << "previous rank";
    EXPECT_NEAR(InkGap(*board, net, row.rankTens.Node(), row.rankUnits.Node()),
                InkGap(*board, net, row.value.Digit(1), row.value.Digit(0)), 1)
        << "rank";
  }
}

}  // namespace

// The network boards name the list they show with two captions side by side in their top band,
// the range (NATIONAL, AREA) and the type (TOTAL, MONTHLY), and close the band with the badge TOP
// RANKERS. In both layouts the range and type read as two words, with a gap between them, and
// the badge stands apart from them as a caption of its own: at least a letter's height (the type
// caption's) after the type, else the band reads "NATIONAL MONTHLY TOP RANKERS" as one phrase.
// Gaps and heights are measured in the layout's own pixels (the 1280 x 720 design is drawn at
// half width and two thirds height on this picture).
TEST_F(RankingPageLayoutTest, TheRangeAndTypeCaptionsStandApart) {
  const char* const kRanges[] = {"range_out_national", "range_change_in_national", "range_change_in_area"};
  const char* const kTypes[] = {"type_out_total", "type_out_monthry", "type_change_in_total",
                                "type_change_in_monthry"};
  constexpr int kMinGap = 4;
  for (const PageCase& page : kPages) {
    if (page.board != Board::kBpIn && page.board != Board::kBpOut && page.board != Board::kGldIn &&
        page.board != Board::kGldOut) {
      continue;
    }
    SCOPED_TRACE(page.name);
    ReleaseTexts();
    std::unique_ptr<RankingBoard> board = Build(page.board, page.narrow);
    const std::vector<uint32_t> whole = Draw(*board);
    std::vector<LayoutNode*> ranges, types;
    for (const char* name : kRanges) {
      if (LayoutNode* node = board->GetCaption(name)) ranges.push_back(node);
    }
    for (const char* name : kTypes) {
      if (LayoutNode* node = board->GetCaption(name)) types.push_back(node);
    }
    std::vector<uint32_t> withoutTypes;
    {
      HiddenWhileAlive hidden(types);
      withoutTypes = Draw(*board);
    }
    const Span range = Drawn(*board, whole, ranges);
    const Span type = Changed(whole, withoutTypes);
    const Span typeRows = ChangedRows(whole, withoutTypes);
    const Span badge = Drawn(*board, whole, {board->GetCaption("tag")});
    ASSERT_FALSE(range.Empty());
    ASSERT_FALSE(type.Empty());
    ASSERT_FALSE(badge.Empty());
    const int sx = page.narrow ? 1 : 2;
    const float sy = page.narrow ? 1.0f : 1.5f;
    EXPECT_GE((type.lo - range.hi) * sx, kMinGap) << "range " << Describe(range) << ", type " << Describe(type);
    const float letter = static_cast<float>(typeRows.Width() + 1) * sy;
    EXPECT_GE(static_cast<float>((badge.lo - type.hi) * sx), letter)
        << "type " << Describe(type) << ", badge " << Describe(badge) << ", letters " << letter << " high";
  }
}
