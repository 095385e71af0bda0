/*
 * Tests a fighting character's state requests, move start, gauges, vulnerability and recovery,
 * using two generated characters loaded from a temporary data root. SetUp writes each character's
 * generated data files, requests them from the shared data manager, and builds and pairs two
 * BattleCharacters. It then starts the round and gives player 0 a CommandInterpreter that reads
 * its common6 command block and answers questions through a fixed environment. Frame repeats one
 * battle frame for player 0 in a fixed order. The tests set requests, gauges or timers directly,
 * run frames, and check state kinds, masks and scales.
 */
#include <gtest/gtest.h>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CommandInterpreter.h"
#include "core/Result.h"
#include "tests/battle/ForgetTheBattle.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"

namespace {

using namespace charatest;  // the input words and the character request

// Every question answered for a fighting character that guards.
class GuardingEnvironment : public CommandEnvironment {
 public:
  // Keeps a pointer to the fixture's character slot rather than to a character, because the
  // environment is built before SetUp creates the characters; each call reads the slot and so
  // reaches whatever character is there now.
  explicit GuardingEnvironment(BattleCharacter** character) : character_(character) {}
  bool FillMoveContext(int32_t, MoveContext* context) override { return (*character_)->FillMoveContext(context); }
  // Option 7 answers 0 and every other option answers 1; the remaining answers are fixed so that
  // the character always counts as fighting and guarding.
  int32_t GetOption(int32_t, int32_t k) override { return k == 7 ? 0 : 1; }
  int32_t IsFighting() override { return 1; }
  int32_t IsCategory400Missing(int32_t) override { return 0; }
  int32_t GetGuardKind(int32_t) override { return 1; }
  int32_t IsCrouching(int32_t) override { return 0; }
  int32_t IsRecoveryShort(int32_t) override { return 0; }
  int32_t GetModeSetting(int32_t) override { return -1; }

 private:
  BattleCharacter** character_;
};

// Two generated characters set up for a round; player 0 reads its inputs through an interpreter
// with the character's own command block, frame by frame in the order of the battle's frame.
class CharacterStates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The characters play outside the battle's lists: neither is one of its humans.
    UseABattleWithoutPlayers();
    manager = CharacterDataManager::Instance();
    // The manager is a shared instance, so it is shut down before Initialize; state left behind by
    // an earlier test is dropped first.
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
    setup.Reset();
    setup.playerCount = 2;
    for (int32_t p = 0; p < 2; ++p) {
      BattlePlayerSetup& player = setup.players[p];
      player.characterId = p;
      player.costume = 0;
      player.colour = 0;
      player.vitality = player.vitalityMax = FixedFromInt(1000);
      player.superGaugeMax = FixedFromInt(1000);
      player.revengeGaugeMax = FixedFromInt(400);
      player.stunMax = FixedFromInt(1100);
      // The files must exist under the temporary root before the request below asks the manager
      // for them.
      Write(p);
      manager->Request(CharacterRequest(p), 1);
    }
    for (int32_t p = 0; p < 2; ++p) {
      // Characters are built only after both requests, so each Setup finds its data already
      // requested.
      characters[p] = new BattleCharacter(p);
      ASSERT_EQ(characters[p]->Setup(&setup), kOk);
    }
    characters[0]->SetOpponent(characters[1]);
    characters[1]->SetOpponent(characters[0]);
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    const CharacterDataBlocks& blocks = characters[0]->GetDataBlocks();
    // Only player 0 gets an interpreter, so Frame drives player 0 alone and player 1 stays where
    // StartRound left it.
    interpreter.SetCommandData(CommandData(blocks.Get(kBlockCommon6), blocks.Size(kBlockCommon6)));
    interpreter.SetEnvironment(&environment);
    characters[0]->SetCommandInterpreter(&interpreter);
    for (BattleCharacter* character : characters) {
      character->ComputeSideToFace();
      character->FaceOpponent();
      character->SetControlEnabled(1);  // the round flow gives control at the fight's start
      // Every test starts from a request for kind 0, the stand state that the move test later
      // returns to.
      character->SetStateRequest(0, 0, -1, 1);
    }
  }
  void TearDown() override {
    // Characters are deleted before the manager shuts down, and ForgetTheBattle comes last so that
    // the next SetUp starts with no battle.
    for (BattleCharacter* character : characters) delete character;
    manager->Shutdown();
    ForgetTheBattle();
  }
  // Common, costume 0 and colour 0 are written packed by WriteEmz; the voice data is written as
  // built.
  void Write(int32_t id) {
    char path[256];
    MakeCommonPath(path, sizeof path, id);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCommon(id)));
    MakeCostumePath(path, sizeof path, id, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterCostume(id, 0)));
    MakeColourPath(path, sizeof path, id, 0, 0);
    root.Write(path, datagen::WriteEmz(datagen::BuildCharacterColour(id, 0, 0)));
    MakeVoicePath(path, sizeof path, id);
    root.Write(path, datagen::BuildCharacterVoice(id));
  }
  // One frame of player 0: input, state, move choice and start, vulnerability, script advance.
  void Frame(uint32_t input, int frames = 1) {
    BattleCharacter* c = characters[0];
    for (int i = 0; i < frames; ++i) {
      // The interpreter gets the side to face before the input is pushed, so the input is read
      // against the facing of the previous frame.
      interpreter.SetSideToFace(c->GetSideToFace());
      interpreter.PushInput(input);
      interpreter.UpdateCharges();
      c->ComputeSideToFace();
      // While stopped the state does not change, but move start, vulnerability and the script
      // still run every frame.
      if (!c->IsStopped()) c->UpdateState();
      c->TryStartMove();
      c->UpdateHoldRelease();
      c->StartQueuedMove();
      c->UpdateVulnerability();
      c->AdvanceScript(kFixedOne);
    }
  }

  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
  BattleSetup setup;
  RoundStartInfo start = {};
  BattleCharacter* characters[2] = {};
  GuardingEnvironment environment{&characters[0]};
  CommandInterpreter interpreter;
};

TEST_F(CharacterStates, StickRequestsFromStanding) {
  struct Case {
    uint32_t input;
    int32_t kind;
    int32_t value;
  } cases[] = {
      {0, 0, 0}, {R, 10, 0}, {L, 11, 0}, {D, 3, 0}, {U, 5, 0}, {U | R, 5, 2}, {U | L, 5, 4},
  };
  // Each case goes back to standing and idles for two neutral frames, so the previous case's input
  // can't combine with this one, and then gives one frame of input.
  for (const Case& c : cases) {
    characters[0]->SetStateRequest(0, 0, -1, 1);
    Frame(0, 2);
    Frame(c.input);
    EXPECT_EQ(characters[0]->GetStateKind(), c.kind) << c.input;
    // Only bits 1 and 2 of the value are compared; they tell the up directions apart: up alone
    // gives 0, up-right gives 2 and up-left gives 4.
    EXPECT_EQ(characters[0]->GetStateValue() & 6, c.value) << c.input;
  }
}

TEST_F(CharacterStates, GuardOnlyAfterAnAttackReachedTheCharacter) {
  Frame(0, 2);
  Frame(L);
  EXPECT_EQ(characters[0]->GetStateKind(), 11);  // walking back
  characters[0]->SetStateRequest(0, 0, -1, 1);
  // With attack contact set, holding back gives kind 14 and back-down gives kind 15, where without
  // contact back gave walking back (11).
  characters[0]->SetAttackContact(1);
  Frame(0, 12);  // a quick second back would be a back dash
  Frame(L);
  EXPECT_EQ(characters[0]->GetStateKind(), 14);
  Frame(L | D);
  EXPECT_EQ(characters[0]->GetStateKind(), 15);
}

TEST_F(CharacterStates, WalkingForwardWhileFacingAwayTurns) {
  BattleCharacter* c = characters[0];
  c->SetFacing(1);  // facing away from the opponent on its right
  // Kind 10 is what R gives while standing; facing away, the request becomes kind 9 and records 11
  // as the previous kind.
  c->SetStateRequest(10, 0, -1, 1);
  EXPECT_EQ(c->GetStateKind(), 9);
  EXPECT_EQ(c->GetPreviousStateKind(), 11);
}

TEST_F(CharacterStates, ControlOffOnlyStands) {
  BattleCharacter* c = characters[0];
  c->SetControlEnabled(0);
  // Mask 2047 (0x7FF) includes bit 0 and gets the stand request; 2046 (0x7FE) lacks only that bit
  // and gets nothing, so with control off only kind 0 can be requested.
  EXPECT_EQ(c->PollStateRequest(2047), 1);
  EXPECT_EQ(c->GetRequestedKind(), 0);
  EXPECT_EQ(c->PollStateRequest(2046), 0);
  Frame(R);
  EXPECT_EQ(c->GetStateKind(), 0);
}

TEST_F(CharacterStates, ButtonStartsTheMoveAndItsScript) {
  BattleCharacter* c = characters[0];
  Frame(0, 3);
  Frame(LP);
  EXPECT_EQ(c->GetStateKind(), 16);
  EXPECT_EQ(c->GetStateParam(), datagen::kSampleLightPunch);
  ASSERT_NE(c->GetCurrentMove().playing, nullptr);
  // A player outside the battle's human list commits at once: the interpreter forgets the move.
  EXPECT_EQ(c->GetCurrentMove().starting, nullptr);
  EXPECT_EQ(interpreter.GetCurrentMoveIndex(), -1);
  // The base move list is -1 while the punch plays and returns to 0 once its script has ended
  // within the forty frames.
  EXPECT_EQ(c->GetBaseMoveList(), -1);
  // The move's script ends in the stand state.
  Frame(0, 40);
  EXPECT_EQ(c->GetStateKind(), 0);
  EXPECT_EQ(c->GetBaseMoveList(), 0);
}

TEST_F(CharacterStates, SlotZeroCandidateWaitsForNeutralCancel) {
  BattleCharacter* c = characters[0];
  // A dash has a neutral cancel of 0, so a candidate in list slot 0 is not started even though LP
  // is pressed.
  c->SetStateRequest(12, 0, -1, 1);  // a dash: no list, no neutral cancel
  EXPECT_EQ(c->GetNeutralCancel(), 0);
  c->SetBaseMoveList(0);
  Frame(LP);
  EXPECT_NE(c->GetStateKind(), 16);
}

TEST_F(CharacterStates, VulnerabilityMasks) {
  BattleCharacter* c = characters[0];
  c->SetRecoveryTime(FixedFromInt(5));
  c->UpdateVulnerability();
  // With five frames of recovery all four masks are open; one frame of recovery closes mask 2, and
  // holding the opponent closes masks 1 and 3.
  EXPECT_EQ(c->GetVulnerabilityMask(0), 15u);
  EXPECT_EQ(c->GetVulnerabilityMask(1), 0x7777Fu);
  EXPECT_EQ(c->GetVulnerabilityMask(2), 7u);
  c->SetRecoveryTime(kFixedOne);
  c->UpdateVulnerability();
  EXPECT_EQ(c->GetVulnerabilityMask(2), 0u);  // not throwable right after a hit
  c->ChangeHoldingOpponent(1);
  c->SetRecoveryTime(FixedFromInt(5));
  c->UpdateVulnerability();
  EXPECT_EQ(c->GetVulnerabilityMask(1), 0u);
  EXPECT_EQ(c->GetVulnerabilityMask(3), 0u);
}

TEST(CharacterGauges, ComboScaling) {
  struct Case {
    int32_t combo;
    Fixed value;
    Fixed expected;
  } cases[] = {
      {0, FixedFromInt(100), FixedFromInt(100)}, {2, FixedFromInt(100), FixedFromInt(100)},
      {3, FixedFromInt(100), FixedFromInt(80)},  {9, FixedFromInt(100), FixedFromInt(20)},
      {10, FixedFromInt(100), FixedFromInt(10)}, {25, FixedFromInt(100), FixedFromInt(10)},
  };
  // The table pins the scaling: combos up to 2 leave 100 as it is, 3 gives 80, 9 gives 20, and
  // from 10 up the result stays at a floor of 10.
  for (const Case& c : cases) EXPECT_EQ(BattleCharacter::ScaleByCombo(c.combo, c.value), c.expected) << c.combo;
}

TEST_F(CharacterStates, SuperMoveScaleFollowsTheRevengeGauge) {
  BattleCharacter* c = characters[0];
  struct Case {
    int32_t value, maximum;
    uint32_t scriptValue;
    Fixed scale;
  } cases[] = {
      {400, 400, 0x40, kFixedOne + kFixedOne / 2},
      {300, 400, 0x40, kFixedOne + kFixedOne / 4},
      {400, 400, 0x20, kFixedOne},  // not a super move
      {200, 200, 0x40, kFixedOne},  // a maximum of one stock: no division by zero
      {100, 100, 0x40, kFixedOne},
  };
  // Only script value 0x40 takes the gauge into account: full 400/400 gives one and a half,
  // 300/400 gives one and a quarter, and maxima of 200 or 100 give exactly one.
  for (const Case& k : cases) {
    c->SetGaugeValue(kGaugeRevenge, FixedFromInt(k.value));
    // GetGauge returns a const reference, so the test casts it away to write the maximum directly.
    const_cast<CharacterGauge&>(c->GetGauge(kGaugeRevenge)).maximum = FixedFromInt(k.maximum);
    c->SetScriptValue(static_cast<int32_t>(k.scriptValue));
    c->ApplySuperMoveScale();
    Fixed scale;
    c->GetScriptScale(&scale);
    EXPECT_EQ(scale, k.scale) << k.value << "/" << k.maximum;
  }
}

TEST_F(CharacterStates, StunConditionEndsWithAGrownMaximum) {
  BattleCharacter* c = characters[0];
  const_cast<CharacterGauge&>(c->GetGauge(kGaugeStun)).maximum = FixedFromInt(1100);
  c->SetStunState(2);
  EXPECT_EQ(c->GetStunState(), 2);
  EXPECT_EQ(c->GetStunTimer(), FixedFromInt(180));
  // A hit while stunned ends the condition at once: the maximum grows by a fifth.
  c->AddStun(FixedFromInt(10), 0, 0);
  EXPECT_EQ(c->GetStunState(), 0);
  EXPECT_EQ(c->GetGauge(kGaugeStun).maximum, FixedFromInt(1320));
  EXPECT_EQ(c->GetGauge(kGaugeStun).value, 0);
  // Ending state 4 also grows the maximum, but it stops at 10000: 9500 plus a fifth would be
  // 11400.
  const_cast<CharacterGauge&>(c->GetGauge(kGaugeStun)).maximum = FixedFromInt(9500);
  c->SetStunState(4);
  EXPECT_EQ(c->GetGauge(kGaugeStun).maximum, FixedFromInt(10000));
}

TEST_F(CharacterStates, RecoveryTimeStaysZeroThroughAHitReaction) {
  BattleCharacter* c = characters[0];
  c->SetRecoveryTime(FixedFromInt(40));
  // Hit reaction kind 21 keeps the recovery count at zero whatever time was set; counting starts
  // only after the return to standing.
  c->SetStateRequest(21, 0, 0, 1);
  for (int i = 0; i < 5; ++i) c->UpdateRecoveryTime(kFixedOne);
  EXPECT_EQ(c->GetRecoveryFrames(), 0);
  c->SetStateRequest(0, 0, -1, 1);
  for (int i = 0; i < 5; ++i) c->UpdateRecoveryTime(kFixedOne);
  EXPECT_EQ(c->GetRecoveryFrames(), 5);
  // 29999.5 plus one step is 30000.5, which reads back as 30000 whole frames.
  c->SetRecoveryTime(FixedFromInt(29999) + kFixedOne / 2);
  c->UpdateRecoveryTime(kFixedOne);
  EXPECT_EQ(c->GetRecoveryFrames(), 30000);
}

}  // namespace
