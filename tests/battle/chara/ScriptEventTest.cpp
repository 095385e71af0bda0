#include <cmath>
#include <cstring>

#include "battle/chara/ActionScriptFormat.h"
#include "tests/battle/chara/CharaTestSupport.h"
#include "tests/battle/chara/TwoFighters.h"

namespace {

template <typename... Words>
std::vector<uint8_t> Record(Words... words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : {static_cast<uint32_t>(words)...}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

using charatest::ScriptCommand;

// The attacker plays a block whose script 5 (the jump the leaps copy) rises with no speed, so a
// leap onto the opponent comes down at once, and whose script 3 is a short pose for holds.
class ScriptEvents : public fighters::TwoFighters {
 protected:
  std::vector<uint8_t> AttackBlock() override {
    datagen::ScriptBlockSpec spec;
    spec.entries.resize(6);
    for (datagen::ScriptEntrySpec& entry : spec.entries) entry.length = 20;
    spec.entries[5].tracks = {{5, {{0, 1, datagen::MovementElement(0.0f, 0.0f, 0x110011, 0.0f, -0.01f)}}}};
    spec.sizeTable.assign(28 * 6, 0.1f);
    return datagen::WriteActionScript(spec);
  }
  int32_t Test(BattleCharacter* c, uint16_t kind, uint16_t arg) {
    const uint8_t record[8] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8),
                               static_cast<uint8_t>(arg), static_cast<uint8_t>(arg >> 8), 0xFF, 0xFF, 0xFF, 0xFF};
    return c->TestScriptCondition(record);
  }
  void Run(BattleCharacter* c, const std::vector<uint8_t>& command) { c->ExecuteScriptCommand(command.data()); }
};

TEST_F(ScriptEvents, MoveListWindowsFillFifteenEntriesAndCloseUnlessRefreshed) {
  BattleCharacter* c = defender();
  c->AdvanceScript(0);  // the script's first frame has run
  c->OnScriptFrame();
  const std::vector<uint8_t> window = Record(0, 3);
  for (int32_t key = 1; key <= 16; ++key) c->OnWindowTrack(window.data(), key);
  for (int32_t i = 1; i <= 15; ++i) {
    EXPECT_EQ(c->GetMoveListEntry(i)->ownerKey, i);  // the lowest free entry each time
    EXPECT_EQ(c->GetMoveListEntry(i)->list, 3);
    EXPECT_EQ(c->GetMoveListEntry(i)->active, 1);
    EXPECT_GE(c->GetMoveListEntry(i)->slotId, 1);
  }
  // The next frame refreshes only window 4; the others close once the frame's tracks are done.
  c->OnScriptFrame();
  c->OnWindowTrack(window.data(), 4);
  c->AdvanceScript(0);
  for (int32_t i = 1; i <= 15; ++i) {
    EXPECT_EQ(c->GetMoveListEntry(i)->ownerKey, i == 4 ? 4 : -1) << i;
  }
  // A window without a key is never opened.
  c->OnWindowTrack(window.data(), -1);
  EXPECT_EQ(c->GetMoveListEntry(1)->ownerKey, -1);
}

TEST_F(ScriptEvents, CancelWindowsOpenWhileRefreshed) {
  BattleCharacter* c = defender();
  const std::vector<uint8_t> cancel = Record(0x40000000u, 2);
  c->AdvanceScript(0);  // the script's first frame has run
  c->OnScriptFrame();
  c->OnWindowTrack(cancel.data(), 7);
  EXPECT_EQ(c->GetCancelWindow(0)->listIndex, 2);
  EXPECT_EQ(c->GetCancelWindow(0)->active, 1);
  EXPECT_EQ(c->GetMoveListEntry(1)->ownerKey, -1);  // not a move-list window
  c->OnScriptFrame();
  c->OnWindowTrack(cancel.data(), 7);
  c->AdvanceScript(0);
  EXPECT_EQ(c->GetCancelWindow(0)->ownerKey, 7);
  c->OnScriptFrame();
  c->AdvanceScript(0);
  EXPECT_EQ(c->GetCancelWindow(0)->ownerKey, -1);
  EXPECT_EQ(c->GetCancelWindow(0)->listIndex, -1);
}

TEST_F(ScriptEvents, MasksAndBoxAdjustments) {
  BattleCharacter* c = defender();
  c->UpdateVulnerability();
  c->OnScriptFrame();
  const std::vector<uint8_t> mask = Record(1, 0x0000Fu);
  c->OnMaskTrack(mask.data());
  EXPECT_EQ(c->GetEffectiveMask(1), c->GetVulnerabilityMask(1) & 0xFu);
  EXPECT_EQ(c->GetEffectiveMask(3), c->GetVulnerabilityMask(3));
  // x 0.1, y 0.2, width 0.3, height 0.4, part 5, value 9.
  float values[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  uint8_t keyed[32] = {};
  std::memcpy(&keyed[0], &values[0], 8);
  std::memcpy(&keyed[12], &values[2], 8);
  const int16_t part = 5, value = 9;
  std::memcpy(&keyed[24], &part, 2);
  std::memcpy(&keyed[26], &value, 2);
  c->OnKeyedTrack(keyed, 0x20001);
  const BodyBoxAdjustment* adjustment = c->GetBoxAdjustment(0);
  EXPECT_EQ(adjustment->active, 1);
  EXPECT_EQ(adjustment->part, 5);
  EXPECT_EQ(adjustment->flags, 9u);
  EXPECT_EQ(adjustment->offsetY, 0.2f);
  EXPECT_EQ(adjustment->halfHeight, 0.4f);
  c->OnScriptFrame();
  EXPECT_EQ(c->GetBoxAdjustment(0)->active, 0);
  c->OnKeyedTrack(keyed, 0x20001);  // the same key is refreshed, not added again
  EXPECT_EQ(c->GetBoxAdjustment(0)->active, 1);
  EXPECT_EQ(c->GetBoxAdjustment(1)->key, -1);
}

TEST_F(ScriptEvents, Conditions) {
  BattleCharacter* c = defender();
  struct Case {
    uint16_t kind;
    uint16_t arg;
    int32_t result;
  } cases[] = {
      {0, 0, 1},       {5, 0, 0},        {13, 0, 0},      {3, 0, 1},  {1, 0, 0},
      {9, 3000, 1},    {9, 2999, 0},     // the opponent stands 3.0 away
      {12, 0, 0},      {11, 0, 0},       {6, 0, 0},       {7, 0, 0},  {8, 0, 0}, {8, 1, 0},
  };
  for (const Case& t : cases) EXPECT_EQ(Test(c, t.kind, t.arg), t.result) << t.kind << " " << t.arg;
  c->SetConditionFlags(0, 1, 0);
  EXPECT_EQ(Test(c, 1, 0), 1);
  EXPECT_EQ(Test(c, 3, 0), 0);
  attacker()->SetKnockedOut(1);
  EXPECT_EQ(Test(c, 12, 0), 1);
  c->SetWallContact(2);  // the right wall is in front of a character facing side 0
  EXPECT_EQ(Test(c, 8, 0), 0);
  c->SetWallContact(1);  // left wall, behind the character facing right
  EXPECT_EQ(Test(c, 8, 0), 1);
}

TEST_F(ScriptEvents, GaugeAndSpeedCommands) {
  BattleCharacter* c = defender();
  c->SetGaugeValue(kGaugeVitality, FixedFromInt(500));
  Run(c, ScriptCommand(0, 18, {100, 50, 20, 30}));
  EXPECT_EQ(c->GetGauge(kGaugeVitality).value, FixedFromInt(600));
  EXPECT_EQ(c->GetGauge(kGaugeSuper).value, FixedFromInt(50));
  EXPECT_EQ(c->GetGauge(kGaugeRevenge).value, FixedFromInt(20));
  EXPECT_EQ(c->GetGauge(kGaugeStun).value, FixedFromInt(30));
  Run(c, ScriptCommand(0, 18, {0, -20, -5, -10}));
  EXPECT_EQ(c->GetGauge(kGaugeSuper).value, FixedFromInt(30));
  EXPECT_EQ(c->GetGauge(kGaugeRevenge).value, FixedFromInt(15));
  EXPECT_EQ(c->GetGauge(kGaugeStun).value, FixedFromInt(20));
  // Extreme words are held to the gauge's range.
  Run(c, ScriptCommand(0, 18, {0, INT32_MIN, 0, 0}));
  EXPECT_EQ(c->GetGauge(kGaugeSuper).value, 0);
  // While the move's buttons are held, the script runs at an eighth.
  Run(c, ScriptCommand(0, 16, {}));
  EXPECT_EQ(c->GetScriptTimeScale(), 8192);
  // Kinds 3, 4 and above 19 of type 0 do nothing at all.
  c->SetScriptTimeScale(kFixedOne);
  for (uint16_t kind : {3, 4, 20, 300}) Run(c, ScriptCommand(0, kind, {1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(c->GetScriptTimeScale(), kFixedOne);
  EXPECT_EQ(c->GetGauge(kGaugeVitality).value, FixedFromInt(600));
}

TEST_F(ScriptEvents, LeapOntoTheOpponentWithAFlatJumpDividesByOneFrame) {
  BattleCharacter* c = attacker();
  const float before = c->GetPosition()->x;
  const float target = defender()->GetPosition()->x;
  Run(c, ScriptCommand(0, 12, {}));
  c->StepMovement(kFixedOne);
  // The jump's arc gives 0 frames in the air: the whole way in one frame, not a division by 0.
  EXPECT_NEAR(c->GetPosition()->x, target, 1e-4f);
  EXPECT_NE(before, target);
  // The leap at the opponent from the ground at a flat jump has no time either.
  Run(c, ScriptCommand(0, 14, {}));
  EXPECT_TRUE(std::isfinite(c->GetMovementBody()->GetVelocity().x));
}

TEST_F(ScriptEvents, OpponentControlHoldsAndReleases) {
  BattleCharacter* thrower = attacker();
  BattleCharacter* held = defender();
  const std::vector<uint8_t> hold = Record(1, 3, 0, 0);
  thrower->OnOpponentTrack(hold.data());
  EXPECT_EQ(held->IsHeldByOpponent(), 1);
  EXPECT_EQ(thrower->IsHoldingOpponent(), 1);
  EXPECT_EQ(held->GetStateKind(), 24);
  // The held character plays the thrower's script 3.
  EXPECT_EQ(held->GetScriptPlayer(), held->GetOwnScriptPlayer(1));
  EXPECT_EQ(held->GetScriptEntryIndex(), 3);
  const std::vector<uint8_t> attach = Record(3, 0, 7, 9);
  thrower->OnOpponentTrack(attach.data());
  EXPECT_EQ(held->GetHoldParameters()[0], 1);
  EXPECT_EQ(held->GetHoldParameters()[1], 9);
  EXPECT_EQ(held->GetHoldParameters()[2], 7);
  const std::vector<uint8_t> release = Record(0, 0, 0, 0);
  thrower->OnOpponentTrack(release.data());
  EXPECT_EQ(held->IsHeldByOpponent(), 0);
  EXPECT_EQ(thrower->IsHoldingOpponent(), 0);
}

TEST_F(ScriptEvents, ArmourWindowsNeedTheirMaskBit) {
  BattleCharacter* c = defender();
  const uint8_t armour[8] = {0xFF, 0xFF, 0xFF, 0xFF, 5, 2, 1, 0};
  c->SetScriptMask(0, 1u << 5);
  c->OnKeyedMaskTrack(armour, 0x30000);
  EXPECT_EQ(c->GetArmourWindow(0).active, 0);
  c->SetScriptMask(1u << 5, 0);
  c->OnKeyedMaskTrack(armour, 0x30000);
  EXPECT_EQ(c->GetArmourWindow(0).active, 1);
  EXPECT_EQ(c->GetArmourWindow(0).partMask, 0x7777Fu);  // only the body's parts
  EXPECT_EQ(c->GetArmourWindow(0).level, 2);
  EXPECT_EQ(c->GetArmourWindow(0).count, 1);
}

}  // namespace

namespace {

TEST_F(ScriptEvents, MoveSoundsOfTheFirstFrameWaitForTheCommit) {
  BattleCharacter* c = defender();
  for (int i = 0; i < 3; ++i) {
    interpreter.SetSideToFace(c->GetSideToFace());
    interpreter.PushInput(i == 2 ? 0x10u : 0u);  // a light punch
  }
  ASSERT_EQ(c->TryStartMove(), 1);
  c->StartQueuedMove();
  ASSERT_EQ(c->GetStateKind(), 16);
  ASSERT_NE(c->GetCurrentMove().starting, nullptr);
  Run(c, ScriptCommand(2, 0, {141}));  // not a move sound: plays at once
  EXPECT_EQ(c->GetPendingMoveSound(), -1);
  Run(c, ScriptCommand(2, 1, {139}));
  EXPECT_EQ(c->GetPendingMoveSound(), 139);
  Run(c, ScriptCommand(0, 1, {23}));
  EXPECT_EQ(c->GetPendingMoveVoice(), 23);
  Run(c, ScriptCommand(6, 20, {}));
  EXPECT_EQ(c->GetPendingMoveEffect(), 20);
  c->CommitMove();
  EXPECT_EQ(c->GetPendingMoveSound(), -1);
  EXPECT_EQ(c->GetPendingMoveVoice(), -1);
  EXPECT_EQ(c->GetPendingMoveEffect(), -1);
  EXPECT_EQ(c->GetVoiceKind(), 0);  // voice 23 is of kind 0
  // Once committed, the same cue plays at once.
  Run(c, ScriptCommand(2, 0, {139}));
  EXPECT_EQ(c->GetPendingMoveSound(), -1);
}

}  // namespace
