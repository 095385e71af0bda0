/*
 * Drives the event-mode router through FlowFixture::Route against a single hand-written event
 * record, and checks which scene each step requests and what it writes into the session. Step 0
 * builds the event rules from the record, or goes to the title when no record is present. Step 1
 * either loads the next route battle or judges the last win against the clear condition. The
 * closing steps go to the attract loop or the title, depending on credit. SetUp installs OneEvent
 * as the event source, and TearDown removes it before the base fixture tears down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene/EventData.h"
#include "scene/SceneId.h"
#include "scene/flow/EventFlow.h"
#include "tests/scene/flow/FlowFixture.h"

namespace {

// One event record written by hand at its offsets: condition "at least 3 matches won" (code 0),
// reward 250 with title 4, player items 100 (+30 to option 39) and 103 (-20 to option 40), one
// opponent item 300 (+50 to option 32), 5 rounds of 45 seconds.
class OneEvent : public EventDataSource {
 public:
  // The entry is kEventEntrySize zero bytes. Put writes a 4-byte int at an offset, and Item writes
  // a 2-byte type with a 2-byte value. The 2 at 96 and the 1 at 212 match the number of items
  // written after each.
  OneEvent() : entry(kEventEntrySize, 0) {
    Put(64, 0);
    Put(68, 3);
    Put(76, 250);
    Put(80, 4);
    Put(96, 2);
    Item(100, 100, 30);
    Item(116, 103, 20);
    Put(212, 1);
    Item(216, 300, 50);
    Put(340, 5);
    // The round time is a single byte, unlike the 4-byte fields. The setup later shows 45 seconds
    // as 45 * kFixedOne.
    entry[344] = 45;
  }
  int32_t Load() override { return 1; }
  // After Release, IsLoaded and GetCount report 0 and GetEntry returns null; this is how the
  // missing-record test removes the event.
  void Release() override { present = false; }
  int32_t IsLoaded() const override { return present ? 1 : 0; }
  int32_t Update() override { return 1; }
  int32_t GetCount() const override { return present ? 1 : 0; }
  const uint8_t* GetEntry(int32_t index) const override {
    return present && index == 0 ? entry.data() : nullptr;
  }
  const uint8_t* GetResource(int32_t) const override { return nullptr; }
  const EventDate* GetDate() const override { return &date; }

  // memcpy writes the values unaligned in host byte order.
  void Put(size_t at, int32_t v) { std::memcpy(&entry[at], &v, 4); }
  void Item(size_t at, uint16_t type, int16_t value) {
    std::memcpy(&entry[at], &type, 2);
    std::memcpy(&entry[at + 2], &value, 2);
  }

  std::vector<uint8_t> entry;
  EventDate date{1, 2, 2027};
  bool present = true;
};

class EventFlowTest : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    context.gameMode = kGameModeEvent;
    EventFlow::SetEventSource(&event);
  }
  void TearDown() override {
    EventFlow::SetEventSource(nullptr);
    FlowFixture::TearDown();
  }

  // The match result after the last event battle, carrying the condition the battle was given.
  void WonLastBattle(int32_t matchesWon) {
    PlayerOnRoute(kRouteEvent, 3, 2);
    BattleRecord& result = DecidedMatch(context.localSide);
    BattlePlayerSetup& own = result.players[context.localSide].setup;
    const int32_t condition[5] = {55, 3, 2, 0, -1};
    std::memcpy(own.statisticCondition, condition, sizeof(condition));
    own.statistics[55] = matchesWon;
  }

  OneEvent event;
};

// For both local sides, step 0 requests the event select with param 0, resets eventStep to -1 and
// clears the match result. The rules come from the record: difficulty 7 and 5 rounds. The local
// side gets the player items, the condition and its own pad. The other side gets the opponent item
// and the computer kind.
TEST_F(EventFlowTest, ANewEventGameTakesItsRulesFromTheFirstEventRecord) {
  for (int32_t local : {0, 1}) {
    context.localSide = local;
    context.matchResult.judgeWord = 1;
    EXPECT_EQ(Route(kSceneEventFlow, 0), (Requested{kSceneEventSelect, 0})) << local;
    EXPECT_EQ(context.eventStep, -1);
    EXPECT_EQ(context.matchResult.judgeWord, 0);
    const BattleSetup& s = builder().GetSetup();
    EXPECT_EQ(s.battleMode, kGameModeEvent);
    EXPECT_EQ(s.difficulty, 7);
    EXPECT_EQ(s.roundTime, 45 * kFixedOne);
    EXPECT_EQ(s.rounds, 5);
    EXPECT_EQ(s.continueOffer, 0);
    EXPECT_EQ(s.winLimit, 0);
    EXPECT_EQ(s.lanFlag, 0);
    EXPECT_EQ(s.commonWord, 1);
    const BattlePlayerSetup& mine = s.players[local];
    const BattlePlayerSetup& theirs = s.players[1 - local];
    EXPECT_EQ(mine.options[39], 30);
    EXPECT_EQ(mine.options[40], -20);
    EXPECT_EQ(theirs.options[32], 50);
    EXPECT_EQ(theirs.options[39], mine.options[32]);  // both start from the default table
    EXPECT_EQ(mine.playerKind, 0);
    EXPECT_EQ(mine.padIndex, local);
    EXPECT_EQ(theirs.playerKind, kPlayerKindComputer);
    const int32_t condition[5] = {55, 3, 2, 0, -1};
    const int32_t none[5] = {-1, 0, 0, 0, -1};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(mine.statisticCondition[i], condition[i]) << i;
      EXPECT_EQ(theirs.statisticCondition[i], none[i]) << i;
    }
  }
}

// With no record, step 0 leaves the mode: it requests the title and clears the local character to
// -1.
TEST_F(EventFlowTest, WithoutAnEventRecordTheGameLeavesTheModeForTheTitle) {
  event.Release();  // the download failed after the mode select offered the event
  context.players[0].character = 5;
  EXPECT_EQ(Route(kSceneEventFlow, 0), (Requested{kSceneTitle, 0}));
  EXPECT_EQ(context.eventStep, -1);
  EXPECT_EQ(context.players[0].character, -1);
  EXPECT_EQ(CurrentId(), kSceneTitle);
}

// Step 0 first builds the rules. Winning battle 0 of 3 then advances the route to 1 and requests
// loading. The opponent comes from PlayerOnRoute's battle 1: opponent 1 % 16 = 1, level 1, stage 1
// % 10 = 1. The event items and condition stay in place.
TEST_F(EventFlowTest, AWonBattleBeforeTheLastKeepsTheRulesAndLoadsTheNextBattle) {
  ASSERT_EQ(Route(kSceneEventFlow, 0).id, kSceneEventSelect);
  PlayerOnRoute(kRouteEvent, 3, 0);
  DecidedMatch(0);
  EXPECT_EQ(Route(kSceneEventFlow, 1), (Requested{kSceneEventLoading, 0}));
  EXPECT_EQ(context.eventStep, 1);
  EXPECT_EQ(context.players[0].route.current, 1);
  const BattleSetup& s = builder().GetSetup();
  EXPECT_EQ(s.players[0].options[39], 30);
  EXPECT_EQ(s.players[0].statisticCondition[0], 55);
  EXPECT_EQ(s.players[1].options[32], 50);
  EXPECT_EQ(s.players[1].characterId, 1);
  EXPECT_EQ(s.players[1].computerStrength, 1);
  EXPECT_EQ(s.stageId, 1);
  EXPECT_EQ(s.rounds, 5);
}

// The condition asks for at least 3 matches won, so 3 and 4 reach the event result with param 6,
// and 2 ends on game over. WonLastBattle rebuilds the route and match for each case.
TEST_F(EventFlowTest, TheLastWinIsJudgedByTheClearCondition) {
  const struct {
    int32_t matchesWon;
    Requested next;
  } cases[] = {{3, {kSceneEventResult, 6}}, {4, {kSceneEventResult, 6}}, {2, {kSceneGameOver, 6}}};
  for (const auto& c : cases) {
    WonLastBattle(c.matchesWon);
    EXPECT_EQ(Route(kSceneEventFlow, 1), c.next) << c.matchesWon;
    EXPECT_EQ(context.eventStep, -1);
    EXPECT_EQ(context.players[0].character, -1);  // reset after the request
  }
}

// Step 2 with no credit goes to the attract logo. After a service credit it goes to the title with
// param 1. With that credit still given, step 5 also gives param 1, while 3, 4 and the unnamed 9
// give param 0. Each resets eventStep from 1 to -1.
TEST_F(EventFlowTest, TheClosingStepsGoToTheAttractLoopOrTheTitle) {
  TakeCredits();
  EXPECT_EQ(Route(kSceneEventFlow, 2), (Requested{kSceneLogoMorbek, 0}));
  GiveCredit();
  EXPECT_EQ(Route(kSceneEventFlow, 2), (Requested{kSceneTitle, 1}));
  const struct {
    int32_t step;
    Requested next;
  } cases[] = {{5, {kSceneTitle, 1}}, {3, {kSceneTitle, 0}}, {4, {kSceneTitle, 0}}, {9, {kSceneTitle, 0}}};
  for (const auto& c : cases) {
    context.eventStep = 1;
    EXPECT_EQ(Route(kSceneEventFlow, c.step), c.next) << c.step;
    EXPECT_EQ(context.eventStep, -1);
  }
}

}  // namespace
