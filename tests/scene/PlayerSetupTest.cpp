/*
 * Tests PlayerSetup, the per-player record: resetting to defaults, checking the card id, loading a
 * profile from a card request, copying, writing its own side, its route opponent and the stage
 * into a BattleSetupBuilder, and updating from a BattleRecord after a match. Each test starts from
 * MakePlayer's baseline and changes one field, so each expectation points to a single source
 * field. The fixture reinitializes GameContext and installs CountingModule as registry entry 1
 * before the registry starts, so character prefetch requests and releases can be counted. Teardown
 * shuts the registry down and restores its default entries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/BattleSetupBuilder.h"
#include "battle/ResourceModuleRegistry.h"
#include "net/nesys/NesysCardRequest.h"
#include "scene/GameContext.h"
#include "scene/PlayerSetup.h"

namespace {

// Counts the character requests that reach the registry.
class CountingModule : public NullResourceModule {
 public:
  // A function-local static, so the object Entry hands to the registry is the one the tests read.
  // It outlives each test, which is why SetUp zeroes its counters.
  static CountingModule* Get() {
    static CountingModule module;
    return &module;
  }
  // Has the plain function signature SetEntry takes, and returns the shared instance each time the
  // registry initializes.
  static ResourceModule* Entry() { return Get(); }
  void Request(const ResourceRequest& request, uint32_t) override {
    // Counts only character requests; requests for other resources pass through uncounted. The
    // second argument is ignored.
    if (request.words[0] == kRequestCharacter) ++requests;
  }
  void Release(const ResourceRequest& request) override {
    if (request.words[0] == kRequestCharacter) ++releases;
  }
  int requests = 0;
  int releases = 0;
};

// Every field gets a distinct value so a test can tell which one was used. For example,
// playerWordB 12 differs from the player's presentationB 4, and playerEntrance 3 differs from the
// default entrance 1.
RouteBattle OpponentBattle(int32_t kind) {
  RouteBattle b{};
  b.kind = kind;
  b.cpuLevel = 5;
  b.playerEntrance = 3;
  b.opponentEntrance = 2;
  b.opponent = 7;
  b.opponentCostume = 1;
  b.opponentColour = 2;
  b.opponentClashColour = 4;
  b.opponentWordA = 6;
  b.playerWordB = 12;
  b.opponentWordB = 9;
  b.stage = 3;
  b.music = 30;
  return b;
}

// A player with a card, a name and counters, on a built arcade route at battle 2 of 9.
PlayerSetup MakePlayer() {
  PlayerSetup p;
  p.character = 5;
  p.costume = 1;
  p.colour = 2;
  p.presentationA = 3;
  p.presentationB = 4;
  p.playerClass = -5;
  p.battlePoints = 1200;
  p.playerPoints = 340;
  // Copies only the first 20 UTF-16 units (40 bytes) of a longer literal, so no terminator is
  // copied. Tests that read the name pass an explicit length.
  std::memcpy(p.playerName, u"PLAYER ONE WITH A LONG NAME", 20 * 2);
  // Sixteen digits and no terminator, which HasCardId accepts.
  std::memcpy(p.cardId, "0123456789012345", 16);
  p.playerKind = 0;
  p.padIndex = 1;
  p.score = 4000;
  p.winCount = 2;
  p.thirdCounter = 1;
  // Setting statistics[i] = i lets a test check the index mapping; for example, the battle side's
  // statistics[55] must read 55.
  for (int i = 0; i < kBattleStatisticCount; ++i) p.statistics[i] = i;
  p.routeGame = 1;
  p.routeBuilt = 1;
  p.route.count = 9;
  p.route.current = 2;
  p.route.character = 5;
  for (int i = 0; i < 9; ++i) p.route.battles[i] = OpponentBattle(kRouteBattleNormal);
  // Battle 8 is the bonus battle and is skipped. With current at 2 the player faces a normal
  // battle; the last-battle tests move current to 7 or 8.
  p.route.battles[8].kind = kRouteBattleBonus;
  p.route.battles[8].skip = 1;
  return p;
}

class PlayerSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    GameContext::Instance().Initialize();
    // The entry must be set before Initialize, or the registry would build its default module for
    // slot 1 and nothing would be counted.
    ResourceModuleRegistry::Instance().SetEntry(1, CountingModule::Entry);
    ResourceModuleRegistry::Instance().Initialize();
    CountingModule::Get()->requests = CountingModule::Get()->releases = 0;
  }
  void TearDown() override {
    // Shuts down before restoring entries, so the counting module is released through the entry
    // that created it. GameContext is reset so localSide and winLimit set by a test do not reach
    // the next test.
    ResourceModuleRegistry::Instance().Shutdown();
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    GameContext::Instance().Initialize();
  }

  // gtest builds a new fixture for each test, so every test starts with an empty builder.
  BattleSetupBuilder builder;
};

TEST_F(PlayerSetupTest, ResetAndInitProfileGiveTheDefaults) {
  PlayerSetup p = MakePlayer();
  p.keepCounters = 1;
  p.arcadeResult = 2;
  p.route.kind = 1;
  p.route.done = 1;
  // keepCounters, arcadeResult, route.kind and route.done were set to nonzero values first, so the
  // checks below show that Reset clears them.
  p.Reset();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&p);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(p.alternativeColour, 1);
  EXPECT_EQ(p.recordDisplay, 1);
  // Bytes 3 and 6 are left out of the zero check. The loop from byte 8 assumes ArcadeRoute is the
  // last member of PlayerSetup.
  for (size_t i : {1u, 2u, 4u, 5u, 7u}) EXPECT_EQ(bytes[i], 0) << i;
  for (size_t i = 8; i < sizeof(PlayerSetup) - sizeof(ArcadeRoute); ++i) {
    EXPECT_EQ(bytes[i], 0) << i;
  }
  EXPECT_EQ(p.route.kind, 0);
  EXPECT_EQ(p.route.count, 0);
  EXPECT_EQ(p.route.current, 0);
  EXPECT_EQ(p.route.flags, 0);
  EXPECT_EQ(p.route.done, 0);
  EXPECT_EQ(p.route.character, -1);
  EXPECT_EQ(p.route.rival, -1);
  EXPECT_EQ(p.route.homeStage, -1);
  EXPECT_EQ(p.route.music, -1);
  // The battles are left as they were.
  EXPECT_EQ(p.route.battles[2].opponent, 7);
}

TEST_F(PlayerSetupTest, ACardIsPresentOnlyWithSixteenDigits) {
  struct Case {
    const char* id;
    int32_t present;
  };
  // Rejected cases: a letter at either end, a NUL at index 7 and a space at index 8. The literal
  // is split after \0 so the escape ends there and the id stays 16 bytes long.
  const Case cases[] = {{"0123456789012345", 1}, {"9999999999999999", 1},
                        {"012345678901234A", 0}, {"A123456789012345", 0},
                        {"0123456\0" "89012345", 0}, {"01234567 9012345", 0}};
  for (const Case& c : cases) {
    PlayerSetup p;
    std::memcpy(p.cardId, c.id, 16);
    EXPECT_EQ(p.HasCardId(), c.present) << c.id;
  }
  // A default-constructed record has no card.
  EXPECT_EQ(PlayerSetup().HasCardId(), 0);
}

TEST_F(PlayerSetupTest, TheProfileComesFromALoadedCard) {
  NesysCardRequest request;
  request.Reset();
  request.card.Assign("1111222233334444");
  request.value1 = 17;
  request.value2 = -3;
  NesysCardProfile& profile = request.profile;
  profile.character = 12;
  std::u16string longName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The copies include the terminator. The 26-unit name comes back cut to 20 units and the 50-unit
  // title to 40. The guild copy is 12 bytes: "GUILD" and its terminator.
  std::memcpy(profile.playerName, longName.c_str(), (longName.size() + 1) * 2);
  std::memcpy(profile.guildName, u"GUILD", 12);
  std::u16string longTitle(50, u'T');
  std::memcpy(profile.title, longTitle.c_str(), (longTitle.size() + 1) * 2);
  profile.number4 = 44;
  profile.number5 = 0x12345;
  profile.number6 = 66;
  profile.number7 = 777;
  profile.number8 = 888;
  profile.number9 = 0x10009;
  profile.number10 = 10;
  profile.number11 = 11;
  profile.number28 = 28;
  profile.number29 = 29;
  // flags[i] holds 16 + i. The expectations then read costume from flag 16, colour from flag 26
  // and alternative colour from flag 27. Flag 23 is overwritten with 0x35.
  for (int flag = 16; flag <= 27; ++flag) profile.flags[flag - 16] = static_cast<int8_t>(flag);
  profile.flags[23 - 16] = 0x35;

  PlayerSetup p;
  p.SetProfileFromNesys(request);
  EXPECT_EQ(p.character, 12);
  EXPECT_EQ(p.costume, 16);
  EXPECT_EQ(p.colour, 26);
  EXPECT_EQ(p.alternativeColour, 27);
  EXPECT_EQ(p.presentationA, 17);
  EXPECT_EQ(p.presentationB, 18);
  // The expected values match the low four bits of 0x35 (5), the low 16 bits of 0x12345 (0x2345)
  // for cardNumber5, and the low 16 bits of 0x10009 (9) for the class.
  EXPECT_EQ(p.recordDisplay, 5);
  EXPECT_EQ(p.playerClass, 9);
  EXPECT_EQ(p.cardNumber4, 44);
  EXPECT_EQ(p.cardNumber5, 0x2345);
  EXPECT_EQ(p.cardNumber6, 66);
  EXPECT_EQ(p.cardWins, 10);
  EXPECT_EQ(p.cardLosses, 11);
  EXPECT_EQ(p.cardNumber28, 28);
  EXPECT_EQ(p.cardNumber29, 29);
  EXPECT_EQ(p.battlePoints, 777);
  EXPECT_EQ(p.playerPoints, 888);
  EXPECT_EQ(std::u16string(p.playerName), longName.substr(0, 20));
  EXPECT_EQ(std::u16string(p.guildName), u"GUILD");
  EXPECT_EQ(std::u16string(p.title), longTitle.substr(0, 40));
  EXPECT_EQ(std::string(p.cardId, 16), "1111222233334444");
  EXPECT_EQ(p.HasCardId(), 1);
  EXPECT_EQ(p.cardValue1, 17);
  EXPECT_EQ(p.cardValue2, -3);
}

TEST_F(PlayerSetupTest, CopyTakesEverythingButTheKeepCountersFlag) {
  PlayerSetup source = MakePlayer();
  source.keepCounters = 1;
  source.arcadeResult = 1;
  PlayerSetup copy;
  // After restoring keepCounters, memcmp shows that every other byte matches, including padding.
  PlayerSetup::Copy(copy, source);
  EXPECT_EQ(copy.keepCounters, 0);
  copy.keepCounters = 1;
  EXPECT_EQ(std::memcmp(&copy, &source, sizeof(PlayerSetup)), 0);

  PlayerSetup profileOnly;
  PlayerSetup::CopyProfile(profileOnly, source);
  // CopyProfile copies only the first kPlayerProfileBytes. Score and route stay at their defaults
  // in the target.
  EXPECT_EQ(std::memcmp(&profileOnly, &source, kPlayerProfileBytes), 0);
  EXPECT_EQ(profileOnly.score, 0);
  EXPECT_EQ(profileOnly.route.count, 0);
}

// ---- writing the battle setup ----

struct ApplyCase {
  const char* name;
  int32_t routeBuilt;
  int32_t battleKind;
  int32_t flags;
  int32_t wordB;
  int32_t entrance;
};

TEST_F(PlayerSetupTest, ApplyToBattleTakesPresentationAndEntranceFromTheRoute) {
  // word120 is always presentationA 3. commentWord takes the route's playerWordB 12 only with a
  // built route and no kApplyNoRoute; otherwise it takes presentationB 4. Entrance is the route's
  // 3 for normal and rival battles, and 0 for the final boss, the bonus battle or
  // kApplyNoEntrance. With no route, or with kApplyNoRoute, it is 1. The last case shows
  // kApplyNoRoute outranks kApplyNoEntrance.
  const ApplyCase cases[] = {
      {"no route", 0, kRouteBattleNormal, 0, 4, 1},
      {"route battle", 1, kRouteBattleNormal, 0, 12, 3},
      {"rival battle", 1, kRouteBattleRival, 0, 12, 3},
      {"final boss", 1, kRouteBattleFinalBoss, 0, 12, 0},
      {"bonus battle", 1, kRouteBattleBonus, 0, 12, 0},
      {"no entrance", 1, kRouteBattleNormal, kApplyNoEntrance, 12, 0},
      {"route ignored", 1, kRouteBattleNormal, kApplyNoRoute, 4, 1},
      {"route ignored, no entrance flag", 1, kRouteBattleNormal, kApplyNoRoute | kApplyNoEntrance,
       4, 1},
  };
  for (const ApplyCase& c : cases) {
    PlayerSetup p = MakePlayer();
    p.routeBuilt = c.routeBuilt;
    p.route.battles[2].kind = c.battleKind;
    // A fresh builder per case keeps one case's prefetch and words out of the next.
    BattleSetupBuilder b;
    p.ApplyToBattle(b, 1, c.flags);
    const BattlePlayerSetup& s = *b.GetPlayer(1);
    EXPECT_EQ(s.word120, 3) << c.name;
    EXPECT_EQ(s.commentWord, c.wordB) << c.name;
    EXPECT_EQ(s.entranceKind, c.entrance) << c.name;
  }
}

TEST_F(PlayerSetupTest, ApplyToBattleWritesTheSidesWords) {
  PlayerSetup p = MakePlayer();
  // kApplyResetOptions resets computerStrength, the statistic conditions and the options to -1 or
  // their defaults. thirdCounter lands in continues, playerPoints in word112, and the valid card
  // id sets cardFlag.
  p.ApplyToBattle(builder, 0, kApplyResetOptions);
  const BattlePlayerSetup& s = *builder.GetPlayer(0);
  EXPECT_EQ(s.characterId, 5);
  EXPECT_EQ(s.costume, 1);
  EXPECT_EQ(s.colour, 2);
  EXPECT_EQ(s.carriedScore, 4000);
  EXPECT_EQ(s.winStreak, 2);
  EXPECT_EQ(s.continues, 1);
  EXPECT_EQ(s.statistics[55], 55);
  EXPECT_EQ(std::u16string(s.name, 10), u"PLAYER ONE");
  EXPECT_EQ(s.battlePoints, 1200);
  EXPECT_EQ(s.word112, 340);
  EXPECT_EQ(s.playerClass, -5);
  EXPECT_EQ(s.cardFlag, 1);
  EXPECT_EQ(s.playerKind, 0);
  EXPECT_EQ(s.padIndex, 1);
  EXPECT_EQ(s.computerStrength, -1);
  EXPECT_EQ(s.statisticCondition[0], -1);
  EXPECT_EQ(s.statisticCondition[4], -1);
  EXPECT_EQ(s.options[0], GetBattleOptionRange(0).defaultValue);
  EXPECT_EQ(builder.IsCharacterRequested(0), 1);

  // Without flag 1 the CPU level, options and condition stay.
  builder.SetComputerStrength(1, 4);
  builder.SetStatisticCondition(1, 12, 3, 2);
  // With flags 0, the strength and condition set just before on side 1 survive.
  p.ApplyToBattle(builder, 1, 0);
  EXPECT_EQ(builder.GetPlayer(1)->computerStrength, 4);
  EXPECT_EQ(builder.GetPlayer(1)->statisticCondition[0], 12);

  // No route game: the prefetch is released.
  p.routeGame = 0;
  // With no route game, the prefetch made for side 0 is released.
  p.ApplyToBattle(builder, 0, 0);
  EXPECT_EQ(builder.IsCharacterRequested(0), 0);
}

TEST_F(PlayerSetupTest, ANegativeCharacterByteIsWrittenSignExtended) {
  PlayerSetup p;
  p.colour = -1;
  // A colour of -1 must come back as -1, not 255. The default record's character also reads back
  // as -1.
  p.ApplyToBattle(builder, 0, 0);
  EXPECT_EQ(builder.GetCharacterId(0), -1);
  EXPECT_EQ(builder.GetColour(0), -1);
}

TEST_F(PlayerSetupTest, ApplyingTheSameRecordTwiceKeepsThePrefetch) {
  PlayerSetup p = MakePlayer();
  p.ApplyToBattle(builder, 0, 0);
  CountingModule& counts = *CountingModule::Get();
  EXPECT_EQ(counts.requests, 1);
  // The baseline is taken after the first apply, so only the changes caused by the second and
  // third applies are measured.
  const int releases = counts.releases;
  p.ApplyToBattle(builder, 0, 0);
  EXPECT_EQ(counts.requests, 1);
  EXPECT_EQ(counts.releases, releases);
  // A new colour withdraws the prefetch and sends it again.
  p.colour = 3;
  p.ApplyToBattle(builder, 0, 0);
  EXPECT_EQ(counts.requests, 2);
  EXPECT_EQ(counts.releases, releases + 1);
}

TEST_F(PlayerSetupTest, TheOpponentComesFromTheRouteBattle) {
  PlayerSetup p = MakePlayer();
  // Values come from route battle 2: opponent 7, wordA 6, wordB 9, opponentEntrance 2 and cpuLevel
  // 5 as the computer strength. playerKind is 2, and the score, card, class and name stay empty.
  p.ApplyOpponent(builder, 1, kApplyResetOptions);
  const BattlePlayerSetup& s = *builder.GetPlayer(1);
  EXPECT_EQ(s.characterId, 7);
  EXPECT_EQ(s.costume, 1);
  EXPECT_EQ(s.colour, 2);
  EXPECT_EQ(s.word120, 6);
  EXPECT_EQ(s.commentWord, 9);
  EXPECT_EQ(s.entranceKind, 2);
  EXPECT_EQ(s.computerStrength, 5);
  EXPECT_EQ(s.playerKind, 2);
  EXPECT_EQ(s.padIndex, 1);
  EXPECT_EQ(s.carriedScore, 0);
  EXPECT_EQ(s.cardFlag, 0);
  EXPECT_EQ(s.playerClass, 0);
  EXPECT_EQ(s.name[0], 0);
  EXPECT_EQ(builder.IsCharacterRequested(1), 1);

  // The opponent in the player's own character, costume and colour takes its clash colour.
  p.character = 7;
  p.ApplyOpponent(builder, 1, 0);
  EXPECT_EQ(builder.GetColour(1), 4);
  p.colour = 3;
  p.ApplyOpponent(builder, 1, 0);
  EXPECT_EQ(builder.GetColour(1), 2);

  // Without a built route: the defaults, and no prefetch.
  p.routeBuilt = 0;
  // Without a built route: character -1, colour and costume 0, entrance 1, strength -1, and no
  // prefetch.
  p.ApplyOpponent(builder, 1, 0);
  EXPECT_EQ(builder.GetCharacterId(1), -1);
  EXPECT_EQ(builder.GetColour(1), 0);
  EXPECT_EQ(builder.GetCostume(1), 0);
  EXPECT_EQ(builder.GetPlayer(1)->entranceKind, 1);
  EXPECT_EQ(builder.GetPlayer(1)->computerStrength, -1);
  EXPECT_EQ(builder.IsCharacterRequested(1), 0);
}

TEST_F(PlayerSetupTest, StageMusicBattleIndexAndLastBattle) {
  struct Case {
    const char* name;
    int32_t routeBuilt;
    int32_t current;
    int32_t bonusSkip;
    int32_t flags;
    int32_t stage, music, last;
  };
  // kApplyNoRoute replaces the route's music 30 with the stage's own music, expected as 3 for
  // stage 3. The last-battle word is 1 at the final boss (7) when the bonus is skipped, and 1 at
  // the bonus battle (8). kApplyNoRoute suppresses it. Without a route, stage and music are -1 but
  // the battle number is still written.
  const Case cases[] = {
      {"route battle", 1, 2, 1, 0, 3, 30, 0},
      {"stage music", 1, 2, 1, kApplyNoRoute, 3, 3, 0},
      {"final boss, bonus closed", 1, 7, 1, 0, 3, 30, 1},
      {"final boss, bonus open", 1, 7, 0, 0, 3, 30, 0},
      {"bonus battle", 1, 8, 0, 0, 3, 30, 1},
      {"last battle ignored", 1, 8, 0, kApplyNoRoute, 3, 3, 0},
      {"no route", 0, 2, 1, 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    PlayerSetup p = MakePlayer();
    p.routeBuilt = c.routeBuilt;
    p.route.current = c.current;
    p.route.battles[8].skip = c.bonusSkip;
    BattleSetupBuilder b;
    p.ApplyStage(b, c.flags);
    EXPECT_EQ(b.GetStage(), c.stage) << c.name;
    EXPECT_EQ(b.GetMusicId(), c.music) << c.name;
    EXPECT_EQ(b.GetBattleNumber(), c.current) << c.name;
    EXPECT_EQ(b.GetFlagWord(), c.last) << c.name;
  }
  PlayerSetup p = MakePlayer();
  // Stage 30 has no stage music, so with kApplyNoRoute the music id falls to -1.
  p.route.battles[2].stage = 30;  // no such stage: no stage music
  p.ApplyStage(builder, kApplyNoRoute);
  EXPECT_EQ(builder.GetMusicId(), -1);
}

TEST_F(PlayerSetupTest, TheSessionFormsWriteIntoTheSessionBuilder) {
  PlayerSetup p = MakePlayer();
  // These overloads write into the session's builder. Before CreateSession they change nothing,
  // and the session is released at the end.
  p.ApplyToBattle(0, 0);  // no session: nothing happens
  GameContext& context = GameContext::Instance();
  ASSERT_EQ(context.CreateSession(), 1);
  p.ApplyToBattle(0, 0);
  p.ApplyOpponent(1, 0);
  p.ApplyStage(0);
  EXPECT_EQ(context.battleSetup->GetCharacterId(0), 5);
  EXPECT_EQ(context.battleSetup->GetCharacterId(1), 7);
  EXPECT_EQ(context.battleSetup->GetStage(), 3);
  context.ReleaseSession();
}

// ---- updating from a match result ----

BattleRecord MakeResult(int32_t winner, int32_t kind0, int32_t kind1) {
  BattleRecord r;
  r.Reset();
  // judgeWord 1 marks the result as valid; the kept-counters test shows that judgeWord 0 blocks
  // every update. Side values differ (5000 + side, 3 + side, 100 + side) so a test can tell which
  // side was copied.
  r.judgeWord = 1;
  r.matchWinner = winner;
  const int32_t kinds[2] = {kind0, kind1};
  for (int side = 0; side < 2; ++side) {
    BattlePlayerSetup& s = r.players[side].setup;
    s.playerKind = kinds[side];
    s.carriedScore = 5000 + side;
    s.continues = 0;
    s.winStreak = 3 + side;
    for (int i = 0; i < kBattleStatisticCount; ++i) s.statistics[i] = 100 + side;
    s.statistics[45] = 0;  // rounds won by finish kind 6: no bonus battle
    for (int i = 47; i <= 53; ++i) s.statistics[i] = 0;
  }
  return r;
}

struct UpdateExpect {
  int32_t character;
  int32_t hasCard;
  int32_t nameKept;
  int32_t routeGame, routeBuilt;
  int32_t current;
  int32_t arcadeResult;
  int32_t score;
  int32_t statistic0;  // 100 + side when copied, else the record's own 0
};

// nameKept checks only whether the first name unit is nonzero.
void ExpectRecord(const PlayerSetup& p, const UpdateExpect& e, const char* name) {
  EXPECT_EQ(p.character, e.character) << name;
  EXPECT_EQ(p.HasCardId(), e.hasCard) << name;
  EXPECT_EQ(p.playerName[0] != 0 ? 1 : 0, e.nameKept) << name;
  EXPECT_EQ(p.routeGame, e.routeGame) << name;
  EXPECT_EQ(p.routeBuilt, e.routeBuilt) << name;
  EXPECT_EQ(p.route.current, e.current) << name;
  EXPECT_EQ(p.arcadeResult, e.arcadeResult) << name;
  EXPECT_EQ(p.score, e.score) << name;
  EXPECT_EQ(p.statistics[0], e.statistic0) << name;
}

TEST_F(PlayerSetupTest, UpdateAfterBattleForTheLocalSide) {
  struct Case {
    const char* name;
    int32_t localSide;
    int32_t winner;
    int32_t opponentKind;
    int32_t winLimit;
    int32_t winCount;  // of the local player in the result
    int32_t routeBuilt;
    UpdateExpect expect;
  };
  const Case cases[] = {
      // Won against the computer with route built cleared by the battle scene: the route moves on.
      {"win against computer", 0, 0, 2, 0, 3, 0, {5, 1, 1, 1, 1, 3, 0, 5000, 100}},
      {"win, route already advanced", 0, 0, 2, 0, 3, 1, {5, 1, 1, 1, 1, 2, 0, 5000, 100}},
      {"win on side 1", 1, 1, 2, 0, 4, 0, {5, 1, 1, 1, 1, 3, 0, 5001, 101}},
      {"loss against computer", 0, 1, 2, 0, 3, 1, {5, 0, 0, 0, 0, 2, 0, 5000, 100}},
      {"no winner is a loss", 0, -1, 2, 0, 3, 1, {5, 0, 0, 0, 0, 2, 0, 5000, 100}},
      {"human winner at the limit", 0, 0, 0, 3, 3, 1, {5, 1, 1, 1, 1, 2, 2, 5000, 0}},
      {"human winner above the limit", 0, 0, 1, 3, 4, 1, {5, 1, 1, 1, 1, 2, 2, 5000, 0}},
      {"human winner below the limit", 0, 0, 0, 3, 2, 1, {5, 1, 1, 1, 1, 2, 0, 5000, 0}},
      {"human winner without a limit", 0, 0, 0, 0, 30, 1, {5, 1, 1, 1, 1, 2, 0, 5000, 0}},
      {"loss against a human", 0, 1, 0, 3, 3, 1, {5, 0, 0, 0, 0, 2, 0, 5000, 0}},
  };
  for (const Case& c : cases) {
    GameContext& context = GameContext::Instance();
    context.localSide = c.localSide;
    context.winLimit = c.winLimit;
    PlayerSetup p = MakePlayer();
    // Zeroed so that statistic0 shows whether the result's 100 + side was copied.
    for (int32_t& s : p.statistics) s = 0;
    p.routeBuilt = c.routeBuilt;
    const int other = 1 - c.localSide;
    BattleRecord r = MakeResult(c.winner, 0, 0);
    r.players[other].setup.playerKind = c.opponentKind;
    r.players[c.localSide].setup.winStreak = c.winCount;
    p.UpdateAfterBattle(r);
    ExpectRecord(p, c.expect, c.name);
    EXPECT_EQ(p.winCount, c.winCount) << c.name;
  }
}

TEST_F(PlayerSetupTest, TheLastRouteBattleWonClearsTheRoute) {
  PlayerSetup p = MakePlayer();
  // At current 7 with battle 8 skipped, a win ends the route: done is 1, current stays 7, and the
  // arcade result is kArcadeResultRouteCleared.
  p.route.current = 7;  // final boss; the bonus battle stays skipped
  p.routeBuilt = 0;
  p.UpdateAfterBattle(MakeResult(0, 0, 2));
  EXPECT_EQ(p.route.done, 1);
  EXPECT_EQ(p.route.current, 7);
  EXPECT_EQ(p.arcadeResult, kArcadeResultRouteCleared);
}

TEST_F(PlayerSetupTest, KeptCountersAndAnInvalidResult) {
  PlayerSetup p = MakePlayer();
  p.keepCounters = 1;
  p.arcadeResult = 2;
  BattleRecord r = MakeResult(0, 0, 0);
  // With judgeWord 0, neither update touches the record, not even keepCounters.
  r.judgeWord = 0;
  const PlayerSetup before = p;
  p.UpdateAfterBattle(r);
  p.UpdateSideAfterBattle(0, r);
  EXPECT_EQ(std::memcmp(&p, &before, sizeof(PlayerSetup)), 0);

  r.judgeWord = 1;
  // A valid result with keepCounters set keeps score, winCount and thirdCounter, then clears
  // keepCounters and arcadeResult.
  p.UpdateAfterBattle(r);
  EXPECT_EQ(p.score, 4000);
  EXPECT_EQ(p.winCount, 2);
  EXPECT_EQ(p.thirdCounter, 1);
  EXPECT_EQ(p.keepCounters, 0);
  EXPECT_EQ(p.arcadeResult, 0);

  // A local side outside 0..1 updates nothing.
  GameContext::Instance().localSide = -1;
  const PlayerSetup kept = p;
  p.UpdateAfterBattle(r);
  EXPECT_EQ(std::memcmp(&p, &kept, sizeof(PlayerSetup)), 0);
}

TEST_F(PlayerSetupTest, UpdateSideAfterBattleInLocalPlay) {
  struct Case {
    const char* name;
    int side;
    int32_t winner;
    int32_t kind0, kind1;
    int32_t winLimit;
    UpdateExpect expect;
    bool updated;
  };
  const Case cases[] = {
      {"side 0 beats the computer", 0, 0, 0, 2, 0, {5, 1, 1, 1, 1, 3, 0, 5000, 100}, true},
      {"side 0 loses to the computer, card kept", 0, 1, 0, 2, 0,
       {5, 1, 0, 0, 0, 2, 0, 5000, 100}, true},
      {"no winner", 0, -1, 0, 2, 0, {5, 1, 0, 0, 0, 2, 0, 5000, 100}, true},
      {"the computer side is not updated", 1, 0, 0, 2, 0, {}, false},
      {"human against human, winner at the limit", 1, 1, 0, 0, 4,
       {5, 1, 1, 1, 0, 2, 2, 5001, 0}, true},
      {"human against human, loser", 0, 1, 0, 0, 4, {5, 1, 0, 0, 0, 2, 0, 5000, 0}, true},
      {"side 2 does not exist", 2, 0, 0, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    GameContext::Instance().winLimit = c.winLimit;
    PlayerSetup p = MakePlayer();
    for (int32_t& s : p.statistics) s = 0;
    p.routeBuilt = 0;
    const PlayerSetup before = p;
    p.UpdateSideAfterBattle(c.side, MakeResult(c.winner, c.kind0, c.kind1));
    // Cases that should not update are compared byte by byte with the copy taken before.
    if (!c.updated) {
      EXPECT_EQ(std::memcmp(&p, &before, sizeof(PlayerSetup)), 0) << c.name;
      continue;
    }
    ExpectRecord(p, c.expect, c.name);
  }
}

}  // namespace
