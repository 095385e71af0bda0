/*
 * Checks the battle-object pieces on small hand-made inputs: 16.16 fixed-point arithmetic, how
 * MovementBody applies velocity records and integrates, the stop and shake timers, base condition
 * records, and collision boxes made from script records. The box fixtures place a CollisionBoxPool
 * inside a byte vector aligned to 64, register it on a ScriptTestOwner and release it in TearDown.
 * Within a test the order is fixed: the pool and owner mask are set first, then SetBoxFromScript
 * adds boxes, then UpdateBoxShapes recomputes their geometry from the owner's points and
 * mirroring.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/CollisionBoxPool.h"
#include "core/Fixed.h"
#include "tests/battle/chara/ScriptTestOwner.h"

namespace {

// Fixed is 16.16, so 0x10000 is 1.0 and 0x18000 is 1.5, and -1 is the smallest negative step of
// -1/65536. The last row, 0x7FFF0000, is 32767.0.
TEST(FixedPoint, ConversionsAndArithmetic) {
  struct Case {
    Fixed value;
    float asFloat;
  };
  const Case cases[] = {{0x10000, 1.0f}, {0x18000, 1.5f}, {-0x10000, -1.0f},
                        {-0x8000, -0.5f}, {-1, -1.0f / 65536.0f}, {0x7FFF0000, 32767.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FixedToFloat(c.value), c.asFloat) << c.value;
  // Float to 16.16 truncates toward zero.
  EXPECT_EQ(FixedFromFloat(1.99999f), 0x1FFFF);
  EXPECT_EQ(FixedFromFloat(-1.00001f), -0x10000);
  // 1.5 times 2.0 is 3.0, which is 0x30000, and the sign carries through to the next line.
  EXPECT_EQ(FixedMul(0x18000, 0x20000), 0x30000);
  EXPECT_EQ(FixedMul(-0x18000, 0x20000), -0x30000);
  EXPECT_EQ(FixedDiv(0x30000, 0x20000), 0x18000);
  // 1/3 in 16.16 is 65536/3 = 21845.33, which truncates to 21845 = 0x5555.
  EXPECT_EQ(FixedDiv(0x10000, 0x30000), 0x5555);
  // 64-bit intermediates: a product beyond 32 bits before the shift.
  EXPECT_EQ(FixedMul(0x20000000, 0x20000), 0x40000000);
}

// Each row seeds the body's current and previous velocity x, passes mode, value and mirrored to
// ApplyRecord, and gives the expected velocity x and the expected low four bits of the mode word.
struct ModeCase {
  const char* name;
  float start;
  float previous;
  uint32_t mode;
  float value;
  int32_t mirrored;
  float expected;
  uint32_t nibbleAfter;
};

TEST(MovementBodyModes, VelocityXByMode) {
  // Worked rows: scale with mirroring gives 2*3 = 6, so mirroring does not affect it. Add with
  // mirroring gives 2 + (-3) = -1. Mode 4 copies its sign from the current velocity (-2), or from
  // the previous velocity (-1) when the current one is 0. Mode 6 leaves velocity at 2 and puts 6
  // in the low nibble.
  const ModeCase cases[] = {
      {"set", 2.0f, 0.0f, 1, 3.0f, 0, 3.0f, 0},
      {"set mirrored", 2.0f, 0.0f, 1, 3.0f, 1, -3.0f, 0},
      {"scale", 2.0f, 0.0f, 2, 3.0f, 1, 6.0f, 0},
      {"add", 2.0f, 0.0f, 3, 3.0f, 0, 5.0f, 0},
      {"add mirrored", 2.0f, 0.0f, 3, 3.0f, 1, -1.0f, 0},
      {"signed by own", -2.0f, 0.0f, 4, 3.0f, 0, -3.0f, 0},
      {"signed by previous", 0.0f, -1.0f, 4, 3.0f, 0, -3.0f, 0},
      {"signed by previous mirrored", 0.0f, -1.0f, 4, 3.0f, 1, 3.0f, 0},
      {"signed add", -2.0f, 0.0f, 5, 3.0f, 0, -5.0f, 0},
      {"pending", 2.0f, 0.0f, 6, 3.0f, 0, 2.0f, 6},
      {"clear only", 2.0f, 0.0f, 12, 3.0f, 0, 2.0f, 0},
      {"untouched", 2.0f, 0.0f, 0, 3.0f, 0, 2.0f, 9},
  };
  for (const ModeCase& c : cases) {
    MovementBody body;
    body.SetVelocity(Vec4{c.start, 0, 0, 0});
    body.SetPreviousVelocity(Vec4{c.previous, 0, 0, 0});
    // Seeding the mode word with 9 separates the modes that clear the low nibble (expected 0) from
    // mode 0, which keeps the 9.
    body.SetModeWord(9);
    body.ApplyRecord(Vec4{c.value, 0, 0, 0}, Vec4{}, c.mode, c.mirrored);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, c.expected) << c.name;
    EXPECT_EQ(body.GetModeWord() & 15, c.nibbleAfter) << c.name;
  }
}

TEST(MovementBodyModes, PendingAccelerationAppliesWhenVelocityXChangesSign) {
  MovementBody body;
  // The first record sets velocity x to 1 and acceleration x to -1.5. The second one stores the
  // pending values, and its whole mode word is kept, as the next check shows.
  body.ApplyRecord(Vec4{1.0f, 0, 0, 0}, Vec4{-1.5f, 0, 0, 0}, 0x10001, 0);
  body.ApplyRecord(Vec4{}, Vec4{0.0f, 0, 0, 0}, 0x60000, 0);
  EXPECT_EQ(body.GetModeWord(), 0x60000u);
  Vec4 position = {};
  // Each pass latches velocity and acceleration and then steps. Step 1 moves by 1 and velocity
  // becomes 1 - 1.5 = -0.5. After that the acceleration is 0, so steps 2 and 3 each move by -0.5
  // and the mode word ends at 0.
  for (int i = 0; i < 3; ++i) {
    body.LatchVelocity();
    body.LatchAcceleration();
    body.Step(position, 1.0f);
  }
  // 1.0 -> -0.5: the sign changed in the first step, so acceleration x became the pending 0.
  EXPECT_FLOAT_EQ(body.GetVelocity().x, -0.5f);
  EXPECT_FLOAT_EQ(body.GetAcceleration().x, 0.0f);
  EXPECT_EQ(body.GetModeWord(), 0u);
  EXPECT_FLOAT_EQ(position.x, 1.0f - 0.5f - 0.5f);
}

// The lock keeps velocity y out of Advance, so y does not move, but the stored velocity y remains
// 2.
TEST(MovementBodyModes, LockFlagsHideComponentsFromTheIntegrator) {
  MovementBody body;
  body.SetVelocity(Vec4{1, 2, 3, 0});
  body.SetLockFlags(kLockVelocityY);
  Vec4 position = {};
  body.Advance(position, 1.0f);
  EXPECT_FLOAT_EQ(position.x, 1.0f);
  EXPECT_FLOAT_EQ(position.y, 0.0f);
  EXPECT_FLOAT_EQ(body.GetVelocity().y, 2.0f);
}

// 3 - 1 = 2 is still stopped. 2 - 5 would be -3 but clamps to 0. The initial field keeps the 3
// that was set.
TEST(BattleObjectTimers, StopTimerClampsAtZero) {
  ScriptTestOwner object;
  object.SetStopTimer(FixedFromInt(3));
  EXPECT_TRUE(object.IsStopped());
  object.TickStopTimer(FixedFromInt(1));
  EXPECT_TRUE(object.IsStopped());
  object.TickStopTimer(FixedFromInt(5));
  Fixed remaining;
  object.GetStopTimer(&remaining);
  EXPECT_EQ(remaining, 0);
  EXPECT_FALSE(object.IsStopped());
  EXPECT_EQ(object.GetStopTimerState().initial, FixedFromInt(3));
}

// SetShakeTimer records the object's mirrored value (1) as the direction, and a tick equal to the
// full duration ends the shake.
TEST(BattleObjectTimers, ShakeRemembersTheSide) {
  ScriptTestOwner object;
  object.mirrored = 1;
  object.SetShakeTimer(FixedFromInt(2));
  EXPECT_TRUE(object.IsShaking());
  EXPECT_EQ(object.GetShakeTimerState().direction, 1);
  object.TickShakeTimer(FixedFromInt(2));
  EXPECT_FALSE(object.IsShaking());
}

TEST(BattleObjectConditions, BaseKinds) {
  ScriptTestOwner object;
  // Flag word 0 becomes 1 and flag word 1 becomes 2. The table rows are (kind, argument, expected
  // result) against these values.
  object.SetConditionFlags(0, 1, 0);
  object.SetConditionFlags(1, 2, 0);
  struct Case {
    uint16_t kind;
    uint16_t argument;
    int32_t expected;
  };
  const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {2, 1, 1}, {2, 0, 0},
                        {3, 0, 0}, {3, 1, 0}, {5, 0, 0}, {12, 0, 1}, {13, 0, 0}};
  for (const Case& c : cases) {
    const datagen::Bytes record = datagen::ConditionElement(c.kind, c.argument, -1, -1);
    EXPECT_EQ(object.TestBaseCondition(record.data()), c.expected) << c.kind << "/" << c.argument;
  }
  // After the flags change, the kind 3 / argument 0 record goes from 0 to 1.
  object.SetConditionFlags(0, 0, 3);
  const datagen::Bytes none = datagen::ConditionElement(3, 0, -1, -1);
  EXPECT_EQ(object.TestBaseCondition(none.data()), 1);
}

// Reserves BlockSize plus 64 bytes so that a 64-aligned start still leaves room for a full pool of
// 64 boxes. Pool index 1 is registered and the owner mask is set before any box is added.
class BoxPoolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    block.resize(CollisionBoxPool::BlockSize(64, sizeof(ScriptBoxData)) + 64);
    // Adding 63 and clearing the low six bits rounds up to a multiple of 64. For example, 0x1005
    // becomes 0x1044, and masking gives 0x1040.
    void* aligned = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block.data()) + 63) & ~uintptr_t{63});
    pool = CollisionBoxPool::Create(64, aligned, sizeof(ScriptBoxData));
    object.SetBoxPool(1, pool);
    object.SetBoxOwnerMask(1);
  }
  // The pool lives inside block, so it is released before the fixture's vector storage is freed.
  void TearDown() override { CollisionBoxPool::Release(pool); }

  // Builds a pool-1 box record with datagen and copies its bytes into a ScriptBoxRecord. The tests
  // pass -1 for a record that is not gated by an enable bit.
  ScriptBoxRecord Record(int8_t enableBit) {
    datagen::BoxElementSpec spec;
    spec.enableBit = enableBit;
    spec.pool = 1;
    const datagen::Bytes bytes = datagen::BoxElement(spec);
    ScriptBoxRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
  }

  std::vector<uint8_t> block;
  CollisionBoxPool* pool = nullptr;
  ScriptTestOwner object;
};

// Repeating the key 0x10002 leaves one box with fresh at 0, while the new key 0x10003 adds a
// second box. The first call also clears condition flag word 1 from 5 to 0.
TEST_F(BoxPoolFixture, SameKeyRefreshesTheBoxInsteadOfAddingOne) {
  const ScriptBoxRecord record = Record(-1);
  object.SetConditionFlags(1, 5, 0);
  object.SetBoxFromScript(&record, 0x12, 0x10002);
  EXPECT_EQ(object.GetConditionFlags(1), 0u);
  object.SetBoxFromScript(&record, 0x12, 0x10002);
  ASSERT_EQ(pool->GetUsedCount(), 1);
  auto* data = static_cast<ScriptBoxData*>(pool->GetFirst()->GetUserData());
  EXPECT_EQ(data->fresh, 0);
  EXPECT_EQ(data->key, 0x10002);
  EXPECT_EQ(data->hitClass, 0x12);
  EXPECT_EQ(data->owner, &object);
  object.SetBoxFromScript(&record, 0x12, 0x10003);
  EXPECT_EQ(pool->GetUsedCount(), 2);
}

TEST_F(BoxPoolFixture, EnableBitGatesCreation) {
  // With 1<<4 given to SetBoxEnableMask, a record gated on bit 4 creates nothing and an ungated
  // one does. ReleaseBoxes then empties the pool and leaves the mask at all ones.
  object.SetBoxEnableMask(0, 1u << 4);
  const ScriptBoxRecord gated = Record(4);
  object.SetBoxFromScript(&gated, 0, 1);
  EXPECT_EQ(pool->GetUsedCount(), 0);
  const ScriptBoxRecord always = Record(-1);
  object.SetBoxFromScript(&always, 0, 2);
  EXPECT_EQ(pool->GetUsedCount(), 1);
  object.ReleaseBoxes();
  EXPECT_EQ(pool->GetUsedCount(), 0);
  EXPECT_EQ(object.GetBoxEnableMask(), 0xFFFFFFFFu);
}

TEST_F(BoxPoolFixture, CoincidingPointsGiveAnUprightRectangleAroundPointPlusOffset) {
  datagen::BoxElementSpec spec;
  spec.pool = 1;
  spec.offsetX = 0.5f;
  spec.offsetY = 0.25f;
  spec.halfWidth = 0.2f;
  spec.halfLength = 0.1f;
  spec.pointA = 3;
  const datagen::Bytes bytes = datagen::BoxElement(spec);
  ScriptBoxRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  object.SetBoxFromScript(&record, 0, 1);
  object.UpdateBoxShapes();  // every point of the test object sits at the origin
  const CollisionBox* box = pool->GetFirst();
  // Own axes: axis (0, 1), side = axis x z = (1, 0): the offset is (0.5, 0.25).
  EXPECT_FLOAT_EQ(box->GetCentre().x, 0.5f);
  EXPECT_FLOAT_EQ(box->GetCentre().y, 0.25f);
  // The corners are the centre plus or minus the half sizes: (0.5-0.2, 0.25+0.1) = (0.3, 0.35) and
  // (0.5+0.2, 0.25-0.1) = (0.7, 0.15).
  EXPECT_FLOAT_EQ(box->GetCorner(0).x, 0.3f);
  EXPECT_FLOAT_EQ(box->GetCorner(0).y, 0.35f);
  EXPECT_FLOAT_EQ(box->GetCorner(2).x, 0.7f);
  EXPECT_FLOAT_EQ(box->GetCorner(2).y, 0.15f);
}

TEST(BattleObjectMovement, EntryFlagsKeepOnlyTheComponentsTheyName) {
  using namespace datagen;
  // Only the two keep flags are named. The test expects every other current component to be zeroed
  // and the playback speed to be reset to one.
  ScriptBlockSpec spec = {{Entry(5, kEntryKeepVelocityY | kEntryKeepAccelerationX, {})}, {}};
  datagen::Bytes block = WriteActionScript(spec);
  ScriptTestOwner object;
  ActionScriptPlayer player;
  player.Bind(block.data(), &object);
  object.SetScriptPlayer(&player);
  MovementBody* body = object.GetMovementBody();
  // The first record sets the current values and the second sets the pending ones. The test then
  // expects velocity y 2 and acceleration x 3 to survive, along with pending velocity y 6.
  body->ApplyRecord(Vec4{1, 2, 0, 0}, Vec4{3, 4, 0, 0}, 0x110011, 0);
  body->ApplyRecord(Vec4{5, 6, 0, 0}, Vec4{7, 8, 0, 0}, 0x880088, 0);
  player.SetSpeed(FixedFromInt(2));
  object.PlayMotion(0);
  object.ApplyMovementFlags();
  Fixed speed;
  player.GetSpeed(&speed);
  EXPECT_EQ(speed, kFixedOne);
  EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);
  EXPECT_FLOAT_EQ(body->GetVelocity().y, 2.0f);
  EXPECT_FLOAT_EQ(body->GetAcceleration().x, 3.0f);
  EXPECT_FLOAT_EQ(body->GetAcceleration().y, 0.0f);
  EXPECT_FLOAT_EQ(body->GetPendingVelocity().y, 6.0f);
  EXPECT_EQ(body->GetModeWord(), 0x080080u);
}

}  // namespace

namespace {

// Two pools of 16 boxes each, at indices 0 and 1, sharing one owner. Add gives each record a new
// key, so every call creates a box rather than refreshing one, and it returns that pool's last
// box.
class ShapeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int k = 0; k < 2; ++k) {
      blocks[k].resize(CollisionBoxPool::BlockSize(16, sizeof(ScriptBoxData)) + 64);
      void* aligned =
          reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(blocks[k].data()) + 63) & ~uintptr_t{63});
      pools[k] = CollisionBoxPool::Create(16, aligned, sizeof(ScriptBoxData));
      object.SetBoxPool(k, pools[k]);
    }
    object.SetBoxOwnerMask(1);
  }
  void TearDown() override {
    for (CollisionBoxPool* pool : pools) CollisionBoxPool::Release(pool);
  }
  // The half sizes are fixed at width 0.1 and length 0.2, so the attack box's corner x-difference
  // is 2 * 0.1 = 0.2 and its top corner is 0.2 beyond the offset centre.
  const CollisionBox* Add(uint8_t pool, int8_t a, int8_t b, float ox, float oy, uint8_t flags) {
    datagen::BoxElementSpec spec;
    spec.pool = pool;
    spec.pointA = a;
    spec.pointB = b;
    spec.offsetX = ox;
    spec.offsetY = oy;
    spec.halfWidth = 0.1f;
    spec.halfLength = 0.2f;
    spec.flags = flags;
    const datagen::Bytes bytes = datagen::BoxElement(spec);
    ScriptBoxRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    object.SetBoxFromScript(&record, 0, ++key);
    return pools[pool]->GetLast();
  }

  std::vector<uint8_t> blocks[2];
  CollisionBoxPool* pools[2] = {};
  ScriptTestOwner object;
  int32_t key = 0;
};

TEST_F(ShapeFixture, BoxesFollowTheirPointsOffsetsAndTheFront) {
  object.SetPosition(Vec4{1.0f, 0.0f, 0.0f, 1.0f});
  object.points[0] = Vec4{1.4f, 1.0f, 0.0f, 1.0f};  // the waist, in front of the position
  object.points[1] = Vec4{2.0f, 1.0f, 0.0f, 1.0f};
  object.points[2] = Vec4{2.0f, 2.0f, 0.0f, 1.0f};
  object.previousPoints[1] = Vec4{1.0f, 1.0f, 0.0f, 1.0f};
  // Pool 1: from point 1 up to point 2, offset 0.5 along the box's own axis (world y here).
  const CollisionBox* attack = Add(1, 1, 2, 0.0f, 0.5f, 0);
  // Pool 0: the same points, flattened onto the owner's front x (1.4).
  const CollisionBox* contact = Add(0, 1, 2, 0.0f, 0.0f, 0);
  // Pool 1 with a world offset of x 0.3.
  const CollisionBox* world = Add(1, 1, -1, 0.3f, 0.0f, kBoxOffsetInWorldAxes);
  object.UpdateBoxShapes();

  // The centre is the midpoint of (2,1) and (2,2), which is (2,1.5), plus 0.5 along the axis,
  // giving (2,2). The corner y is 2 + 0.5 + 0.2 = 2.7.
  EXPECT_NEAR(attack->GetCentre().x, 2.0f, 1e-6f);
  EXPECT_NEAR(attack->GetCentre().y, 2.0f, 1e-6f);  // mid of 1..2 plus 0.5
  EXPECT_NEAR(attack->GetCorner(0).y, 2.7f, 1e-6f);  // Q + 0.5 + half length
  EXPECT_NEAR(attack->GetCorner(1).x - attack->GetCorner(0).x, 0.2f, 1e-6f);
  EXPECT_NEAR(contact->GetCentre().x, 1.4f, 1e-6f);
  // Point 1 at (2,1) plus the world x offset 0.3 gives (2.3, 1).
  EXPECT_NEAR(world->GetCentre().x, 2.3f, 1e-6f);
  EXPECT_NEAR(world->GetCentre().y, 1.0f, 1e-6f);
  // Motion: (Q - position) - (previous point A - previous position) = (1, 2) - (1, 1), as a unit.
  const auto* data = static_cast<const ScriptBoxData*>(attack->GetUserData());
  EXPECT_NEAR(data->motionDirection.x, 0.0f, 1e-6f);
  EXPECT_NEAR(data->motionDirection.y, 1.0f, 1e-6f);

  // Mirrored: x offsets turn round, points swap partners, the front is the smaller x.
  object.mirrored = 1;
  // The same box pointers are read again after the flip, because UpdateBoxShapes rewrites the
  // existing boxes.
  object.UpdateBoxShapes();
  EXPECT_NEAR(contact->GetCentre().x, 1.0f, 1e-6f);
  EXPECT_NEAR(world->GetCentre().x, 1.7f, 1e-6f);   // point 2 (partner of 1) x 2.0 - 0.3
  EXPECT_NEAR(world->GetCentre().y, 2.0f, 1e-6f);
}

}  // namespace
