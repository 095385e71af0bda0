/*
 * Tests how routes are built. Arcade, protected, trial, versus and unknown kinds are built from a
 * character, and event routes from a byte table; a session's StartRoute is covered too. Every
 * build depends on the global random seed and on shared character and stage orders. The helpers
 * therefore reset the orders, seed the generator and zero the route before building, so equal
 * inputs give equal routes. The tests then check reproducibility, the number of random draws, the
 * template rules across 19 characters and 40 seeds each, the event table layout, and when
 * StartRoute builds at all. TearDown resets the orders and seed so no test leaks state into
 * another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/Random.h"
#include "scene/ArcadeRoute.h"
#include "scene/GameContext.h"
#include "scene/PlayerSetup.h"
#include "scene/RouteTemplate.h"

namespace {

// Zeroing the whole struct before Reset makes fields and padding that Reset leaves alone
// deterministic. This matters because tests compare routes with memcmp over every byte.
ArcadeRoute FreshRoute() {
  ArcadeRoute route;
  std::memset(&route, 0, sizeof(route));
  route.Reset();
  return route;
}

// The shuffled orders are shared state that a build reads. Resetting them before seeding makes
// Built depend only on its three arguments.
ArcadeRoute Built(uint32_t seed, int32_t character, int32_t kind) {
  ResetRouteOrders();
  GlobalRandom().SetSeed(seed);
  ArcadeRoute route = FreshRoute();
  route.Build(character, kind);
  return route;
}

class ArcadeRouteBuildTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetRouteOrders();
    GlobalRandom().SetSeed(0);
  }
};

TEST_F(ArcadeRouteBuildTest, SeededBuildIsReproducibleAndTakesThirtyNineDraws) {
  const ArcadeRoute first = Built(1234, 5, kRouteArcade);
  const uint32_t after = GlobalRandom().GetSeed();
  const ArcadeRoute second = Built(1234, 5, kRouteArcade);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(ArcadeRoute)), 0);
  // Replays the linear congruential step 39 times from seed 1234. Matching the generator's state
  // proves an arcade build for character 5 draws exactly 39 numbers.
  uint32_t state = 1234;
  for (int i = 0; i < 39; ++i) state = state * 1664525u + 1013904223u;
  EXPECT_EQ(after, state);
  // Another seed gives another route (the draws do matter).
  bool differs = false;
  // Only the battles are compared, since other fields may not depend on the draws.
  for (uint32_t seed = 1; seed < 20 && !differs; ++seed) {
    const ArcadeRoute other = Built(seed, 5, kRouteArcade);
    differs = std::memcmp(&first.battles, &other.battles, sizeof(first.battles)) != 0;
  }
  EXPECT_TRUE(differs);
}

TEST_F(ArcadeRouteBuildTest, ArcadeRoutesFollowTheTemplateRules) {
  for (int32_t character = 0; character < 19; ++character) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
      // Multiplying by 7919 and adding 13 spreads the 40 test seeds apart.
      const ArcadeRoute r = Built(seed * 7919u + 13u, character, kRouteArcade);
      SCOPED_TRACE(testing::Message() << "character " << character << " seed " << seed);
      ASSERT_EQ(r.kind, kRouteArcade);
      ASSERT_EQ(r.count, 9);
      ASSERT_EQ(r.rival, RouteRival(character));
      std::set<int32_t> opponents, stages;
      for (int32_t i = 0; i < 6; ++i) {
        const RouteBattle& b = r.battles[i];
        EXPECT_EQ(b.kind, kRouteBattleNormal);
        // An opponent of -1 is allowed in the normal battles and is left out of the checks.
        if (b.opponent != -1) {
          EXPECT_NE(b.opponent, character);
          EXPECT_NE(b.opponent, r.rival);
          EXPECT_LT(b.opponent, 16);
          EXPECT_TRUE(opponents.insert(b.opponent).second) << "opponent repeated " << b.opponent;
        }
        EXPECT_GE(b.stage, 0);
        EXPECT_LE(b.stage, 10);
        EXPECT_TRUE(stages.insert(b.stage).second) << "stage repeated " << b.stage;
        // Battle 2 is exempt because its stage is fixed at 7, which may be the character's home
        // stage.
        if (i != 2) {
          EXPECT_NE(b.stage, r.homeStage);
        }
        EXPECT_EQ(b.music, b.stage);  // the stage's own music
      }
      EXPECT_EQ(r.battles[2].stage, 7);
      EXPECT_TRUE(r.battles[2].opponent == -1 ||
                  (r.battles[2].opponent >= 12 && r.battles[2].opponent <= 15));
      EXPECT_NE(r.battles[0].opponent, -1);
      const RouteBattle& rivalBattle = r.battles[6];
      EXPECT_EQ(rivalBattle.kind, kRouteBattleRival);
      EXPECT_EQ(rivalBattle.opponent, r.rival);
      EXPECT_EQ(rivalBattle.stage, RouteHomeStage(character));
      EXPECT_EQ(rivalBattle.music, RouteCharacterMusic(character));
      EXPECT_EQ(rivalBattle.playerWordB, 12);
      const RouteBattle& boss = r.battles[7];
      EXPECT_EQ(boss.opponent, 16);
      EXPECT_EQ(boss.stage, 10);
      EXPECT_EQ(boss.music, 38);
      EXPECT_EQ(boss.opponentEntrance, 2);
      const RouteBattle& bonus = r.battles[8];
      EXPECT_EQ(bonus.kind, kRouteBattleBonus);
      EXPECT_EQ(bonus.skip, 1);
      EXPECT_EQ(bonus.opponent, 17);
      EXPECT_EQ(bonus.stage, 9);
      EXPECT_EQ(bonus.music, 39);
    }
  }
}

TEST_F(ArcadeRouteBuildTest, BuildingTwiceForTheSameCharacterDrawsNothing) {
  ArcadeRoute route = Built(99, 4, kRouteArcade);
  const ArcadeRoute before = route;
  const uint32_t state = GlobalRandom().GetSeed();
  // The route is already built for character 4, so this call changes nothing even with another
  // kind, and the random state does not move.
  route.Build(4, kRouteTrial);
  EXPECT_EQ(std::memcmp(&before, &route, sizeof(route)), 0);
  EXPECT_EQ(GlobalRandom().GetSeed(), state);
  route.Reset();
  // After Reset, the same character builds again: a trial route of 12 battles, and the draws
  // advance the state.
  route.Build(4, kRouteTrial);
  EXPECT_EQ(route.kind, kRouteTrial);
  EXPECT_EQ(route.count, 12);
  EXPECT_NE(GlobalRandom().GetSeed(), state);
}

TEST_F(ArcadeRouteBuildTest, ProtectedTrialVersusAndUnknownKinds) {
  const ArcadeRoute protectedRoute = Built(3, 8, kRouteArcadeProtected);
  EXPECT_EQ(protectedRoute.kind, kRouteArcadeProtected);
  EXPECT_EQ(protectedRoute.battles[0].music, 49);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(protectedRoute.battles[i].cpuLevel, 0);
  EXPECT_EQ(protectedRoute.battles[3].cpuLevel, -1);

  const ArcadeRoute trial = Built(3, 8, kRouteTrial);
  // At seed 3 the trial levels rise by one every three battles, from 4 to 7.
  const int32_t levels[12] = {4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7};
  const int32_t opponents[12] = {12, 4, 13, 1, 7, 3, 2, 5, 14, 0, 6, 15};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(trial.battles[i].cpuLevel, levels[i]);
    EXPECT_EQ(trial.battles[i].opponent, opponents[i]);
    EXPECT_EQ(trial.battles[i].stage, 7);
    EXPECT_EQ(trial.battles[i].music, 7);
    EXPECT_EQ(trial.battles[i].playerEntrance, 0);
  }

  const ArcadeRoute versus = Built(3, 8, kRouteVersus);
  EXPECT_EQ(versus.count, 1);
  EXPECT_NE(versus.battles[0].opponent, 16);
  EXPECT_GE(versus.battles[0].opponent, 0);
  EXPECT_EQ(versus.battles[0].music, versus.battles[0].stage);
  // The versus stage's bit must lie inside the 0x6F mask.
  EXPECT_EQ((1 << versus.battles[0].stage) & 0x6F, 1 << versus.battles[0].stage);

  // Kind 9 builds nothing. The kind stays what Reset set and the count stays 0, but the character
  // is still stored.
  const ArcadeRoute unknown = Built(3, 8, 9);
  EXPECT_EQ(unknown.kind, kRouteArcade);  // unchanged
  EXPECT_EQ(unknown.count, 0);
  EXPECT_EQ(unknown.character, 8);
}

// Each event battle takes 48 bytes. The eight int32 fields of a row are copied to the listed byte
// offsets, and every other byte stays zero; for example, row 1's opponent fills bytes 64 to 67.
std::vector<uint8_t> EventBattles(const std::vector<std::vector<int32_t>>& rows) {
  // Each row: stage, music, opponent, costume, colour, word A, word B, CPU level.
  std::vector<uint8_t> table(48 * rows.size(), 0);
  const int offsets[8] = {0, 4, 16, 20, 24, 28, 32, 36};
  for (size_t i = 0; i < rows.size(); ++i) {
    for (int f = 0; f < 8; ++f) std::memcpy(&table[48 * i + offsets[f]], &rows[i][f], 4);
  }
  return table;
}

TEST_F(ArcadeRouteBuildTest, EventRouteTakesTheEventBattles) {
  // Row 0 marks stage, music and opponent as -1; rows 1 to 14 alternate opponents 11 and 9, so the
  // drawn opponent must avoid both.
  std::vector<std::vector<int32_t>> rows(15, {2, 30, 9, 1, 0, 5, 6, 3});
  rows[0] = {-1, -1, -1, 2, 4, 0, 0, 7};
  for (int i = 1; i < 15; ++i) rows[i][2] = i % 2 == 0 ? 9 : 11;
  const std::vector<uint8_t> table = EventBattles(rows);
  ResetRouteOrders();
  GlobalRandom().SetSeed(5);
  for (uint32_t seed = 0; seed < 50; ++seed) {
    ArcadeRoute route = FreshRoute();
    route.kind = kRouteEvent;
    GlobalRandom().SetSeed(seed);
    // The drawn battle reads the shuffled orders, so each seed shuffles them before building.
    ShuffleCharacterOrder();
    ShuffleStageOrder();
    route.BuildFromEvent(table.data(), 15);
    // Fifteen rows give 13 battles.
    ASSERT_EQ(route.count, 13);
    const RouteBattle& drawn = route.battles[0];
    EXPECT_GE(drawn.opponent, 0);
    EXPECT_LE(drawn.opponent, 15);
    EXPECT_NE(drawn.opponent, 9);
    EXPECT_NE(drawn.opponent, 11);
    EXPECT_NE((1 << drawn.stage) & 0x6F, 0);
    EXPECT_EQ(drawn.music, drawn.stage);
    EXPECT_EQ(drawn.opponentCostume, 2);
    // The clash colour is 1 only when the table's colour is 0: row 0 has colour 4 and gets 0,
    // while row 1 has colour 0 and gets 1.
    EXPECT_EQ(drawn.opponentClashColour, 0);  // colour 4 is not 0
    EXPECT_EQ(drawn.cpuLevel, 7);
    EXPECT_EQ(drawn.number, 8);
    const RouteBattle& given = route.battles[1];
    EXPECT_EQ(given.opponent, 11);
    EXPECT_EQ(given.stage, 2);
    EXPECT_EQ(given.music, 30);
    EXPECT_EQ(given.opponentClashColour, 1);
    EXPECT_EQ(given.opponentWordA, 5);
    EXPECT_EQ(given.opponentWordB, 6);
    EXPECT_EQ(given.playerWordB, 0);
  }
  ArcadeRoute none = FreshRoute();
  // A null table builds no battles.
  none.BuildFromEvent(nullptr, 4);
  EXPECT_EQ(none.count, 0);
}

TEST_F(ArcadeRouteBuildTest, StartRouteBuildsForTheSessionsModeOnlyInARouteGame) {
  GameContext& context = GameContext::Instance();
  context.gameMode = kGameModeTrial;
  PlayerSetup setup;
  setup.character = 2;
  setup.routeGame = 0;
  setup.StartRoute();
  // With routeGame 0, StartRoute builds nothing and the route keeps character -1.
  EXPECT_EQ(setup.routeBuilt, 0);
  EXPECT_EQ(setup.route.character, -1);
  setup.routeGame = 1;
  setup.StartRoute();
  EXPECT_EQ(setup.routeBuilt, 1);
  // The route kind comes from the context's game mode, here trial, giving 12 battles.
  EXPECT_EQ(setup.route.kind, kRouteTrial);
  EXPECT_EQ(setup.route.count, 12);
  // GameContext is a single instance, so the mode is put back for the other tests.
  context.gameMode = kGameModeArcade;
}

}  // namespace
