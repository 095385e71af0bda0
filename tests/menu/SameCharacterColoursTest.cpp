/*
 * Checks ResolveSameCharacterColours, which changes one side's colour when both sides chose the
 * same character, costume and colour. SetUp puts both sides on character 4, costume 1, colour 0,
 * with colour records of 0 and alternatives of 1, and puts CountingModule at registry entry 1 so
 * character requests and releases can be counted. Each test alters side 1's player kind or
 * choices, resolves, and reads the builder's colours and the context's records; which side changes
 * and to what depends on the kind, and for a peer human on flow_'s fourth word.
 */
#include <gtest/gtest.h>

#include "battle/BattleSetupBuilder.h"
#include "battle/ResourceModuleRegistry.h"
#include "menu/SameCharacterColours.h"
#include "scene/GameContext.h"

namespace {

// Counts the character requests that reach the registry.
class CountingModule : public NullResourceModule {
 public:
  // A function-level static, so its counts outlive each test; SetUp sets them back to zero.
  static CountingModule* Get() {
    static CountingModule module;
    return &module;
  }
  static ResourceModule* Entry() { return Get(); }
  // Only requests whose first word is kRequestCharacter count; the second argument is ignored.
  void Request(const ResourceRequest& request, uint32_t) override {
    if (request.words[0] == kRequestCharacter) ++requests;
  }
  void Release(const ResourceRequest& request) override {
    if (request.words[0] == kRequestCharacter) ++releases;
  }
  int requests = 0;
  int releases = 0;
};

class SameCharacterColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameContext::Instance().Initialize();
    ResourceModuleRegistry::Instance().SetEntry(1, CountingModule::Entry);
    ResourceModuleRegistry::Instance().Initialize();
    CountingModule::Get()->requests = CountingModule::Get()->releases = 0;
    context_.battleSetup = &builder_;
    context_.localSide = 0;
    for (int side = 0; side < 2; ++side) {
      builder_.SetCharacterId(side, 4);
      builder_.SetCostume(side, 1);
      builder_.SetColour(side, 0);
      context_.players[side].colour = 0;
      context_.players[side].alternativeColour = 1;
    }
  }
  void TearDown() override {
    builder_.ReleaseAll();
    context_.battleSetup = nullptr;
    ResourceModuleRegistry::Instance().Shutdown();
    ResourceModuleRegistry::Instance().RestoreDefaultEntries();
    GameContext::Instance().Initialize();
  }

  // The singleton itself, so SetUp and TearDown reinitialise it around each test.
  GameContext& context_ = GameContext::Instance();
  BattleSetupBuilder builder_;
  int32_t flow_[4] = {0, 0, 0, 1};
};

// Each case differs from side 0 in one of character, costume or colour, and no colour or record
// moves.
TEST_F(SameCharacterColoursTest, DifferentColourCostumeOrCharacterChangesNothing) {
  struct Case {
    int32_t character, costume, colour;
  };
  for (const Case& c : {Case{5, 1, 0}, Case{4, 2, 0}, Case{4, 1, 2}}) {
    builder_.SetCharacterId(1, c.character);
    builder_.SetCostume(1, c.costume);
    builder_.SetColour(1, c.colour);
    ResolveSameCharacterColours(context_, flow_);
    EXPECT_EQ(builder_.GetColour(0), 0);
    EXPECT_EQ(builder_.GetColour(1), c.colour);
    EXPECT_EQ(context_.players[0].colour, 0);
  }
}

// Side 0 takes its alternative 1, and its records swap so the colour reads 1 and the alternative
// 0; side 1 keeps 0.
TEST_F(SameCharacterColoursTest, TwoHumansHereSideZeroTakesItsAlternativeColour) {
  builder_.SetPlayerKind(1, 0);
  ResolveSameCharacterColours(context_, flow_);
  EXPECT_EQ(builder_.GetColour(0), 1);
  EXPECT_EQ(builder_.GetColour(1), 0);
  EXPECT_EQ(context_.players[0].colour, 1);
  EXPECT_EQ(context_.players[0].alternativeColour, 0);
  EXPECT_EQ(context_.players[1].colour, 0);
}

// flow_[3] is 1, so side 1 takes its alternative 5 in both the builder and its record, and side 0
// keeps 0.
TEST_F(SameCharacterColoursTest, PeerHumanChangesTheSideOfTheFourthFlowWord) {
  builder_.SetPlayerKind(1, 1);
  context_.players[1].alternativeColour = 5;
  ResolveSameCharacterColours(context_, flow_);
  EXPECT_EQ(builder_.GetColour(1), 5);
  EXPECT_EQ(context_.players[1].colour, 5);
  EXPECT_EQ(builder_.GetColour(0), 0);
}

// The computer side takes 0, or 1 when side 0 already has 0: both at 3 gives 0; side 0 at 0 gives
// 1.
TEST_F(SameCharacterColoursTest, ComputerSideTakesColourZeroOrOne) {
  builder_.SetPlayerKind(1, 2);
  builder_.SetColour(0, 3);
  builder_.SetColour(1, 3);
  ResolveSameCharacterColours(context_, flow_);
  EXPECT_EQ(builder_.GetColour(1), 0);
  EXPECT_EQ(builder_.GetColour(0), 3);
  builder_.SetColour(0, 0);
  ResolveSameCharacterColours(context_, flow_);
  EXPECT_EQ(builder_.GetColour(1), 1);
  EXPECT_EQ(context_.players[1].colour, 0);  // records untouched for the computer
}

// An outstanding request is released once and sent again, making one release and two requests, and
// stays requested with the new colour 1.
TEST_F(SameCharacterColoursTest, OutstandingRequestIsSentAgainWithTheNewColour) {
  builder_.SetPlayerKind(1, 2);
  ASSERT_EQ(builder_.RequestCharacter(1), 1);
  ASSERT_EQ(CountingModule::Get()->requests, 1);
  ResolveSameCharacterColours(context_, flow_);
  EXPECT_EQ(CountingModule::Get()->releases, 1);
  EXPECT_EQ(CountingModule::Get()->requests, 2);
  EXPECT_EQ(builder_.IsCharacterRequested(1), 1);
  EXPECT_EQ(builder_.GetColour(1), 1);
}

}  // namespace
