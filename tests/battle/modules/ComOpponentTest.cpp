// The computer opponent's choices against hand-worked weights, with a test battle around it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/BattleSetup.h"
#include "battle/chara/Character.h"
#include "battle/modules/ComOpponent.h"
#include "core/Random.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CommandDataWriter.h"

namespace {

class FakeCharacter final : public Character {
 public:
  const Vec4* GetPointPosition(int32_t) override { return &point; }
  const Vec4* GetFocusPoint() override { return &point; }
  void GetVitality(Fixed* out) override { *out = 0; }
  void GetVitalityMax(Fixed* out) override { *out = 0; }
  void GetVitalityRatio(Fixed* out) override { *out = 0; }
  void GetRecoverableVitality(Fixed* out) override { *out = 0; }
  void GetRecoverableVitalityMax(Fixed* out) override { *out = 0; }
  void GetRecoverableVitalityRatio(Fixed* out) override { *out = 0; }
  void GetSuperGauge(Fixed* out) override { *out = 0; }
  void GetSuperGaugeMax(Fixed* out) override { *out = 0; }
  void GetSuperGaugeRatio(Fixed* out) override { *out = 0; }
  void GetRevengeGauge(Fixed* out) override { *out = 0; }
  void GetRevengeGaugeMax(Fixed* out) override { *out = 0; }
  void GetRevengeGaugeRatio(Fixed* out) override { *out = 0; }
  void GetStun(Fixed* out) override { *out = 0; }
  void GetStunMax(Fixed* out) override { *out = 0; }
  void GetStunRatio(Fixed* out) override { *out = 0; }
  int32_t GetStateKind() override { return kind; }
  int32_t IsSequenceOver() override { return 0; }
  int32_t IsDefeated() override { return 0; }
  uint32_t GetFinishFlags() override { return 0; }
  int32_t EndRound() override { return 0; }
  int32_t IsPushExempt() override { return 0; }
  uint32_t GetFeatureMask() override { return 0; }
  void SetOptionFlag(int32_t) override {}
  int32_t IsInvisible() override { return 0; }
  uint32_t GetStateWord() override { return 0; }
  int32_t IsCrouchingPosture() override { return crouching; }
  int32_t GetRequiredPosture() override { return requiredPosture; }
  int32_t GetStateCounter() override { return stateCounter; }
  float GetOpponentDistance() override { return distance; }
  int32_t HasControl() override { return 1; }
  int32_t IsActive() override { return active; }
  const uint16_t* GetCurrentMoveCondition() override { return moveCondition; }
  const CommandRecord* GetCurrentMoveCommand() override { return moveCommand; }

  Vec4 point = {0, 0, 0, 1};
  int32_t kind = 0;
  int32_t crouching = 0;
  int32_t requiredPosture = 99;  // none of -1, 1, 2
  int32_t stateCounter = 10;
  float distance = 2.0f;
  int32_t active = 0;
  const uint16_t* moveCondition = nullptr;
  const CommandRecord* moveCommand = nullptr;
};

class TestComEnvironment final : public ComEnvironment {
 public:
  TestComEnvironment() {
    setup.Reset();
    setup.playerCount = 2;
    setup.battleMode = 3;
    setup.difficulty = 4;
    setup.players[0].characterId = 0;
    setup.players[1].characterId = 1;
    setup.players[0].computerStrength = -1;
    setup.players[1].computerStrength = -1;
  }
  const BattleSetup* GetSetup() override { return &setup; }
  Random* GetRandom() override { return &random; }
  Character* GetCharacter(int32_t player) override { return &characters[player & 1]; }
  int32_t IsFighting() override { return 1; }
  Fixed GetFrameStep() override { return kFixedOne; }
  int32_t GetJudgeStatistic(int32_t, int32_t) override { return statistic; }
  int32_t GetWonRounds(int32_t) override { return wonRounds; }

  BattleSetup setup;
  Random random{2024};
  FakeCharacter characters[2];
  int32_t statistic = 0;
  int32_t wonRounds = 0;
};

TEST(ComOpponentLevel, TablesByModeDifficultyAndOrder) {
  struct Case {
    int32_t mode, difficulty, order, level;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 3, 2, 4}, {0, 7, 7, 7}, {0, 5, 9, 7},  // order outside 0..7 reads 7
      // The eighth battle of a longer route reads the last entry of its row, as the seventh.
      {0, 0, 7, 4}, {0, 0, 8, 4}, {0, 2, 7, 5}, {0, 2, 8, 5}, {0, 3, 8, 6}, {0, 6, 8, 7}, {0, 7, 8, 7},
      {1, 6, 0, 3}, {5, 0, 3, 4}, {3, 6, 0, 6}, {7, 2, 5, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ComTableLevel(c.mode, c.difficulty, c.order), c.level)
        << "mode " << c.mode << " difficulty " << c.difficulty << " order " << c.order;
}

TEST(ComOpponentLevel, FixedStrengthStatisticAndClamp) {
  TestComEnvironment env;
  ComOpponent com(0, &env);
  env.setup.battleMode = 0;
  env.setup.difficulty = 0;
  env.setup.battleNumber = 8;  // difficulty 0's last entry
  EXPECT_EQ(com.ComputeLevel(), 4);
  env.setup.battleNumber = 0;
  env.statistic = 3;
  EXPECT_EQ(com.ComputeLevel(), 3);
  env.statistic = 12;
  EXPECT_EQ(com.ComputeLevel(), 7);  // clamped to 7 before the offset
  env.setup.players[0].computerStrength = 8;
  EXPECT_EQ(com.ComputeLevel(), 8);
}

TEST(ComOpponentReset, FactorsAndCharacterFlags) {
  TestComEnvironment env;
  ComOpponent com(0, &env);
  env.setup.difficulty = 4;  // mode 3: the difficulty word itself
  com.Reset();
  EXPECT_EQ(com.GetLevel(), 4);
  EXPECT_EQ(com.GetFactor(0), 64);
  EXPECT_EQ(com.GetFactor(1), 128);
  EXPECT_EQ(com.GetFactor(2), 128);
  EXPECT_EQ(com.GetFactor(3), 128);
  EXPECT_EQ(com.GetCharacterFlag(), 0);
  env.setup.difficulty = 2;
  env.setup.players[0].characterId = 3;
  com.Reset();
  EXPECT_EQ(com.GetFactor(0), -32);
  EXPECT_EQ(com.GetFactor(2), 0);
  EXPECT_EQ(com.GetCharacterFlag(), 1);
}

TEST(ComOpponentReset, CharacterSixteenHoldsBackOrGetsStronger) {
  TestComEnvironment env;
  env.setup.battleMode = 0;
  env.setup.difficulty = 3;
  env.setup.battleNumber = 0;  // level 1
  env.setup.rounds = 3;
  env.setup.players[0].characterId = 16;
  ComOpponent com(0, &env);
  env.wonRounds = 0;
  com.Reset();
  EXPECT_EQ(com.GetLevelOffset(), 0);
  EXPECT_EQ(com.GetFactor(1), 0);
  env.wonRounds = 1;
  com.Reset();
  EXPECT_EQ(com.GetLevelOffset(), 2);
  EXPECT_EQ(com.GetLevel(), 3);
  com.SetChoice(5);
  com.Tick();  // the stored level includes the offset: no reset every frame
  EXPECT_EQ(com.GetChoice(), 5);
}

TEST(ComOpponentClass, RestBandKeepsThePreviousChoice) {
  TestComEnvironment env;
  env.setup.difficulty = 0;  // level 0: class 1 weighs 0
  ComOpponent com(0, &env);
  com.Reset();
  com.SetChoice(5);
  for (int32_t i = 0; i < 20; ++i) {
    com.SetHold(0);
    EXPECT_EQ(com.ChooseCommandClass(1 << 1), 5);
  }
}

TEST(ComOpponentClass, JumpInWeighsByReach) {
  TestComEnvironment env;
  env.setup.difficulty = 8;
  ComOpponent com(0, &env);
  com.Reset();
  com.SetReaches(2.0f, 2.0f);
  env.characters[0].distance = 2.2f;  // 256 / 2 doubled: class 3 alone, no rest
  for (int32_t i = 0; i < 20; ++i) {
    com.SetHold(0);
    com.SetChoice(-1);
    EXPECT_EQ(com.ChooseCommandClass(1 << 3), 3);
  }
  env.characters[0].distance = 1.0f;  // below 0.6 x reach: weight 0, the rest keeps -1
  com.SetHold(0);
  com.SetChoice(-1);
  EXPECT_EQ(com.ChooseCommandClass(1 << 3), -1);
}

TEST(ComOpponentClass, HoldRepeatsAndSameSeedSameChoices) {
  TestComEnvironment a;
  TestComEnvironment b;
  for (int32_t level : {0, 3, 8}) {
    a.setup.difficulty = b.setup.difficulty = level;
    a.random.SetSeed(77);
    b.random.SetSeed(77);
    ComOpponent ca(0, &a);
    ComOpponent cb(0, &b);
    ca.Reset();
    cb.Reset();
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    for (int32_t frame = 0; frame < 200; ++frame) {
      a.characters[0].distance = b.characters[0].distance = 0.5f + static_cast<float>(frame % 40) * 0.1f;
      first.push_back(ca.ChooseCommandClass(0x21FF));
      second.push_back(cb.ChooseCommandClass(0x21FF));
      ca.Tick();
      cb.Tick();
    }
    EXPECT_EQ(first, second) << level;
    // While the hold runs, the choice repeats.
    ca.SetChoice(4);
    ca.SetHold(FixedFromInt(5));
    EXPECT_EQ(ca.ChooseCommandClass(0x1F), 4);
  }
}

TEST(ComOpponentGuard, RequiredPostureDecidesTheGuard) {
  TestComEnvironment env;
  env.setup.difficulty = 8;  // guard weight 256: the chance always holds
  ComOpponent com(0, &env);
  com.Reset();
  env.characters[0].requiredPosture = 2;
  EXPECT_EQ(com.ChooseCommandClass(0x600), 10);
  EXPECT_EQ(com.GetChoice(), 10);
  com.SetHold(0);
  env.characters[0].requiredPosture = 1;
  EXPECT_EQ(com.ChooseCommandClass(0x600), 9);
  // Posture classes: a required crouch at level 8 keeps 12.
  env.characters[0].requiredPosture = 2;
  EXPECT_EQ(com.ChooseCommandClass(0x1800), 12);
  EXPECT_EQ(com.GetHold(), FixedFromInt(1));
}

// A block of one move list with one move whose window and weights the test sets.
struct MoveFixture {
  explicit MoveFixture(float minimum, float maximum, uint32_t flags = 0) {
    MoveRecord move{};
    move.categories = flags;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&move);
    std::memcpy(bytes + 0x24, &minimum, 4);
    std::memcpy(bytes + 0x28, &maximum, 4);
    const uint16_t base = 200;
    std::memcpy(bytes + 0x32, &base, 2);
    const uint16_t factors[7] = {256, 256, 256, 256, 256, 256, 256};
    std::memcpy(bytes + 0x34, factors, sizeof factors);
    datagen::CommandDataSpec spec;
    spec.moves = {move};
    spec.lists = {{0}};
    block = datagen::WriteCommandData(spec);
    data = CommandData(block.data(), static_cast<uint32_t>(block.size()));
    candidates.data = &data;
    candidates.listCount = 1;
    candidates.lists[0] = {indices, 1, 0, 0, 3};
  }
  std::vector<uint8_t> block;
  CommandData data;
  int32_t indices[1] = {0};
  MoveCandidates candidates = {};
};

TEST(ComOpponentMove, DistanceToleranceByLevel) {
  MoveFixture fixture(1.0f, 2.0f);
  TestComEnvironment env;
  env.characters[0].distance = 2.8f;
  env.characters[1].kind = 0;  // standing opponent: factor F36
  int32_t chosenAtLevel[2] = {0, 0};
  const int32_t levels[2] = {0, 5};
  for (int32_t i = 0; i < 2; ++i) {
    env.setup.difficulty = levels[i];
    for (int32_t tries = 0; tries < 40; ++tries) {
      ComOpponent com(0, &env);
      com.Reset();
      MoveChoice out;
      chosenAtLevel[i] += com.ChooseMoveFrom(&out, &fixture.candidates);
    }
  }
  EXPECT_GT(chosenAtLevel[0], 0);   // tolerance 1.0 reaches 2.8
  EXPECT_EQ(chosenAtLevel[1], 0);   // tolerance 0.3 does not
}

TEST(ComOpponentMove, CooldownAfterAMoveAtLevelFour) {
  MoveFixture fixture(0.0f, 5.0f);
  TestComEnvironment env;
  env.setup.difficulty = 4;
  env.characters[0].distance = 1.0f;
  int32_t chosen = 0;
  for (int32_t tries = 0; tries < 30; ++tries) {
    ComOpponent com(0, &env);
    com.Reset();
    MoveChoice out;
    if (!com.ChooseMoveFrom(&out, &fixture.candidates)) continue;
    ++chosen;
    EXPECT_EQ(out.moveIndex, 0);
    EXPECT_EQ(out.slotId, 3);
    EXPECT_EQ(com.GetLastMove(), 0);
    EXPECT_GE(com.GetCooldown(), FixedFromInt(25));
    EXPECT_LT(com.GetCooldown(), FixedFromInt(50));
    com.SetCooldown(FixedFromInt(6));
    EXPECT_EQ(com.ChooseMoveFrom(&out, &fixture.candidates), 0);  // 6 whole frames > 9 - 4
  }
  EXPECT_GT(chosen, 0);
}

// Every sample fighter gives the computer blows to throw: close to a standing opponent its ground
// moves are weighed and a normal is chosen now and then; far out of every move's reach (the
// longest window is under 1.9 and level 2's tolerance 0.8) none is.
TEST(ComOpponentMove, SampleFightersOfferAttacksWithinReach) {
  for (int32_t character = 0; character < 19; ++character) {
    const datagen::Bytes block = datagen::BuildCommands(datagen::RosterLook(character));
    const CommandData data(block.data(), static_cast<uint32_t>(block.size()));
    const MoveList* ground = data.GetList(0);
    ASSERT_NE(ground, nullptr);
    int32_t indices[64];
    const int32_t count = ground->count;
    for (int32_t i = 0; i < count; ++i) indices[i] = data.GetListMove(ground, i);
    MoveCandidates candidates = {};
    candidates.data = &data;
    candidates.listCount = 1;
    candidates.lists[0] = {indices, count, 0, 0, 0};
    TestComEnvironment env;
    env.setup.difficulty = 2;  // mode 3: level 2
    env.characters[1].kind = 0;
    int32_t close = 0, normals = 0, far = 0;
    for (int32_t tries = 0; tries < 60; ++tries) {
      ComOpponent com(0, &env);
      com.Reset();
      MoveChoice out;
      env.characters[0].distance = 0.8f;
      if (com.ChooseMoveFrom(&out, &candidates)) {
        ++close;
        if (out.move->categories == 0x40) ++normals;
      }
      com.SetCooldown(0);
      env.characters[0].distance = 4.0f;
      far += com.ChooseMoveFrom(&out, &candidates);
    }
    EXPECT_GT(close, 0) << character;
    EXPECT_GT(normals, 0) << character;
    EXPECT_EQ(far, 0) << character;
  }
}

TEST(ComOpponentInput, ConditionsByModes) {
  TestComEnvironment env;
  ComOpponent com(0, &env);
  env.characters[0].kind = 2;  // nothing removed
  const uint16_t anyButton[3] = {0x0060, 0, 0x10};
  const uint16_t forbidden[3] = {0x0060, 0x0001, 0x10};
  const uint16_t noDirection[3] = {0x0003, 0, 0x3};
  EXPECT_EQ(com.TestInputCondition(anyButton), 1);
  EXPECT_EQ(com.TestInputCondition(forbidden), 0);
  EXPECT_EQ(com.TestInputCondition(noDirection), 0);
  env.characters[0].kind = 10;  // directions 0x0F removed
  EXPECT_EQ(com.TestInputCondition(noDirection), 1);
}

// While a move plays, its own input and the input elements of its command say what the computer
// holds. The move: light punch pressed (button mode any); its command: down, down-forward,
// forward (directions exact), then a charge element whose index 2 would read as up, and beyond
// the count an element of up that is not part of the command.
TEST(ComOpponentInput, AMovePlayingReleasesWhatItsCommandAsksFor) {
  TestComEnvironment env;
  ComOpponent com(0, &env);
  FakeCharacter& self = env.characters[0];
  const uint16_t ownInput[3] = {0x0040, 0, 0x1010};
  CommandRecord command = datagen::MakeCommand({datagen::InputElement(14, 0x4, 0, 0x2),
                                                datagen::InputElement(10, 0x14, 0, 0x2),
                                                datagen::InputElement(10, 0x10, 0, 0x2),
                                                datagen::ChargeElement(2)});
  command.elements[4] = datagen::InputElement(10, 0x2, 0, 0x2);
  self.kind = 16;
  self.active = 1;
  self.moveCondition = ownInput;
  self.moveCommand = &command;
  // Down releases up, down-forward releases up and back, forward releases back: held are
  // neutral, down and forward (0x15) and every button but light punch (0x3FA0).
  struct Case {
    uint16_t condition[3];
    int32_t held;
  };
  const Case cases[] = {
      {{0x0008, 0, 0x1}, 0},       // back: released by the forward inputs
      {{0x0002, 0, 0x1}, 0},       // up: released by the down inputs
      {{0x0010, 0, 0x1}, 1},       // forward
      {{0x0004, 0, 0x1}, 1},       // down: the up beyond the count does not release it
      {{0x0015, 0, 0x2}, 1},       // neutral, down and forward all held
      {{0x0001, 0x0008, 0x1}, 1},  // back forbidden, and not held
      {{0x0040, 0, 0x10}, 0},      // light punch: the move's own button is released
      {{0x0100, 0, 0x10}, 1},      // heavy punch
      {{0x0140, 0, 0x20}, 0},      // both punches: light punch is missing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(com.TestInputCondition(c.condition), c.held) << std::hex << c.condition[0] << " " << c.condition[1];
  }
  // Neutral in a command leaves neutral alone; buttons asked for in all or several count as
  // released, in none or not all they stay held.
  command = datagen::MakeCommand({datagen::InputElement(8, 0x1 | 0x200, 0, 0x22),
                                  datagen::InputElement(8, 0x800, 0, 0x30)});
  const uint16_t forward[3] = {0x0010, 0, 0x1};
  const uint16_t neutral[3] = {0x0001, 0, 0x1};
  const uint16_t lightKick[3] = {0x0200, 0, 0x10};
  const uint16_t heavyKick[3] = {0x0800, 0, 0x10};
  EXPECT_EQ(com.TestInputCondition(forward), 0);
  EXPECT_EQ(com.TestInputCondition(neutral), 1);
  EXPECT_EQ(com.TestInputCondition(lightKick), 0);
  EXPECT_EQ(com.TestInputCondition(heavyKick), 1);
  // Without control (before the fight) every input counts as held.
  self.active = 0;
  EXPECT_EQ(com.TestInputCondition(forward), 1);
  EXPECT_EQ(com.TestInputCondition(lightKick), 1);
}

// The sample fighters' back charge is tested by the computer every frame. While a fighter plays
// its first special (a quarter circle forward ending in forward), the charge counts as let go;
// while it plays a jab, which has no command, the charge stays held.
TEST(ComOpponentInput, ASampleSpecialLetsTheBackChargeGo) {
  for (int32_t character = 0; character < 19; ++character) {
    const datagen::Bytes block = datagen::BuildCommands(datagen::RosterLook(character));
    const CommandData data(block.data(), static_cast<uint32_t>(block.size()));
    const ChargeDef* back = data.GetCharge(0);
    const MoveRecord* jab = data.GetMove(0);
    const MoveRecord* special = data.GetMove(12);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(jab, nullptr);
    ASSERT_NE(special, nullptr);
    ASSERT_EQ(back->inputMask, kInBack);
    ASSERT_EQ(jab->commandIndex, -1);
    TestComEnvironment env;
    ComOpponent com(0, &env);
    FakeCharacter& self = env.characters[0];
    self.kind = 16;
    self.active = 1;
    const uint16_t jabInput[3] = {jab->inputMask, 0, jab->modeWord};
    self.moveCondition = jabInput;
    EXPECT_EQ(com.TestCharge(back), 1) << character;
    const uint16_t specialInput[3] = {special->inputMask, 0, special->modeWord};
    self.moveCondition = specialInput;
    self.moveCommand = data.GetCommand(special->commandIndex);
    ASSERT_NE(self.moveCommand, nullptr);
    EXPECT_EQ(com.TestCharge(back), 0) << character;
  }
}

TEST(ComOpponentJump, ReachWithoutScriptIsTheDefault) {
  EXPECT_FLOAT_EQ(JumpReach(nullptr, 8), 1.5f);
}

}  // namespace
