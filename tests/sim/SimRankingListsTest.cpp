// The simulated service's ranking lists as the game reads them: each list's default text,
// parsed by the cabinet's ranking state, gives back every record the service wrote, field for
// field where the boards look (name, fighter, points or time, area code, title; guilds' name,
// points, members and leader), with no field of one record run into the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/nesys/NesysRankingState.h"
#include "tools/datagen/UserContent.h"
#include "tools/sim/SimNesysService.h"

namespace {

constexpr int32_t kRecords = 30;

// One record as the boards use it, whatever its kind; -1 where the kind has no such field.
struct Shown {
  int32_t rank = -1;
  std::string name;   // the player, or the guild
  std::string other;  // the shop (players) or the leader (guilds)
  std::string region;  // players only
  int32_t fighter = -1;
  int32_t value = -1;  // points, or the time left in hundredths of a second
  int32_t area = -1;
  int32_t members = -1;
  int32_t previous = -1;
  int32_t title = -1;  // players only
};

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

Shown ShownOf(const NesysRankingList& list, int32_t k) {
  Shown s;
  switch (list.Kind()) {
    case RankingRecordKind::kA:
    case RankingRecordKind::kB: {
      const NesysRankingRecordA& a =
          list.Kind() == RankingRecordKind::kA ? list.RecordsA()[k] : list.RecordsB()[k].base;
      s = {a.a, Narrow(a.c), Narrow(a.h), Narrow(a.g), a.b, a.d, a.e, -1, -1, a.f};
      if (list.Kind() == RankingRecordKind::kB) s.previous = list.RecordsB()[k].previousRank;
      break;
    }
    case RankingRecordKind::kC: {
      const NesysRankingRecordC& c = list.RecordsC()[k];
      s = {c.a, Narrow(c.b), Narrow(c.h), Narrow(c.g), c.i, c.e, c.j, -1, -1, c.f};
      break;
    }
    case RankingRecordKind::kD:
    case RankingRecordKind::kE: {
      const NesysRankingRecordD& d =
          list.Kind() == RankingRecordKind::kD ? list.RecordsD()[k] : list.RecordsE()[k].base;
      s = {d.a, Narrow(d.b), Narrow(d.f), "", -1, d.d, -1, d.e, -1, -1};
      if (list.Kind() == RankingRecordKind::kE) s.previous = list.RecordsE()[k].h;
      break;
    }
  }
  return s;
}

bool Capitals(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!(c == ' ' || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// The list's default text as the cabinet's ranking state takes a reply.
void Read(NesysRankingState& state, int32_t listId) {
  const std::string text = SimNesysService::DefaultRankingText(listId);
  state.Parse(text.c_str(), static_cast<int32_t>(text.size()));
}

// Every list: all 30 records arrive, each starting at its own rank, with names of capitals only
// (a field of the record before would bring digits, commas or quotes), each whole within the
// characters a board shows of it (10 of a name or a leader, 5 of a region, 15 of a shop), numbers
// in the ranges the boards show, and every player with a title that has a picture (title 0 is
// none).
TEST(SimRankingLists, EveryRecordOfEveryListArrivesWhole) {
  for (int32_t id : {0, 1, 4, 5, 8, 9, 14, 16}) {
    SCOPED_TRACE("list " + std::to_string(id));
    NesysRankingState state;
    Read(state, id);
    const NesysRankingList& list = *state.List(id);
    ASSERT_EQ(list.Count(), kRecords);
    EXPECT_EQ(state.Flags(), 1u << id);
    int32_t before = INT32_MAX;
    for (int32_t k = 0; k < kRecords; ++k) {
      SCOPED_TRACE("rank " + std::to_string(k + 1));
      const Shown s = ShownOf(list, k);
      EXPECT_EQ(s.rank, k + 1);
      EXPECT_TRUE(Capitals(s.name)) << s.name;
      EXPECT_TRUE(Capitals(s.other)) << s.other;
      const bool guild = list.Kind() == RankingRecordKind::kD || list.Kind() == RankingRecordKind::kE;
      EXPECT_LE(s.name.size(), 10u) << s.name;
      EXPECT_LE(s.other.size(), guild ? 10u : 15u) << s.other;
      EXPECT_LE(s.region.size(), 5u) << s.region;
      if (!guild) {
        EXPECT_GE(s.title, 1);
        EXPECT_LT(s.title, datagen::UserTitleCount());
        EXPECT_NE(datagen::UserTitleText(s.title), "") << "title " << s.title;
      }
      EXPECT_GT(s.value, 0);
      EXPECT_LT(s.value, before) << "the lists are ranked by their value";
      before = s.value;
      EXPECT_LT(s.fighter, 19);
      EXPECT_LE(s.area, 32);
    }
  }
}

// Records worked out by hand from what the service means to send: for rank r of list L the
// player is number (5r + L) mod 24 of its names, the fighter (7r + L) mod 19, the points
// 98000 - 2150r - 37L, the time 9850 - 173r - 3L, the area code 3 on the area lists (0, 1, 14)
// and (3r + L) mod 33 elsewhere, the shop number (r + L) mod 6 (the first on the area lists), the
// title 1 + (r + L) mod 16; a guild is number (r + L) mod 12 with 5 + 13r mod 40 members, led by
// the player of its rank.
TEST(SimRankingLists, RecordsReadAsTheServiceMeantThem) {
  struct Case {
    int32_t list;
    Shown shown;
  };
  const Case cases[] = {
      {4, {1, "IGOR", "NEON ALLEY", "HILLS", 11, 95702, 7, -1, -1, 6}},
      {4, {30, "NOOR", "COIN CASTLE", "BAY", 5, 33352, 28, -1, -1, 3}},
      {0, {2, "NOOR", "VORLAX ARCADE", "NORTH", 14, 93700, 3, -1, -1, 3}},
      {5, {3, "ILSE", "PIXEL DEN", "SOUTH", 7, 91365, 14, -1, 7, 9}},
      {1, {11, "HANNA", "VORLAX ARCADE", "NORTH", 2, 74313, 3, -1, 0, 13}},
      {8, {1, "SKY HOOKS", "AMARA", "", -1, 95554, -1, 18, -1, -1}},
      {9, {4, "BLUE LOTUS", "ODA", "", -1, 89067, -1, 17, 1, -1}},
      {16, {1, "JONAS", "NEON ALLEY", "HILLS", 4, 9629, 19, -1, -1, 2}},
      {16, {2, "DOV", "VORLAX ARCADE", "NORTH", 11, 9456, 22, -1, -1, 3}},
      {14, {2, "KAITO", "VORLAX ARCADE", "NORTH", 9, 9462, 3, -1, -1, 1}},
      {14, {3, "ODA", "VORLAX ARCADE", "NORTH", 16, 9289, 3, -1, -1, 2}},
      {14, {30, "ILSE", "VORLAX ARCADE", "NORTH", 15, 4618, 3, -1, -1, 13}},
  };
  for (const Case& c : cases) {
    const Shown& want = c.shown;
    SCOPED_TRACE("list " + std::to_string(c.list) + " rank " + std::to_string(want.rank));
    NesysRankingState state;
    Read(state, c.list);
    const NesysRankingList& list = *state.List(c.list);
    ASSERT_GE(list.Count(), want.rank);
    const Shown got = ShownOf(list, want.rank - 1);
    EXPECT_EQ(got.rank, want.rank);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.other, want.other);
    EXPECT_EQ(got.fighter, want.fighter);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.area, want.area);
    EXPECT_EQ(got.members, want.members);
    EXPECT_EQ(got.previous, want.previous);
    EXPECT_EQ(got.region, want.region);
    EXPECT_EQ(got.title, want.title);
  }
}

}  // namespace
