/*
 * These tests cover mirroring and blending of sampled motions, and applying a motion to a model
 * instance, using generated motion files whose tracks hold constant values. BoundMotion writes a
 * file, binds it and samples it once, so its rows are ready to read. Component 0 of a track fills
 * row 1 (translation), component 1 fills row 2 (rotation in degrees) and component 2 fills row 3
 * (scale). Mirror and Blend work on rows that have already been sampled. A blend leaves the motion
 * unsampled, so a motion must be updated again before it can take part in another blend.
 * ApplyMotionTest builds an instance on the chain skeleton and reads node positions from the
 * translation row of each world matrix.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ModelFixture.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"
#include "graphics/model/Motion.h"
#include "graphics/model/NodeChannel.h"
#include "graphics/model/NodePose.h"
#include "tools/datagen/EmaWriter.h"

namespace {

using datagen::AnimationSpec;
using datagen::Bytes;
using datagen::LinearTrack;
using datagen::MotionFileSpec;
using datagen::TrackSpec;

// Constant tracks for the three axes of one component.
void AddConstant(std::vector<TrackSpec>& tracks, int16_t node, uint8_t component, float x, float y,
                 float z, bool absolute = false) {
  // Each axis gets a track with two keys, at frames 0 and 1, that hold the same value, so every
  // sampled frame gives that value. Passing absolute marks the rows as absolute, which appears in
  // the absolute channel flags.
  const float values[3] = {x, y, z};
  for (uint8_t axis = 0; axis < 3; ++axis) {
    tracks.push_back(
        LinearTrack(node, component, axis, {{0, values[axis]}, {1, values[axis]}}, absolute));
  }
}

MotionFileSpec Constant(const datagen::SkeletonSpec& skeleton, std::vector<TrackSpec> tracks,
                        uint8_t kind = 0, uint16_t rows = 3) {
  // Rows default to 3, so translation, rotation and scale each have a row. Kind 0 is the skeletal
  // kind that Blend and ApplyMotion accept.
  MotionFileSpec spec;
  spec.skeleton = skeleton;
  spec.rows = rows;
  AnimationSpec animation;
  animation.name = "Pose";
  animation.kind = kind;
  animation.tracks = std::move(tracks);
  spec.animations = {animation};
  return spec;
}

// A motion bound to its own copy of the file.
struct BoundMotion {
  // The bytes member is initialised in the initialiser list, before the body binds the motion to
  // it. Keeping the bytes in the same struct as the motion keeps the data alive for as long as the
  // motion. Update samples frame 0 straight away.
  explicit BoundMotion(const MotionFileSpec& spec) : bytes(datagen::WriteEma(spec)) {
    result = motion.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    motion.Update();
  }
  Vec4 Row(int32_t node, int32_t row) const { return motion.NodeRows(node)[row]; }
  Bytes bytes;
  Motion motion;
  Result result = kOk;
};

// According to the expectations below, Center mirrors onto itself, Arm_L and Arm_R exchange rows,
// and Spine, whose entry is -1, keeps its sampled rows.
datagen::SkeletonSpec MirrorSkeleton() {
  datagen::SkeletonSpec spec;
  spec.nodes = {{"Center"}, {"Arm_L", 0}, {"Arm_R", 0}, {"Spine", 0}};
  spec.mirrors = {{0, {0, 1, 1}, {true, false, false}},
                  {2, {2, 0, 3}, {true, false, false}},
                  {1, {2, 0, 3}, {true, false, false}},
                  {-1, {1, 1, 1}, {true, true, true}}};
  return spec;
}

}  // namespace

TEST(MotionMirrorTest, MirroringSwapsSidesAndAppliesTheRules) {
  std::vector<TrackSpec> tracks;
  AddConstant(tracks, 0, 0, 1, 2, 3);
  AddConstant(tracks, 0, 1, 10, 20, 30);
  AddConstant(tracks, 1, 0, 4, 0, 0);
  AddConstant(tracks, 1, 1, 10, 0, 20);
  AddConstant(tracks, 2, 0, 5, 6, 7, true);
  AddConstant(tracks, 2, 1, 1, 2, 3, true);
  AddConstant(tracks, 3, 0, 8, 8, 8);
  BoundMotion bound(Constant(MirrorSkeleton(), tracks));
  ASSERT_EQ(bound.result, kOk);
  Motion& motion = bound.motion;
  // Mirroring writes into the second output buffer, so the output index becomes 1.
  ASSERT_EQ(motion.Mirror(), 1);
  EXPECT_TRUE(motion.IsMirrored());
  EXPECT_EQ(motion.OutputIndex(), 1);
  ExpectVecNear(bound.Row(0, 1), -1, 2, 3);
  ExpectVecNear(bound.Row(0, 2), 10, -20, -30);
  // Arm_L takes Arm_R's absolute rows: X of the translation, Y and Z of the rotation negated.
  EXPECT_EQ(motion.NodeFlags(1), kChannelAbsoluteTranslation | kChannelAbsoluteRotation);
  ExpectVecNear(bound.Row(1, 1), -5, 6, 7);
  ExpectVecNear(bound.Row(1, 2), 1, -2, -3);
  // Arm_R takes Arm_L's relative rows through its rules.
  ExpectVecNear(bound.Row(2, 1), -4, 0, 0);
  // Node 2's rules turn Arm_L's rotation (10,0,20) into (170,0,-200).
  ExpectVecNear(bound.Row(2, 2), 170, 0, -200);
  ExpectVecNear(bound.Row(3, 1), 8, 8, 8);  // not mirrored
  // Once per sample.
  ASSERT_EQ(motion.Mirror(), 1);
  ExpectVecNear(bound.Row(0, 1), -1, 2, 3);
  // A new sample lands in the current buffer and can be mirrored back.
  motion.SetFrame(1 << 16);
  motion.Update();
  EXPECT_FALSE(motion.IsMirrored());
  ExpectVecNear(bound.Row(0, 1), 1, 2, 3);
  ASSERT_EQ(motion.Mirror(), 1);
  // Sampling again and mirroring sends the output back to buffer 0, so successive mirrors
  // alternate between the two buffers.
  EXPECT_EQ(motion.OutputIndex(), 0);
  ExpectVecNear(bound.Row(2, 1), -4, 0, 0);

  // The chain skeleton has no mirror table, so Mirror returns 0.
  BoundMotion plain(Constant(ChainSkeleton(), {}));
  EXPECT_EQ(plain.motion.Mirror(), 0);
}

TEST(MotionBlendTest, BlendingMixesTranslationRotationAndScale) {
  std::vector<TrackSpec> a, b;
  AddConstant(a, 1, 0, 1, 0, 0);
  AddConstant(a, 1, 1, 0, 0, 0);
  AddConstant(a, 1, 2, 1, 1, 1);
  AddConstant(b, 1, 0, 3, 0, 0);
  AddConstant(b, 1, 1, 0, 0, 90);
  AddConstant(b, 1, 2, 3, 3, 3);
  AddConstant(b, 2, 1, 0, 30, 0);
  BoundMotion self(Constant(ChainSkeleton(), a));
  BoundMotion other(Constant(ChainSkeleton(), b));
  // At weight 0.5 each row takes the midpoint: translation x from 1 and 3 gives 2, rotation about
  // Z from 0 and 90 gives 45, and scale from 1 and 3 gives 2.
  ASSERT_EQ(self.motion.BlendSimple(other.motion, 0.5f), 1);
  ExpectVecNear(self.Row(1, 1), 2, 0, 0);
  ExpectVecNear(self.Row(1, 2), 0, 0, 45, 1e-3f);
  ExpectVecNear(self.Row(1, 3), 2, 2, 2);
  // Only the other drives node 2's rotation: it is taken whole, with its flag.
  ExpectVecNear(self.Row(2, 2), 0, 30, 0, 1e-3f);
  EXPECT_EQ(self.motion.NodeFlags(2), kChannelRotation);
  EXPECT_EQ(self.motion.NodeHasMotion(2), 1u);
  // The blend clears the sampled state. A further blend returns 0 whether the unsampled motion is
  // the target or the source.
  EXPECT_FALSE(self.motion.IsSampled());
  // An unsampled motion does not blend.
  EXPECT_EQ(self.motion.BlendSimple(other.motion, 0.5f), 0);
  EXPECT_EQ(other.motion.BlendSimple(self.motion, 0.5f), 0);
}

TEST(MotionBlendTest, WeightOneMakesThisMotionEqualToTheOther) {
  std::vector<TrackSpec> a, b;
  AddConstant(a, 0, 0, 1, 1, 1);
  AddConstant(a, 1, 1, 10, 20, 30);
  AddConstant(a, 2, 2, 2, 2, 2);
  AddConstant(b, 0, 0, 5, 6, 7);
  AddConstant(b, 1, 1, -15, 40, 5);
  AddConstant(b, 2, 0, 1, 2, 3);
  AddConstant(b, 2, 2, 4, 5, 6);
  BoundMotion self(Constant(ChainSkeleton(), a));
  BoundMotion other(Constant(ChainSkeleton(), b));
  // A weight of 3 acts as 1, so every row that the other motion drives should end up equal to the
  // other's row.
  ASSERT_EQ(self.motion.BlendSimple(other.motion, 3.0f), 1);  // clamped to 1
  for (int32_t node = 0; node < 3; ++node) {
    const uint32_t flags = other.motion.NodeFlags(node);
    EXPECT_EQ(self.motion.NodeFlags(node) & flags, flags) << node;
    for (int32_t row = 1; row <= 3; ++row) {
      // Row r checks bit r-1 and bit r+15 together; for row 2 these are 0x2 and 0x20000. Rows
      // where neither bit is set in the other's flags are skipped.
      const uint32_t driven = (1u << (row - 1)) | (0x10000u << (row - 1));
      if (!(flags & driven)) continue;
      const Vec4 want = other.Row(node, row);
      ExpectVecNear(self.Row(node, row), want.x, want.y, want.z, 1e-3f);
    }
  }
}

TEST(MotionBlendTest, NodeGroupsBlendOnlyTheirNodes) {
  datagen::SkeletonSpec skeleton = ChainSkeleton();
  skeleton.groups = {{"Arm", {2}}, {"Body", {0, 1}}};
  std::vector<TrackSpec> a, b;
  AddConstant(a, 1, 0, 1, 0, 0);
  AddConstant(a, 2, 0, 1, 0, 0);
  AddConstant(b, 1, 0, 5, 0, 0);
  AddConstant(b, 2, 0, 5, 0, 0);
  BoundMotion self(Constant(skeleton, a));
  BoundMotion other(Constant(skeleton, b));
  // Group 0 is "Arm", which holds only node 2, at weight 0.25. Node 2 moves from 1 to 1 + 0.25 x
  // (5 - 1) = 2, while node 1 keeps 1 even though the overall weight is 1.
  const MotionBlendGroup groups[] = {{0, 0.25f}};
  MotionBlendParams params;
  params.flags = kBlendByGroups;
  params.groups = groups;
  params.groupCount = 1;
  params.weight = 1.0f;
  ASSERT_EQ(self.motion.Blend(other.motion, params), 1);
  ExpectVecNear(self.Row(1, 1), 1, 0, 0);  // not in the group
  ExpectVecNear(self.Row(2, 1), 2, 0, 0);  // the group's own weight
}

TEST(MotionBlendTest, AbsoluteTranslationsFollowTheBlendedRoot) {
  std::vector<TrackSpec> a, b;
  AddConstant(a, 0, 0, 0, 0, 0, true);
  AddConstant(a, 2, 0, 0, 1, 0, true);
  AddConstant(b, 0, 0, 10, 0, 4, true);
  AddConstant(b, 2, 0, 10, 2, 4, true);
  const MotionFileSpec spec = Constant(ChainSkeleton(), a);
  const MotionFileSpec otherSpec = Constant(ChainSkeleton(), b);
  struct Case {
    uint32_t flags;
    float turn;  // degrees about Z
    Vec4 root;
    Vec4 lower;
  } cases[] = {
      {0, 0, {11, 0, 4, 1}, {11, 2, 4, 1}},
      {kBlendKeepRootX | kBlendKeepRootZ, 0, {0, 0, 0, 1}, {0, 2, 0, 1}},
      {0, 90, {11, 0, 4, 1}, {9, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    BoundMotion self(spec);
    BoundMotion other(otherSpec);
    MotionBlendParams params;
    params.rootOffset = Vec4{1, 0, 0, 0};
    params.flags = c.flags;
    params.weight = 1.0f;
    QuatRotationXYZ(params.rotation, 0, 0, c.turn * kDegreesToRadians);
    ASSERT_EQ(self.motion.Blend(other.motion, params), 1);
    ExpectVecNear(self.Row(0, 1), c.root.x, c.root.y, c.root.z, 1e-4f);
    ExpectVecNear(self.Row(2, 1), c.lower.x, c.lower.y, c.lower.z, 1e-4f);
    EXPECT_FLOAT_EQ(self.Row(2, 1).w, 1.0f);
  }
}

TEST(MotionBlendTest, SkeletonsNumberedApartBlendByNodeName) {
  datagen::SkeletonSpec shuffled;
  // In this skeleton Lower is node 0, Root is node 1 and Upper is node 2. Matching by name sends
  // the other's node 2 translation to self's node 1 and its node 0 rotation to self's node 2.
  shuffled.nodes = {{"Lower"}, {"Root"}, {"Upper", 1}};
  std::vector<TrackSpec> a, b;
  AddConstant(a, 1, 0, 1, 0, 0);
  AddConstant(b, 2, 0, 3, 0, 0);
  AddConstant(b, 0, 1, 0, 0, 10);
  BoundMotion self(Constant(ChainSkeleton(), a));
  BoundMotion other(Constant(shuffled, b));
  ASSERT_EQ(self.motion.BlendSimple(other.motion, 1.0f), 1);
  ExpectVecNear(self.Row(1, 1), 3, 0, 0);
  ExpectVecNear(self.Row(2, 2), 0, 0, 10, 1e-3f);

  // Non-skeletal motions do not blend.
  BoundMotion camera(Constant(ChainSkeleton(), b, 1));
  BoundMotion again(Constant(ChainSkeleton(), a));
  EXPECT_EQ(again.motion.BlendSimple(camera.motion, 0.5f), 0);
}

namespace {

class ApplyMotionTest : public ModelTest {
 protected:
  // The instance is deleted here so that the base fixture's check finds the model cache empty.
  ~ApplyMotionTest() override {
    if (instance != nullptr) instance->Delete();
  }
  void MakeInstance(int16_t materials = 0) {
    datagen::ModelSpec spec;
    spec.skeleton = ChainSkeleton();
    spec.hasMeshList = true;
    spec.materialCount = materials;
    model = datagen::WriteEmo(spec);
    instance = ModelInstance::Create(model.data(), static_cast<uint32_t>(model.size()));
    ASSERT_NE(instance, nullptr);
  }
  // The position is row 3 of the node's world matrix, with w set to 1.
  Vec4 Position(int32_t node) {
    const Mat44& m = instance->WorldMatrices()[node];
    return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1};
  }

  Bytes model;
  ModelInstance* instance = nullptr;
};

}  // namespace

TEST_F(ApplyMotionTest, ASkeletalMotionPosesTheNodesInANewPose) {
  MakeInstance();
  std::vector<TrackSpec> tracks;
  // The root sits at (0,5,0) and Upper at its bind offset, (1,5,0). Upper's 90-degree turn about Z
  // turns Lower's (1,0,0) offset into (0,1,0), so Lower ends at (1,6,0).
  AddConstant(tracks, 0, 0, 0, 5, 0);
  AddConstant(tracks, 1, 1, 0, 0, 90);
  BoundMotion bound(Constant(ChainSkeleton(), tracks));
  instance->CommitPose();
  EXPECT_EQ(instance->ApplyMotion(bound.motion), 0);
  // Applying the motion moves the instance to a new pose with index 1 and marks it as driven.
  EXPECT_EQ(instance->CurrentIndex(), 1);
  EXPECT_TRUE(instance->IsDriven());
  ExpectVecNear(Position(1), 1, 5, 0);
  ExpectVecNear(Position(2), 1, 6, 0);
  EXPECT_EQ(instance->GetNodeChannelWord(1), 1u);
  EXPECT_EQ(instance->GetNodeChannelWord(2), 0u);
  instance->CommitPose();
  EXPECT_EQ(instance->CurrentPose().skinValid, 1);
}

TEST_F(ApplyMotionTest, AMotionOfAnotherSkeletonDrivesTheNodesItNames) {
  MakeInstance();
  datagen::SkeletonSpec other;
  // "upper" matches the instance's "Upper" even though the case differs. "Tail" matches no node,
  // so its (9,9,9) track moves nothing.
  other.nodes = {{"upper"}, {"Tail", 0}};
  std::vector<TrackSpec> tracks;
  AddConstant(tracks, 0, 0, 0, 0, 3, true);
  AddConstant(tracks, 1, 0, 9, 9, 9);
  BoundMotion bound(Constant(other, tracks));
  instance->Channels()[2].flags = kChannelTranslation;  // stale: cleared as unmapped
  instance->ApplyMotion(bound.motion);
  ExpectVecNear(Position(0), 0, 0, 0);
  ExpectVecNear(Position(1), 0, 0, 3);
  // Upper's absolute translation (0,0,3) places Lower one unit further along x, at (1,0,3).
  ExpectVecNear(Position(2), 1, 0, 3);
  EXPECT_EQ(instance->Channels()[2].flags, kChannelEvaluated);
}

TEST_F(ApplyMotionTest, AMaterialMotionFillsTheMaterialBlocks) {
  MakeInstance(3);
  // Kind 3 with 8 rows drives the material blocks. A track's node index picks the block, and its
  // component sets both the flag bit and the row.
  MotionFileSpec spec = Constant(ChainSkeleton(), {}, 3, 8);
  spec.animations[0].tracks = {LinearTrack(1, 7, 2, {{0, 0.5f}, {1, 0.5f}}),
                               LinearTrack(0, 0, 0, {{0, 2.0f}, {1, 2.0f}})};
  BoundMotion bound(spec);
  instance->MaterialBlocks()[2].flags = 0xFF;
  instance->CommitPose();
  EXPECT_EQ(instance->ApplyMotion(bound.motion), 0);
  EXPECT_EQ(instance->CurrentIndex(), 1);
  EXPECT_EQ(instance->MaterialBlocks()[0].flags, 0x1u);
  EXPECT_FLOAT_EQ(instance->MaterialBlocks()[0].rows[0].x, 2.0f);
  // Component 7 sets flag bit 7, so the flags are 1 << 7 = 0x80.
  EXPECT_EQ(instance->MaterialBlocks()[1].flags, 0x80u);
  EXPECT_FLOAT_EQ(instance->MaterialBlocks()[1].rows[7].z, 0.5f);
  // The 0xFF flags set beforehand are cleared to 0, because no track names block 2.
  EXPECT_EQ(instance->MaterialBlocks()[2].flags, 0u);
}

TEST_F(ApplyMotionTest, OtherKindsChangeNothing) {
  MakeInstance();
  std::vector<TrackSpec> tracks;
  AddConstant(tracks, 0, 0, 1, 1, 1);
  BoundMotion light(Constant(ChainSkeleton(), tracks, 2));
  instance->CommitPose();
  // The light motion returns 2 and the pose index stays at 0, so no new pose is made.
  EXPECT_EQ(instance->ApplyMotion(light.motion), 2);
  EXPECT_EQ(instance->CurrentIndex(), 0);
  Motion unbound;
  // A Motion that has never been bound returns 0 and leaves the instance undriven.
  EXPECT_EQ(instance->ApplyMotion(unbound), 0);
  EXPECT_FALSE(instance->IsDriven());
}

TEST_F(ApplyMotionTest, IkRunsOnTheNodesTheMotionPlaced) {
  datagen::SkeletonSpec leg;
  leg.nodes = {{"Root", -1, 0, 0.0f, datagen::IdentityMatrix()},
               {"Thigh", 0, 0, 1.0f, datagen::IdentityMatrix()},
               {"Shin", 1, 0, 1.0f, datagen::TranslationMatrix(1, 0, 0)},
               {"Goal", 0, 0, 0.0f, datagen::TranslationMatrix(2, 0, 0)},
               {"Pole", 0, 0, 0.0f, datagen::TranslationMatrix(0, 1, 0)}};
  leg.ik = {{0, 2, 0, 1, 1, 2, 3, 4}};
  datagen::ModelSpec spec;
  spec.skeleton = leg;
  spec.hasMeshList = false;
  model = datagen::WriteEmo(spec);
  instance = ModelInstance::Create(model.data(), static_cast<uint32_t>(model.size()));
  ASSERT_NE(instance, nullptr);
  std::vector<TrackSpec> tracks;
  // The knee should sit at (0.8, 0.6), which is one unit from the root and one unit from the goal
  // at (1.6, 0): 0.8² + 0.6² = 1.
  AddConstant(tracks, 3, 0, 1.6f, 0, 0, true);  // the goal, in world space
  BoundMotion bound(Constant(leg, tracks));
  instance->ApplyMotion(bound.motion);
  // Root at 0, goal at 1.6: the knee sits at (0.8, 0.6) on the pole's side.
  ExpectVecNear(Position(2), 0.8f, 0.6f, 0, 1e-5f);
  ExpectVecNear(Position(3), 1.6f, 0, 0, 1e-5f);
}

TEST(MotionBlendTest, TranslationOnlyMotionsBlendTheirOneRow) {
  std::vector<TrackSpec> a, b;
  AddConstant(a, 1, 0, 1, 0, 0);
  AddConstant(b, 1, 0, 3, 0, 0);
  // With a single row, only the translation row exists; blending 1 and 3 at weight 0.5 gives 2.
  BoundMotion self(Constant(ChainSkeleton(), a, 0, 1));
  BoundMotion other(Constant(ChainSkeleton(), b, 0, 1));
  ASSERT_EQ(self.motion.BlendSimple(other.motion, 0.5f), 1);
  ExpectVecNear(self.Row(1, 1), 2, 0, 0);
}
