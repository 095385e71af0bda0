/*
 * Plays the generated command block of each sample roster character through a CommandInterpreter,
 * pushing one input word per frame and updating charges after each one. The environment gives
 * fixed answers, apart from a move context that each test sets for distance, posture, air state
 * and super gauge. Load installs the data and the environment, faces side 0, picks base list 0 and
 * pushes four neutral frames; Script selects a move, ends it and returns its script number, or -1
 * when no move is chosen.
 */
#include <gtest/gtest.h>

#include "battle/chara/CommandInterpreter.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tools/datagen/CharacterContent.h"

namespace {

using namespace charatest;  // the input words

// The answers of a fighting character; the move context is the test's own.
class ContextEnvironment : public CommandEnvironment {
 public:
  bool FillMoveContext(int32_t, MoveContext* out) override {
    *out = context;
    return true;
  }
  // Reports 0 for option 7 and 1 for every other option.
  int32_t GetOption(int32_t, int32_t k) override { return k == 7 ? 0 : 1; }
  int32_t IsFighting() override { return 1; }
  int32_t IsCategory400Missing(int32_t) override { return 0; }
  int32_t GetGuardKind(int32_t) override { return 1; }
  int32_t IsCrouching(int32_t) override { return 0; }
  int32_t IsRecoveryShort(int32_t) override { return 0; }
  int32_t GetModeSetting(int32_t) override { return -1; }
  MoveContext context;
};

// The sample roster's command block played with the inputs a player expects.
class RosterCommands : public ::testing::Test {
 protected:
  void Load(int32_t character) {
    look = datagen::RosterLook(character);
    block = datagen::BuildCommands(look);
    ci.SetCommandData(CommandData(block.data(), static_cast<uint32_t>(block.size())));
    ci.SetEnvironment(&env);
    ci.SetSideToFace(0);
    ci.SetBaseList(0);
    // A distance of 2.0 counts as far away; the throw case below moves in to 0.6.
    env.context.distance = 2.0f;
    env.context.opponentPosture = kPostureStanding;
    Push(0, 4);
  }
  void Push(uint32_t input, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      ci.PushInput(input);
      ci.UpdateCharges();
    }
  }
  int32_t Script() {
    MoveChoice choice;
    if (!ci.SelectMove(&choice, 1)) return -1;
    const int32_t script = choice.move->scriptNumber;
    ci.EndMove(choice.move);
    return script;
  }

  datagen::CharacterLook look;
  datagen::Bytes block;
  ContextEnvironment env;
  CommandInterpreter ci;
};

TEST_F(RosterCommands, NormalsByButtonAndPosture) {
  Load(0);
  struct Case {
    uint32_t held;
    uint32_t button;
    int32_t script;
  } cases[] = {
      {0, LP, datagen::kSampleLightPunch},         {0, HP, datagen::kSampleHeavyPunch},
      {0, LK, datagen::kSampleLightKick},          {0, HK, datagen::kSampleHeavyKick},
      {D, LP, datagen::kSampleCrouchLightPunch},   {D, HK, datagen::kSampleCrouchHeavyKick},
  };
  for (const Case& c : cases) {
    Push(c.held, 3);
    Push(c.held | c.button);
    EXPECT_EQ(Script(), c.script) << c.button;
    // Thirty neutral frames between cases keep one case's inputs from adding to the next motion.
    Push(0, 30);
  }
  env.context.inAir = 1;
  ci.SetBaseList(1);  // a jump's list
  Push(LK);
  EXPECT_EQ(Script(), datagen::kSampleAirLightKick);
}

TEST_F(RosterCommands, SpecialsSuperAndThrow) {
  Load(0);
  Push(D, 2);
  Push(D | R, 2);
  Push(R);
  Push(R | LP);
  EXPECT_EQ(Script(), datagen::kSampleSpecial1);
  Push(0, 30);

  // The super needs a quarter of the super-combo gauge; without it the motion gives the special.
  for (int32_t super : {0, 250}) {
    env.context.superCombo = super;
    Push(D, 2);
    Push(D | R, 2);
    Push(R, 2);
    Push(D, 2);
    Push(D | R, 2);
    Push(R);
    Push(R | HP);
    EXPECT_EQ(Script(), super ? datagen::kSampleSuper : datagen::kSampleSpecial1) << super;
    Push(0, 30);
  }

  // Two light buttons together: a throw close up, a light normal from afar.
  env.context.distance = 0.6f;
  Push(LP | LK);
  EXPECT_EQ(Script(), datagen::kSampleThrow);
  Push(0, 30);
  env.context.distance = 2.0f;
  Push(LP | LK);
  EXPECT_NE(Script(), datagen::kSampleThrow);
}

TEST_F(RosterCommands, SecondSpecialByQuarterCircleBackOrCharge) {
  // Flavour 1 characters charge back for 45 frames and then press forward with HK; all the others
  // use a quarter circle back.
  for (int32_t character = 0; character < 19; ++character) {
    Load(character);
    if (look.flavour == 1) {
      Push(L, 45);
      Push(R);
      Push(R | HK);
    } else {
      Push(D, 2);
      Push(D | L, 2);
      Push(L);
      Push(L | HK);
    }
    EXPECT_EQ(Script(), datagen::kSampleSpecial2) << character;
  }
}

}  // namespace
