/*
 * Tests an effect-object group, which hands out at most 16 objects for the player it was built
 * for, and the module that keeps one such group per player. Objects are taken from the group,
 * spawned, set to the near state and then given a velocity, in that order, as Place does. Boxes an
 * object sets from a script record go into the pool the record names, and freeing the object
 * returns only its own boxes. Stepping the state turns an object to ending when it passes the
 * stage's far distance, when it is hit with no hitting box left, or when it falls towards the
 * ground.
 */
#include <gtest/gtest.h>

#include "battle/BattleSetup.h"
#include "battle/chara/CollisionBox.h"
#include "battle/chara/CollisionBoxPool.h"
#include "battle/chara/MovementBody.h"
#include "battle/chara/ScriptBox.h"
#include "battle/modules/BattleEffectObjects.h"
#include "battle/modules/EffectObjectGroup.h"

namespace {

// A live object of the group at a position, moving with a velocity (no script: it never ends by
// its script).
EffectObject* Place(EffectObjectGroup& group, const Vec4& position, const Vec4& velocity) {
  EffectObject* object = group.Take();
  // The -1 data index gives the object no script, so only its state checks can end it.
  object->Spawn(EffectSpawnRecord{position, -1, 0, 0, 0, 0});  // no data: stays without script
  object->SetState(kEffectNear);
  object->GetMovementBody()->SetVelocity(velocity);
  return object;
}

ScriptBoxRecord BoxOfKind(uint8_t kind) {
  ScriptBoxRecord record{};
  record.enableBit = -1;
  // The pool field picks which shared pool holds the box; GetPool(1) in the tests counts these.
  record.pool = kind;
  record.halfWidth = 0.2f;
  record.halfLength = 0.2f;
  record.pointB = -1;
  record.hitData[0] = 23;
  return record;
}

TEST(EffectObjectGroup, SeventeenthObjectIsRefusedAndFreedOnesReturn) {
  EffectObjectGroup group;
  ASSERT_TRUE(group.Build(1));
  EffectObject* taken[16];
  for (EffectObject*& object : taken) {
    object = group.Take();
    ASSERT_NE(object, nullptr);
    object->SetState(kEffectNear);
  }
  // All 16 objects are out, so the seventeenth take returns null.
  EXPECT_EQ(group.Take(), nullptr);
  EXPECT_EQ(group.CountNear(), 16);
  EXPECT_EQ(taken[3]->GetPlayerIndex(), 1);
  EXPECT_EQ(taken[3]->GetClassCode(), 10);
  EXPECT_EQ(taken[3]->GetKind(), 1);
  group.Free(taken[3]);
  EXPECT_EQ(group.GetTakenCount(), 15);
  // The freed slot is the next one handed out again.
  EXPECT_EQ(group.Take(), taken[3]);
  group.FreeAll();
  EXPECT_EQ(group.First(), nullptr);
  EXPECT_EQ(group.GetTakenCount(), 0);
}

TEST(EffectObjectGroup, ObjectsOwnTheirBoxesInTheSharedPools) {
  EffectObjectGroup group;
  ASSERT_TRUE(group.Build(0));
  EffectObject* a = Place(group, Vec4{0, 1, 0, 1}, Vec4{0, 0, 0, 0});
  EffectObject* b = Place(group, Vec4{2, 1, 0, 1}, Vec4{0, 0, 0, 0});
  const ScriptBoxRecord record = BoxOfKind(1);
  a->SetBoxFromScript(&record, 0, 1);
  b->SetBoxFromScript(&record, 0, 1);
  EXPECT_EQ(group.GetPool(1)->CountActive(), 2);
  EXPECT_TRUE(a->HasActiveBox(1));
  EXPECT_FALSE(a->HasActiveBox(3));
  a->UpdateBoxShapes();
  b->UpdateBoxShapes();
  group.Free(a);
  EXPECT_EQ(group.GetPool(1)->CountActive(), 1);  // only a's box went back
  EXPECT_TRUE(b->HasActiveBox(1));
}

TEST(EffectObjectState, FarStateAndRemovalBeyondTheStage) {
  EffectObjectGroup group;
  ASSERT_TRUE(group.Build(0));
  EffectObject* object = Place(group, Vec4{3.0f, 1.0f, 0, 1}, Vec4{0.5f, 0, 0, 0});
  const Vec4 base = {0, 0, 0, 1};
  int32_t frames = 0;
  // 3.0 -> 3.5 reaches the far distance, then on to 6.5.
  while (object->GetState() != kEffectEnding && frames < 20) {
    // Each frame runs the before step, then movement from the base, then the state check; the cap
    // of 20 frames stops the loop if ending never comes.
    object->StepBefore(kFixedOne);
    object->StepMovement(kFixedOne, base);
    object->StepState();
    ++frames;
    if (object->GetPosition()->x < 3.5f) {
      EXPECT_EQ(object->GetState(), kEffectNear);
    }
  }
  EXPECT_EQ(object->GetState(), kEffectEnding);
  EXPECT_EQ(object->GetEndReason(), kEndScriptOrStage);
  EXPECT_GE(object->GetPosition()->x, 6.5f);
}

TEST(EffectObjectState, HitEndsOnlyWhenNoHittingBoxRemains) {
  EffectObjectGroup group;
  ASSERT_TRUE(group.Build(0));
  EffectObject* object = Place(group, Vec4{0, 1, 0, 1}, Vec4{0, 0, 0, 0});
  const ScriptBoxRecord record = BoxOfKind(1);
  object->SetBoxFromScript(&record, 0, 7);
  // A hit is refused while the box set from the record is still active, and the reason falls back
  // to none.
  object->SetEndReason(kEndHit);
  object->StepState();
  EXPECT_EQ(object->GetState(), kEffectNear);
  EXPECT_EQ(object->GetEndReason(), kEndNone);
  object->DeactivateBoxes();
  object->SetEndReason(kEndHit);
  object->StepState();
  EXPECT_EQ(object->GetState(), kEffectEnding);
}

TEST(EffectObjectState, FallingBelowTheGroundEnds) {
  EffectObjectGroup group;
  ASSERT_TRUE(group.Build(0));
  // No movement step runs: the state check alone ends an object at y 0.2 that moves downward.
  EffectObject* object = Place(group, Vec4{0, 0.2f, 0, 1}, Vec4{0, -1.0f, 0, 0});
  object->StepState();
  EXPECT_EQ(object->GetState(), kEffectEnding);
  EXPECT_EQ(object->GetEndReason(), kEndGround);
}

TEST(EffectObjectModule, GroupsPerPlayerAndStateWords) {
  BattleEffectObjects module;
  BattleSetup setup;
  setup.Reset();
  setup.playerCount = 2;
  module.Load(&setup);
  ASSERT_EQ(module.GetGroupCount(), 2);
  // With two players only groups 0 and 1 exist.
  EXPECT_EQ(module.GetGroup(2), nullptr);
  // Spawning without a script is refused and leaves the group's taken count at zero.
  EXPECT_EQ(module.SpawnObject(0, EffectSpawnRecord{{0, 0, 0, 1}, -1, 0, 0, 0, 0}), nullptr);  // no script
  EXPECT_EQ(module.GetGroup(0)->GetTakenCount(), 0);
  EXPECT_EQ(module.TestStateWord(0, 0x40), 0);
  module.Unload();
  EXPECT_EQ(module.GetGroupCount(), 0);
}

}  // namespace
