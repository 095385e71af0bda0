/*
 * Tests pose evaluation and constraint solving on a model instance built from a generated file
 * that has a skeleton and no mesh list. Each test writes a skeleton spec through datagen, creates
 * an instance, edits per-node channels, calls EvaluateNodes and, where constraints exist, SolveIk
 * afterwards. It then checks rows of the world matrices: row 3 is read as the node's position and
 * rows 0-2 as its axes. The fixture holds both the file bytes and the instance and deletes
 * whatever instance it still holds on teardown, so a test that rebuilds deletes the old instance
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ModelFixture.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"

namespace {

// Bind matrices in BlendRig take angles in radians, while channel rotations read back in the tests
// are in degrees (90, 45).
constexpr float kPi = 3.14159265f;

// An instance of a model with only a skeleton.
class PoseTest : public ModelTest {
 protected:
  // Any test that deletes the instance itself must either build a new one into the field or clear
  // it, as the loop in the two-bone test does, or this would delete it twice.
  ~PoseTest() override {
    if (instance != nullptr) instance->Delete();
  }
  // Each call replaces both file and instance without deleting the previous instance, so callers
  // delete it first; a null result means creation failed, which every test asserts against.
  ModelInstance* Make(const datagen::SkeletonSpec& skeleton) {
    datagen::ModelSpec spec;
    spec.skeleton = skeleton;
    spec.hasMeshList = false;
    file = datagen::WriteEmo(spec);
    instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
    return instance;
  }
  // Channels are indexed by node, in the same order as the spec's node list.
  NodeChannel& Channel(int32_t i) { return instance->Channels()[i]; }
  // Translation sits in row 3, as TranslationMatrix(2, 0, 0) reading back as position (2, 0, 0)
  // shows, so this is the node's world position.
  Vec4 Position(int32_t i) { return MatrixRow(instance->WorldMatrices()[i], 3); }
  static Vec4 MatrixRow(const Mat44& m, int row) {
    return Vec4{m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]};
  }
  // Rows 0-2 of a world matrix are unit length and at right angles, in a right-handed order.
  void ExpectRigid(int32_t node) {
    const Mat44& m = instance->WorldMatrices()[node];
    const Vec4 x = MatrixRow(m, 0), y = MatrixRow(m, 1), z = MatrixRow(m, 2);
    EXPECT_NEAR(Vec3Length(x), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3Length(y), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3Length(z), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3Dot(x, y), 0.0f, 1e-4f);
    Vec4 cross;
    // For a right-handed basis x cross y equals z; a mirrored basis would give -z and fail the
    // check below.
    Vec3Cross(cross, x, y);
    ExpectVecNear(cross, z.x, z.y, z.z, 1e-4f);
  }

  datagen::Bytes file;
  ModelInstance* instance = nullptr;
};

// W is forced to 0, so the result is a direction rather than a point.
Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; }

}  // namespace

TEST_F(PoseTest, NodesWithoutChannelsTakeTheirBindPoseUnderTheParent) {
  ASSERT_NE(Make(ChainSkeleton()), nullptr);
  // Only the root has a channel; Upper and Lower keep bind offsets of 1 along X each, so under the
  // root's (0, 5, 0) they land at (1, 5, 0) and (2, 5, 0).
  Channel(0).flags = kChannelTranslation;
  Channel(0).translation = Vec4{0, 5, 0, 1};
  instance->EvaluateNodes();
  ExpectVecNear(Position(0), 0, 5, 0);
  ExpectVecNear(Position(1), 1, 5, 0);
  ExpectVecNear(Position(2), 2, 5, 0);
  EXPECT_TRUE(Channel(2).flags & kChannelEvaluated);
  // The node's state records its world translation, the same (2, 5, 0) as the matrix.
  ExpectVecNear(instance->States()[2].translation, 2, 5, 0);
  EXPECT_EQ(instance->EvaluateNode(2), 1);  // already evaluated
}

TEST_F(PoseTest, ChannelsComposeWithTheParentComponentByComponent) {
  ASSERT_NE(Make(ChainSkeleton()), nullptr);
  // The root turns 90 degrees about Z and doubles its size; Upper inherits both.
  Channel(0).flags = kChannelRotation | kChannelScale;
  Channel(0).rotation = Vec4{0, 0, 90, 0};
  Channel(0).scale = Vec4{2, 2, 2, 1};
  instance->EvaluateNodes();
  // Worked: Upper's bind offset (1, 0, 0) scaled by 2 is (2, 0, 0), turned 90 degrees about Z
  // becomes (0, 2, 0); Lower adds another (0, 2, 0), reaching (0, 4, 0).
  ExpectVecNear(Position(1), 0, 2, 0);
  ExpectVecNear(Position(2), 0, 4, 0);
  ExpectVecNear(instance->States()[2].scale, 2, 2, 2);
  // Row 0 of Lower points along +Y with length 2.
  ExpectVecNear(Vec4{instance->WorldMatrices()[2].m[0][0], instance->WorldMatrices()[2].m[0][1],
                     instance->WorldMatrices()[2].m[0][2], 0},
                0, 2, 0);
}

TEST_F(PoseTest, AbsoluteBitsIgnoreTheParent) {
  ASSERT_NE(Make(ChainSkeleton()), nullptr);
  Channel(0).flags = kChannelTranslation | kChannelRotation;
  Channel(0).translation = Vec4{10, 0, 0, 1};
  Channel(0).rotation = Vec4{0, 0, 90, 0};
  // Upper's absolute translation becomes its world position directly, and its absolute rotation
  // drops the root's 90-degree turn even though no rotation value is set.
  Channel(1).flags = kChannelAbsoluteTranslation | kChannelAbsoluteRotation;
  Channel(1).translation = Vec4{0, 3, 0, 1};
  instance->EvaluateNodes();
  ExpectVecNear(Position(1), 0, 3, 0);  // whatever the parent's position
  ExpectVecNear(Position(2), 1, 3, 0);  // Upper's own rotation is the identity
}

TEST_F(PoseTest, SkippedNodesAreEvaluatedOnlyForTheirChildren) {
  datagen::SkeletonSpec spec = ChainSkeleton();
  spec.nodes[1].flags = 0x0004;
  spec.nodes.push_back({"Loose", 0, 0x8000, 1.0f, datagen::TranslationMatrix(0, 0, 1)});
  ASSERT_NE(Make(spec), nullptr);
  instance->Channels()[0].flags = kChannelTranslation;
  instance->Channels()[0].translation = Vec4{0, 1, 0, 1};
  // A single node can't be evaluated ahead of its ancestors: Upper is not yet flagged evaluated,
  // so this returns 0.
  EXPECT_EQ(instance->EvaluateNode(2), 0);  // its parent is not evaluated yet
  instance->EvaluateNodes();
  EXPECT_TRUE(Channel(1).flags & kChannelEvaluated);  // through Lower
  ExpectVecNear(Position(2), 2, 1, 0);
  // The loose node hangs from the root with bind (0, 0, 1); it is never evaluated, so it does not
  // pick up the root's (0, 1, 0) and stays at (0, 0, 1).
  EXPECT_FALSE(Channel(3).flags & kChannelEvaluated);
  ExpectVecNear(Position(3), 0, 0, 1);  // left in its bind pose
}

TEST_F(PoseTest, AimTurnsTheAimedNodeTowardsTheTarget) {
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Base", -1, 0, 0.0f, datagen::TranslationMatrix(1, 1, 0)},
                {"Aimed", 0, 0, 2.0f, datagen::IdentityMatrix()},
                {"Tip", 1, 0, 0.0f, datagen::TranslationMatrix(2, 0, 0)},
                {"Target", -1, 0, 0.0f, datagen::TranslationMatrix(1, 4, 0)}};
  spec.ik = {{0, 0, 0, 0, 1, -1, 3}};
  ASSERT_NE(Make(spec), nullptr);
  instance->EvaluateNodes();
  instance->SolveIk();
  const Mat44& aimed = instance->WorldMatrices()[1];
  // Aimed sits at (1, 1, 0) with identity axes and the target at (1, 4, 0) lies 3 along +Y, so row
  // 0 turns from (1, 0, 0) to (0, 1, 0) while row 3 stays (1, 1, 0).
  ExpectVecNear(MatrixRow(aimed, 0), 0, 1, 0, 1e-5f);
  ExpectVecNear(MatrixRow(aimed, 3), 1, 1, 0);
  ExpectRigid(1);
  // Tip's bind offset of 2 along Aimed's X axis now points up: (1, 1, 0) + (0, 2, 0) = (1, 3, 0).
  ExpectVecNear(Position(2), 1, 3, 0, 1e-5f);  // the child follows
  // Within the mask, the aimed node's channel ends with exactly the high bits 0xC0030000 set and
  // the low two bits clear.
  EXPECT_EQ(Channel(1).flags & 0xF0030003u, 0xC0030000u);
  EXPECT_TRUE(Channel(3).flags & kChannelIkGoal);
  ExpectVecNear(instance->States()[1].translation, 1, 1, 0);

  // A target straight ahead on A's X axis leaves the matrix alone but still records the node.
  spec.nodes[3].bind = datagen::TranslationMatrix(6, 1, 0);
  // The new target at (6, 1, 0) lies 5 along Aimed's unchanged X axis, so no turn is needed.
  instance->Delete();
  ASSERT_NE(Make(spec), nullptr);
  instance->EvaluateNodes();
  const Mat44 before = instance->WorldMatrices()[1];
  instance->SolveIk();
  ExpectMatrixNear(instance->WorldMatrices()[1], before);
  // Even with nothing to turn, the same high flag bits are still set on the aimed node.
  EXPECT_EQ(Channel(1).flags & 0xC0030000u, 0xC0030000u);
}

TEST_F(PoseTest, AimKeepsTheAimedNodeUnitSizedForWideTurns) {
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Base", -1, 0, 0.0f, datagen::IdentityMatrix()},
                {"Aimed", 0, 0, 1.0f, datagen::IdentityMatrix()},
                {"Target", -1, 0, 0.0f, datagen::TranslationMatrix(-1, 0.2f, 0)}};
  spec.ik = {{0, 0, 0, 0, 1, -1, 2}};
  ASSERT_NE(Make(spec), nullptr);
  instance->EvaluateNodes();
  instance->SolveIk();
  // The target at (-1, 0.2, 0) lies nearly behind the X axis, about a 169-degree turn; row 0 must
  // still be the unit vector (-1, 0.2, 0) / sqrt(1.04).
  const float length = std::sqrt(1.0f + 0.04f);
  ExpectVecNear(MatrixRow(instance->WorldMatrices()[1], 0), -1 / length, 0.2f / length, 0, 1e-5f);
  ExpectRigid(1);
}

namespace {

// Root, a thigh and a shin of length 1 each, a goal and a pole.
datagen::SkeletonSpec Leg(float goalX, float goalY, float poleY, uint8_t flags) {
  // Bind offsets are local to each parent, so Thigh sits at the origin, Shin at (1, 0, 0) and Foot
  // at (2, 0, 0) in a straight chain; Goal and Pole hang from Root. The flags byte goes into the
  // constraint unchanged.
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Root", -1, 0, 0.0f, datagen::IdentityMatrix()},
                {"Thigh", 0, 0, 1.0f, datagen::IdentityMatrix()},
                {"Shin", 1, 0, 1.0f, datagen::TranslationMatrix(1, 0, 0)},
                {"Foot", 2, 0, 0.0f, datagen::TranslationMatrix(1, 0, 0)},
                {"Goal", 0, 0, 0.0f, datagen::TranslationMatrix(goalX, goalY, 0)},
                {"Pole", 0, 0, 0.0f, datagen::TranslationMatrix(0.5f, poleY, 0)}};
  spec.ik = {{0, 2, flags, 1, 1, 2, 4, 5}};
  return spec;
}

}  // namespace

TEST_F(PoseTest, TwoBoneChainReachesTheGoalBendingTowardsThePole) {
  // The instance is deleted and cleared at the end of each pass, so neither teardown nor the next
  // Make meets a stale pointer.
  for (uint8_t flags : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(flags));
    ASSERT_NE(Make(Leg(1.2f, 0.4f, 2.0f, flags)), nullptr);
    instance->EvaluateNodes();
    instance->SolveIk();
    const Vec4 knee = Position(2);
    const Vec4 goal{1.2f, 0.4f, 0, 1};
    EXPECT_NEAR(Vec3Length(knee), 1.0f, 1e-5f);              // upper bone length
    EXPECT_NEAR(Vec3Distance(knee, goal), 1.0f, 1e-5f);      // lower bone length
    ExpectVecNear(Position(3), goal.x, goal.y, 0, 1e-5f);   // the foot reaches the goal
    // The pole lies above the line to the goal; the knee bends to it, or away with flag 1.
    const float side = knee.y - knee.x * (0.4f / 1.2f);
    EXPECT_EQ(side > 0, flags == 0);
    // The knee is one unit from the root, so Thigh's unit X axis equals the knee position itself.
    ExpectVecNear(MatrixRow(instance->WorldMatrices()[1], 0), knee.x, knee.y, 0, 1e-5f);
    const Vec4 shinAxis = Sub(goal, knee);
    // Goal minus knee is already unit length because the shin is 1 long, so it must match Shin's X
    // axis exactly.
    ExpectVecNear(MatrixRow(instance->WorldMatrices()[2], 0), shinAxis.x, shinAxis.y, 0, 1e-5f);
    ExpectRigid(1);
    ExpectRigid(2);
    EXPECT_EQ(Channel(1).flags & 0xC0030003u, 0xC0030000u);
    EXPECT_EQ(Channel(2).flags & 0xC0030003u, 0xC0030000u);
    EXPECT_TRUE(Channel(5).flags & kChannelIkPole);
    // After solving, the goal's channel holds absolute translation and no relative translation.
    EXPECT_EQ(Channel(4).flags & (kChannelAbsoluteTranslation | kChannelTranslation),
              kChannelAbsoluteTranslation);
    instance->Delete();
    instance = nullptr;
  }
}

TEST_F(PoseTest, AGoalOutOfReachStraightensTheChainAndMovesTheGoal) {
  ASSERT_NE(Make(Leg(3.0f, 4.0f, 0.0f, 0)), nullptr);
  instance->EvaluateNodes();
  instance->SolveIk();
  // The goal (3, 4) is 5 away but the chain reaches only 2, so both bones line up along (0.6,
  // 0.8): knee at 1 times that and foot at 2 times, (1.2, 1.6).
  ExpectVecNear(Position(2), 0.6f, 0.8f, 0, 1e-5f);
  ExpectVecNear(Position(3), 1.2f, 1.6f, 0, 1e-5f);
  ExpectVecNear(Position(4), 1.2f, 1.6f, 0, 1e-5f);  // the goal moved to the tip
  // The pulled-back goal is written to its channel and its state as well as to its matrix.
  ExpectVecNear(Channel(4).translation, 1.2f, 1.6f, 0, 1e-5f);
  ExpectVecNear(instance->States()[4].translation, 1.2f, 1.6f, 0, 1e-5f);
}

TEST_F(PoseTest, AGoalOnTheRootLeavesTheChainAsItWas) {
  ASSERT_NE(Make(Leg(0.0f, 0.0f, 1.0f, 0)), nullptr);
  // A goal at the root's own position gives no direction to reach along, and the chain keeps its
  // bind pose.
  instance->EvaluateNodes();
  instance->SolveIk();
  ExpectVecNear(Position(2), 1, 0, 0);
  ExpectVecNear(Position(3), 2, 0, 0);
}

namespace {

// Root sits at (0, 1, 0); B, K and A are its children with their own bind rotations (K a quarter
// turn about Z, A an eighth turn about X), and AChild hangs 1 along A's X axis. The tests below
// check A against B and K, and a single weight value fills all three weight fields.
datagen::SkeletonSpec BlendRig(uint8_t flags, float weight) {
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Root", -1, 0, 0.0f, datagen::TranslationMatrix(0, 1, 0)},
                {"B", 0, 0, 0.0f, datagen::RotationTranslationMatrix(0, 0, 0, 2, 0, 0)},
                {"K", 0, 0, 0.0f, datagen::RotationTranslationMatrix(0, 0, kPi / 2, 0, 2, 0)},
                {"A", 0, 0, 0.0f, datagen::RotationTranslationMatrix(kPi / 4, 0, 0, 0, 0, 3)},
                {"AChild", 3, 0, 0.0f, datagen::TranslationMatrix(1, 0, 0)}};
  spec.ik = {{1, 0, flags, 3, 1, 2, -1, -1, weight, weight, weight}};
  return spec;
}

}  // namespace

TEST_F(PoseTest, BlendConstraintWithoutFlagsKeepsTheBindPoseUnderTheParent) {
  ASSERT_NE(Make(BlendRig(0, 0.5f)), nullptr);
  Channel(0).flags = kChannelTranslation;
  Channel(0).translation = Vec4{5, 5, 5, 1};
  instance->EvaluateNodes();
  const Mat44 before = instance->WorldMatrices()[3];
  instance->SolveIk();
  // With flags 0 the solve leaves A's matrix as evaluated: the root's (5, 5, 5) plus A's bind
  // offset (0, 0, 3) gives (5, 5, 8).
  ExpectMatrixNear(instance->WorldMatrices()[3], before);
  ExpectVecNear(Position(3), 5, 5, 8);
  EXPECT_EQ(Channel(3).flags & 0x80070007u, 0x80070000u);
  // The channel still reports A's bind rotation, pi / 4 about X, as 45 degrees.
  ExpectVecNear(Channel(3).rotation, 45, 0, 0, 1e-3f);
}

TEST_F(PoseTest, BlendConstraintMixesItsTwoSources) {
  ASSERT_NE(Make(BlendRig(1, 0.0f)), nullptr);
  instance->EvaluateNodes();
  instance->SolveIk();
  ExpectVecNear(Position(3), 2, 1, 0);  // weight 0: node B's translation
  instance->Delete();

  // Halfway between B at (2, 1, 0) and K at (0, 3, 0) is (1, 2, 0); the rotation is halfway
  // between B's 0 and K's 90 degrees about Z.
  ASSERT_NE(Make(BlendRig(7, 0.5f)), nullptr);
  instance->EvaluateNodes();
  instance->SolveIk();
  ExpectVecNear(Position(3), 1, 2, 0);
  ExpectVecNear(Channel(3).rotation, 0, 0, 45, 1e-3f);  // halfway between 0 and 90 about Z
  // AChild is 1 along A's X axis turned 45 degrees about Z: (1, 2, 0) + (cos 45, sin 45, 0).
  ExpectVecNear(Position(4), 1 + std::sqrt(0.5f), 2 + std::sqrt(0.5f), 0, 1e-5f);
  ExpectRigid(3);
}
