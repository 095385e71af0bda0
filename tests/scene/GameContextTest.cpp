/*
 * Tests of the GameContext singleton and of LocalRankingTable's list handling. The fixture
 * re-initializes the shared context before each test. Afterwards it releases the session,
 * initializes the context again and restores a default SessionConfig, so no state carries into
 * later tests. The tests check the initial values, how CreateSession copies a SessionConfig into
 * the context and the battle setup builder, and how ReleaseSession and SwapSides behave. They also
 * check ranking place bookkeeping and the match result reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battle/BattleSetupBuilder.h"
#include "scene/GameContext.h"
#include "scene/LocalRankingTable.h"
#include "scene/SessionConfig.h"

namespace {

// GameContext::Instance() returns one object shared by every test, so SetUp and TearDown both
// reset it.
class GameContextTest : public testing::Test {
 protected:
  void SetUp() override { context.Initialize(); }
  void TearDown() override {
    context.ReleaseSession();
    context.Initialize();
    SetSessionConfig(SessionConfig{});
  }

  GameContext& context = GameContext::Instance();
};

// roundTime and trialTime are fixed-point values (99 and 180 seconds times kFixedOne); every row
// of the rating thresholds starts out as 0, 36, 49, 70, 78.
TEST_F(GameContextTest, InitializeSetsTheInitialValues) {
  EXPECT_EQ(&GameContext::Instance(), &context);
  EXPECT_EQ(context.HasRankingPlace(), 0);
  EXPECT_EQ(context.timePlace, -1);
  EXPECT_EQ(context.usagePlace, -1);
  EXPECT_EQ(context.difficulty, 2);
  EXPECT_EQ(context.roundTime, 99 * kFixedOne);
  EXPECT_EQ(context.gameSpeed, 2);
  EXPECT_EQ(context.cpuRounds, 3);
  EXPECT_EQ(context.continuePlay, 1);
  EXPECT_EQ(context.bgmVolume, 1.0f);
  EXPECT_EQ(context.flowStep, -1);
  EXPECT_EQ(context.challengerSide, -1);
  EXPECT_EQ(context.trialStep, -1);
  EXPECT_EQ(context.eventStep, -1);
  EXPECT_EQ(context.trialTime, 180 * kFixedOne);
  EXPECT_EQ(context.battleSetup, nullptr);
  EXPECT_EQ(context.matchResult.matchWinner, -1);
  EXPECT_EQ(context.matchResult.judgeWord, 0);
  EXPECT_EQ(context.players[1].character, -1);
  for (const auto& row : context.ratingThresholds.rows) {
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 36);
    EXPECT_EQ(row[2], 49);
    EXPECT_EQ(row[3], 70);
    EXPECT_EQ(row[4], 78);
  }
  EXPECT_EQ(std::u16string(context.usageTable.GetBaseName()), u"localusage");
  // The usage table's capacity of 19 matches the 19 per-character entries that UpdateUsageRanking
  // fills in LocalRankingTest.
  EXPECT_EQ(context.usageTable.GetCapacity(), 19);
  EXPECT_EQ(context.scoreTable.GetCapacity(), 20);
  EXPECT_EQ(std::u16string(context.timeTable.GetExtension()), u"rnk");
}

// Expected results per peer type: 0 gives one device, LAN play and master; 1 gives one device and
// LAN play but not master; 2 gives two devices and no LAN play.
TEST_F(GameContextTest, TheSessionTakesTheLanRoleFromThePeerType) {
  struct Case {
    int32_t peerType;
    int32_t deviceCount, lanPlay, isMaster;
  };
  for (const Case& c : {Case{0, 1, 1, 1}, Case{1, 1, 1, 0}, Case{2, 2, 0, 0}}) {
    SessionConfig config;
    config.peerType = c.peerType;
    ASSERT_EQ(context.CreateSession(config), 1);
    EXPECT_EQ(context.deviceCount, c.deviceCount) << c.peerType;
    EXPECT_EQ(context.lanPlay, c.lanPlay) << c.peerType;
    EXPECT_EQ(context.isMaster, c.isMaster) << c.peerType;
    context.ReleaseSession();
  }
}

// Fields are first set to values that CreateSession must overwrite or keep; the config is then
// installed globally and the session is created from it.
TEST_F(GameContextTest, CreateSessionCopiesTheConfigurationAndFillsTheBuilder) {
  context.players[0].character = 4;
  std::memcpy(context.players[0].cardId, "0123456789012345", 16);
  context.players[0].score = 77;
  context.localSide = 1;
  context.rankingAlternation = 1;
  context.scorePlace = 3;
  SessionConfig config;
  config.wideScreen = 1;
  config.language = 1;
  config.networkService = 0;
  config.matchType = 1;
  config.groupId = 5;
  config.difficulty = 6;
  config.timeSpeed = 3;
  config.damageLevel = 2;
  config.gameSpeed = 0;
  config.cpuRounds = 5;
  config.versusRounds = 7;
  config.winLimit = 10;
  config.continuePlay = 0;
  config.bgmVolumePercent = 40;
  config.seVolumePercent = 100;
  SetSessionConfig(config);
  // With no argument, CreateSession reads the config installed by SetSessionConfig.
  ASSERT_EQ(context.CreateSession(), 1);

  // Expected mappings: wideScreen 1 gives screenMode 0, language gives region, and percent volumes
  // are divided by 100 (40 becomes 0.4).
  EXPECT_EQ(context.screenMode, 0);
  EXPECT_EQ(context.region, 1);
  EXPECT_EQ(context.networkServiceEnabled, 0);
  EXPECT_EQ(context.matchType, 1);
  EXPECT_EQ(context.groupId, 5);
  EXPECT_EQ(context.difficulty, 6);
  EXPECT_EQ(context.versusRounds, 7);
  EXPECT_FLOAT_EQ(context.bgmVolume, 0.4f);
  EXPECT_FLOAT_EQ(context.seVolume, 1.0f);
  EXPECT_EQ(context.gameMode, kGameModeArcade);
  EXPECT_EQ(context.localSide, 0);
  EXPECT_EQ(context.rankingAlternation, 0);
  EXPECT_EQ(context.HasRankingPlace(), 0);
  EXPECT_TRUE(context.scoreTable.HasList());
  // Only the profile parts are reset.
  EXPECT_EQ(context.players[0].character, -1);
  EXPECT_EQ(context.players[0].HasCardId(), 0);
  EXPECT_EQ(context.players[0].score, 77);

  // Expected builder values: timeSpeed becomes timerSpeedIndex, damageLevel becomes commonWord,
  // cpuRounds becomes rounds and continuePlay becomes continueOffer.
  ASSERT_NE(context.battleSetup, nullptr);
  const BattleSetup& setup = context.battleSetup->GetSetup();
  EXPECT_EQ(setup.difficulty, 6);
  EXPECT_EQ(setup.roundTime, 99 * kFixedOne);
  EXPECT_EQ(setup.timerSpeedIndex, 3);
  EXPECT_EQ(setup.commonWord, 2);
  EXPECT_EQ(setup.gameSpeedIndex, 0);
  EXPECT_EQ(setup.rounds, 5);
  EXPECT_EQ(setup.continueOffer, 0);
  EXPECT_EQ(setup.winLimit, 10);
  EXPECT_EQ(setup.battleMode, 0);
  EXPECT_EQ(setup.playerCount, 2);

  // Releasing deletes the builder and the usage list, but the score table stays loaded.
  context.ReleaseSession();
  EXPECT_EQ(context.battleSetup, nullptr);
  EXPECT_FALSE(context.usageTable.HasList());
  EXPECT_TRUE(context.scoreTable.HasList()) << "the stored tables stay for the next session";
}

// wideScreen 0 selects kScreenMode640, where 1 gave screen mode 0 above.
TEST_F(GameContextTest, TheNarrowScreenSelectsThe640Set) {
  SessionConfig config;
  config.wideScreen = 0;
  ASSERT_EQ(context.CreateSession(config), 1);
  EXPECT_EQ(context.screenMode, kScreenMode640);
}

// The context's roundTime of 30 seconds is not passed on by ApplyGameOptions, but its difficulty
// is.
TEST_F(GameContextTest, TheBattleAlwaysGetsARoundTimeOf99Seconds) {
  ASSERT_EQ(context.CreateSession(SessionConfig{}), 1);
  context.roundTime = 30 * kFixedOne;
  context.difficulty = 1;
  context.ApplyGameOptions();
  EXPECT_EQ(context.battleSetup->GetSetup().roundTime, 99 * kFixedOne);
  EXPECT_EQ(context.battleSetup->GetDifficulty(), 1);
}

// Creating twice and releasing twice must both be tolerated, and ApplyGameOptions with no builder
// must do nothing.
TEST_F(GameContextTest, ASessionCreatedAgainReplacesItsBuilder) {
  ASSERT_EQ(context.CreateSession(SessionConfig{}), 1);
  ASSERT_EQ(context.CreateSession(SessionConfig{}), 1);
  EXPECT_NE(context.battleSetup, nullptr);
  context.ReleaseSession();
  context.ReleaseSession();
  context.ApplyGameOptions();  // no builder: nothing
}

// memcmp compares every byte of PlayerSetup, so the swap must move the whole records; the copies
// are taken before the swap.
TEST_F(GameContextTest, SwapSidesExchangesTheRecordsAndTwiceRestoresThem) {
  PlayerSetup& a = context.players[0];
  PlayerSetup& b = context.players[1];
  a.character = 3;
  a.score = 100;
  a.route.current = 4;
  a.route.battles[4].opponent = 11;
  std::memcpy(a.playerName, u"AAA", 8);
  b.character = 9;
  b.winCount = 5;
  b.statistics[10] = 42;
  b.routeGame = 1;
  const PlayerSetup firstBefore = a;
  const PlayerSetup secondBefore = b;
  context.SwapSides();
  EXPECT_EQ(std::memcmp(&a, &secondBefore, sizeof(PlayerSetup)), 0);
  EXPECT_EQ(std::memcmp(&b, &firstBefore, sizeof(PlayerSetup)), 0);
  context.SwapSides();
  EXPECT_EQ(std::memcmp(&a, &firstBefore, sizeof(PlayerSetup)), 0);
  EXPECT_EQ(std::memcmp(&b, &secondBefore, sizeof(PlayerSetup)), 0);
}

// HasRankingPlace is 1 when any place is 0 or more (winsPlace 0, usagePlace 18) and 0 when the
// place is negative, as with -2.
TEST_F(GameContextTest, RankingPlacesAndMatchResultReset) {
  context.winsPlace = 0;
  EXPECT_EQ(context.HasRankingPlace(), 1);
  context.winsPlace = -2;
  EXPECT_EQ(context.HasRankingPlace(), 0);
  context.usagePlace = 18;
  EXPECT_EQ(context.HasRankingPlace(), 1);
  context.ClearRankingTables();
  EXPECT_EQ(context.HasRankingPlace(), 0);

  context.matchResult.judgeWord = 1;
  context.matchResult.matchWinner = 0;
  context.matchResult.players[1].setup.carriedScore = 9;
  // The reset record must equal, byte for byte, a BattleRecord on which Reset was called.
  ResetMatchResult(context);
  BattleRecord fresh;
  fresh.Reset();
  EXPECT_EQ(std::memcmp(&context.matchResult, &fresh, sizeof(BattleRecord)), 0);
}

// A ranking entry that counts live instances through a shared int, so the test can see when the
// table deletes its entries; only its destructor matters here.
class CountedEntry : public RankingEntry {
 public:
  explicit CountedEntry(int* live) : live_(live) { ++*live_; }
  ~CountedEntry() override { --*live_; }
  int32_t Serialize(BinaryStream&) const override { return 0; }
  int32_t Deserialize(BinaryStream&) override { return 0; }
  bool StaysAbove(const RankingEntry&) const override { return true; }
  RankingEntry* Clone() const override { return nullptr; }

 private:
  int* live_;
};

// The base name is cut to its first 12 units. Places 0 to 2 are valid for a capacity of 3. A
// second Init deletes the entries it held. GetCount counts only up to the first empty place, so an
// entry at place 2 alone gives 0. Clear deletes that entry as well and drops the list.
TEST(LocalRankingTable, InitGivesAnEmptyListAndClearDeletesItsEntries) {
  int live = 0;
  LocalRankingTable table(u"averyveryverylongname", 3);
  EXPECT_EQ(std::u16string(table.GetBaseName()), u"averyveryver");
  EXPECT_EQ(table.GetVersion(), 0x10000u);
  EXPECT_EQ(table.GetBlockSize(), 2048);
  EXPECT_FALSE(table.SetEntry(0, nullptr));  // no list yet
  table.Init();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_TRUE(table.SetEntry(0, new CountedEntry(&live)));
  EXPECT_TRUE(table.SetEntry(1, new CountedEntry(&live)));
  EXPECT_FALSE(table.SetEntry(3, nullptr));
  EXPECT_EQ(table.GetCount(), 2);
  EXPECT_EQ(live, 2);
  table.Init();  // a new list: the old entries go
  EXPECT_EQ(live, 0);
  EXPECT_TRUE(table.SetEntry(2, new CountedEntry(&live)));
  EXPECT_EQ(table.GetCount(), 0);  // the first empty place ends the list
  table.Clear();
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(table.HasList());
}

}  // namespace
