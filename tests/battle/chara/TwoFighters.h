/*
 * SetUp follows a fixed order: the character files are written and requested, the setup and fight
 * phase are installed, then both characters are built, paired as opponents and started in the
 * round. The defender's command interpreter reads the common block's command data, and it asks
 * Environment for the rest of the battle context. Tests then drive the defender's stick with Hold.
 * Hit or ReceiveOnly build one attack box on the attacker and have the defender receive it.
 */
#pragma once
// Two generated sample characters in the fight phase of a setup made directly active: damage level
// 1, chip on guard, the stun condition allowed, every other option 0. Player 0 defends and reads its
// stick through an interpreter; player 1 attacks, optionally with a script block of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/chara/ActionScriptPlayer.h"
#include "battle/chara/BattleCharacter.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/CommandInterpreter.h"
#include "core/Result.h"
#include "tests/battle/ForgetTheBattle.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/io/TempDataRoot.h"
#include "tools/datagen/ActionScriptWriter.h"
#include "tools/datagen/CharacterContent.h"
#include "tools/datagen/CompressWriters.h"

namespace fighters {

class Environment : public CommandEnvironment {
 public:
  explicit Environment(BattleCharacter** character) : character_(character) {}
  // The environment holds a pointer to the array slot, not to the character, so it can be built
  // before SetUp fills characters[0] and still reach it later.
  bool FillMoveContext(int32_t, MoveContext* context) override { return (*character_)->FillMoveContext(context); }
  // Option 7 reads as 0 and every other option as 1.
  int32_t GetOption(int32_t, int32_t k) override { return k == 7 ? 0 : 1; }
  int32_t IsFighting() override { return 1; }
  int32_t IsCategory400Missing(int32_t) override { return 0; }
  int32_t GetGuardKind(int32_t) override { return -1; }
  int32_t IsCrouching(int32_t) override { return 0; }
  int32_t IsRecoveryShort(int32_t) override { return 0; }
  int32_t GetModeSetting(int32_t) override { return -1; }

 private:
  BattleCharacter** character_;
};

class TwoFighters : public ::testing::Test {
 protected:
  // The attacker's script block for the test (empty: the generated character's own).
  virtual std::vector<uint8_t> AttackBlock() { return {}; }
  void SetUp() override {
    manager = CharacterDataManager::Instance();
    // Shutting down first restarts a manager left running by an earlier test, so Initialize starts
    // from empty.
    manager->Shutdown();
    ASSERT_EQ(manager->Initialize(), kOk);
    setup.Reset();
    setup.playerCount = 2;
    setup.commonWord = 1;  // damage level 1: factor 1.0
    for (int32_t p = 0; p < 2; ++p) {
      BattlePlayerSetup& player = setup.players[p];
      player.characterId = p;
      player.costume = 0;
      player.colour = 0;
      player.playerKind = 0;  // two humans: moves are committed at their second frame
      player.vitality = player.vitalityMax = FixedFromInt(1000);
      player.recoverableVitality = player.recoverableVitalityMax = FixedFromInt(1000);
      player.superGaugeMax = FixedFromInt(1000);
      player.revengeGaugeMax = FixedFromInt(400);
      player.stunMax = FixedFromInt(1100);
      for (int32_t& option : player.options) option = 0;
      player.options[23] = 1;
      player.options[25] = 1;
      // The files are written before the request, so the request finds them under the temporary
      // data root.
      Write(p);
      manager->Request(charatest::CharacterRequest(p), 1);
    }
    // The setup and the fight phase are installed before the characters are built, since each
    // character's Setup reads this same setup.
    BattleSystem::Instance().UseSetupDirectly(setup);
    BattleSystem::Instance().SetPhase(kPhaseFight);
    for (int32_t p = 0; p < 2; ++p) {
      characters[p] = new BattleCharacter(p);
      ASSERT_EQ(characters[p]->Setup(&setup), kOk);
    }
    // Opponents are linked before StartRound, and both characters start from the same
    // RoundStartInfo.
    characters[0]->SetOpponent(characters[1]);
    characters[1]->SetOpponent(characters[0]);
    start.setup = &setup;
    for (BattleCharacter* character : characters) character->StartRound(&start);
    const CharacterDataBlocks& blocks = characters[0]->GetDataBlocks();
    // The interpreter takes its command data from the defender's common command block.
    interpreter.SetCommandData(CommandData(blocks.Get(kBlockCommon6), blocks.Size(kBlockCommon6)));
    interpreter.SetEnvironment(&environment);
    defender()->SetCommandInterpreter(&interpreter);
    for (BattleCharacter* character : characters) {
      character->ComputeSideToFace();
      character->FaceOpponent();
      character->SetControlEnabled(1);
      character->SetStateRequest(0, 0, -1, 1);
    }
    // The block is kept in a member, so the bytes handed to Bind stay alive until TearDown; an
    // empty block leaves the generated script unbound.
    block = AttackBlock();
    if (!block.empty()) {
      attacker()->GetOwnScriptPlayer(1)->Bind(block.data(), attacker(), static_cast<uint32_t>(block.size()));
    }
  }
  void TearDown() override {
    // The characters are deleted before the manager shuts down, and the global battle state is
    // dropped last.
    for (BattleCharacter* character : characters) delete character;
    manager->Shutdown();
    ForgetTheBattle();
  }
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
  BattleCharacter* defender() { return characters[0]; }
  BattleCharacter* attacker() { return characters[1]; }
  // One input word is pushed per frame, and the side to face is refreshed before each push so
  // directions are read relative to the defender's current facing.
  void Hold(uint32_t input, int frames) {
    for (int i = 0; i < frames; ++i) {
      interpreter.SetSideToFace(defender()->GetSideToFace());
      interpreter.PushInput(input);
    }
  }
  // One attack box of the attacker, of the given pool, height and damage set, reaching the
  // defender's waist; then the reaction and the result, as "CHR EXEC" runs them.
  void Hit(uint8_t pool = 1, uint8_t height = 0, int32_t set = 0, int32_t serial = -1, uint8_t hitClass = 0) {
    ReceiveOnly(pool, height, set, serial, hitClass);
    defender()->ApplyHitReaction();
    defender()->ApplyHitResult();
  }
  void ReceiveOnly(uint8_t pool, uint8_t height, int32_t set, int32_t serial, uint8_t hitClass) {
    datagen::BoxElementSpec spec;
    spec.pool = pool;
    spec.hitLevel = height;
    spec.damageSet = set;
    const datagen::Bytes bytes = datagen::BoxElement(spec);
    ScriptBoxRecord record;
    // Copies sizeof(ScriptBoxRecord) bytes, so the generated element must be at least that long.
    std::memcpy(&record, bytes.data(), sizeof record);
    // With the default serial of -1, the counter is pre-incremented, giving 1 on the first call
    // and 2 on the next. An explicit serial of 0 or more is used as given and leaves the counter
    // alone.
    attacker()->SetScriptIndex(serial >= 0 ? serial : ++serial_);
    attacker()->SetAttackFacing(attacker()->GetEffectiveFacing());  // as the attack pass records it
    // Earlier boxes are released before the new one is set, so that GetFirst on the pool finds the
    // box just made.
    attacker()->ReleaseBoxes();
    attacker()->SetBoxFromScript(&record, hitClass, 0x10000);
    CollisionBox* box = attacker()->GetBoxPool(pool)->GetFirst();
    ASSERT_NE(box, nullptr);
    defender()->ReceiveHit(box, 1u << 1);
  }
  Fixed Gauge(BattleCharacter* c, int32_t g) { return c->GetGauge(g).value; }

  TempDataRoot root;
  CharacterDataManager* manager = nullptr;
  BattleSetup setup;
  RoundStartInfo start = {};
  BattleCharacter* characters[2] = {};
  // Built with the address of characters[0]; characters is declared above this member, so the
  // array exists first.
  Environment environment{&characters[0]};
  CommandInterpreter interpreter;
  std::vector<uint8_t> block;
  // The last serial handed out by ReceiveOnly when no serial is given.
  int32_t serial_ = 0;
};

}  // namespace fighters
