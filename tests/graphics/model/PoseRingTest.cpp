/*
 * Tests the ring of pose buffers inside a model instance: which slot is current, which was last
 * committed, what each kind of advance copies into the new slot, and how node world matrices pass
 * through the two root matrices. The fixture builds the chain skeleton with two materials and one
 * mesh, so each pose buffer holds three world matrices, mesh words and two material blocks. An
 * advance only opens a new slot after a commit, and GetPose walks back from the last committed
 * slot, clamped to the slots filled so far.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "graphics/model/ModelData.h"
#include "graphics/model/ModelInstance.h"

namespace {

class PoseRingTest : public ModelTest {
 protected:
  PoseRingTest() {
    datagen::ModelSpec spec;
    spec.skeleton = ChainSkeleton();
    spec.materialCount = 2;
    spec.meshes = {{{{0, {}}}}};
    file = datagen::WriteEmo(spec);
    instance = ModelInstance::Create(file.data(), static_cast<uint32_t>(file.size()));
  }
  ~PoseRingTest() override {
    if (instance != nullptr) instance->Delete();
  }

  datagen::Bytes file;
  ModelInstance* instance = nullptr;
};

// Converts a datagen translation into the engine's matrix type so bind poses can be compared
// directly.
Mat44 Translation(float x, float y, float z) { return ToMat44(datagen::TranslationMatrix(x, y, z)); }

}  // namespace

TEST_F(PoseRingTest, ANewInstanceStartsInTheBindPose) {
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->CurrentIndex(), 0);
  EXPECT_EQ(instance->PreviousIndex(), -1);
  EXPECT_EQ(instance->FilledCount(), 0);
  EXPECT_FALSE(instance->IsCommitted());
  EXPECT_FLOAT_EQ(instance->BoundRadius(), 1.5f);
  EXPECT_FLOAT_EQ(instance->BoundRadiusSquared(), 2.25f);
  Mat44 identity;
  Mat44Identity(identity);
  // Every ring slot starts with identity roots and world matrices at the bind pose, Lower at (2,
  // 0, 0).
  for (int32_t p = 0; p < ModelInstance::kRingSize; ++p) {
    ExpectMatrixNear(instance->Pose(p)->Root(), identity);
    ExpectMatrixNear(instance->Pose(p)->SecondRoot(), identity);
    ExpectMatrixNear(instance->Pose(p)->World()[2], Translation(2, 0, 0));
  }
  EXPECT_EQ(instance->GetPose(0), instance->Pose(0));
}

TEST_F(PoseRingTest, AdvancingTwiceWithoutACommitAdvancesOnce) {
  ASSERT_NE(instance, nullptr);
  instance->AdvancePose(kAdvanceNodeEdit);  // nothing committed yet: no move
  EXPECT_EQ(instance->CurrentIndex(), 0);
  instance->CommitPose();
  // The first advance after a commit moves to slot 1; the second finds no new commit and stays
  // there.
  instance->AdvancePose(kAdvanceNodeEdit);
  instance->AdvancePose(kAdvanceNodeEdit);
  EXPECT_EQ(instance->CurrentIndex(), 1);
  EXPECT_EQ(instance->PreviousIndex(), 0);
  // Root() refers to the current slot's root, so after the move it aliases slot 1.
  EXPECT_EQ(&instance->Root(), &instance->Pose(1)->Root());
}

TEST_F(PoseRingTest, GetPoseCountsBackFromTheLastCommittedPose) {
  ASSERT_NE(instance, nullptr);
  instance->CommitPose();
  // With a single committed pose, any depth returns that pose.
  EXPECT_EQ(instance->GetPose(5), instance->Pose(0));  // one pose: itself
  instance->AdvancePose(kAdvanceNodeEdit);
  instance->CommitPose();
  EXPECT_EQ(instance->GetPose(0), instance->Pose(1));
  EXPECT_EQ(instance->GetPose(5), instance->Pose(0));  // clamped to one frame back
  instance->AdvancePose(kAdvanceNodeEdit);
  instance->CommitPose();
  instance->AdvancePose(kAdvanceNodeEdit);
  instance->CommitPose();  // the ring wrapped: current is 0 again
  // Commits went into slots 0, 1, 2 and then 0 again, so three slots are filled; depth 1 is slot
  // 2, depth 2 is slot 1, and depth 9 clamps to the oldest filled slot, 1.
  EXPECT_EQ(instance->FilledCount(), 3);
  EXPECT_EQ(instance->GetPose(0), instance->Pose(0));
  EXPECT_EQ(instance->GetPose(1), instance->Pose(2));
  EXPECT_EQ(instance->GetPose(2), instance->Pose(1));
  EXPECT_EQ(instance->GetPose(9), instance->Pose(1));
}

TEST_F(PoseRingTest, TheCopyFlagsChooseWhatTheNewPoseCarriesOver) {
  ASSERT_NE(instance, nullptr);
  instance->Root() = Translation(5, 0, 0);
  instance->WorldMatrices()[1] = Translation(0, 7, 0);
  // A value set in each array of the committed slot shows which arrays the next slot inherits.
  instance->MeshWords()[0] = -1;
  instance->MaterialBlocks()[1].flags = 3;
  instance->CommitPose();

  // A skeletal advance carries everything but the world (and skin) matrices.
  instance->AdvancePose(kAdvanceSkeletal);
  ExpectMatrixNear(instance->Root(), Translation(5, 0, 0));
  EXPECT_EQ(instance->MeshWords()[0], -1);
  EXPECT_EQ(instance->MaterialBlocks()[1].flags, 3u);
  ExpectMatrixNear(instance->WorldMatrices()[1], Translation(1, 0, 0));  // bind pose of pose 1
  // Skin matrices are not carried over, so the new slot's skinValid is 0.
  EXPECT_EQ(instance->CurrentPose().skinValid, 0);
  instance->WorldMatrices()[1] = Translation(0, 8, 0);
  instance->CommitPose();

  // A material advance carries the world matrices but not the material blocks.
  instance->AdvancePose(kAdvanceMaterial);
  ExpectMatrixNear(instance->WorldMatrices()[1], Translation(0, 8, 0));
  // Material blocks are not copied; the new slot's block keeps flags 0 instead of 3.
  EXPECT_EQ(instance->MaterialBlocks()[1].flags, 0u);
}

TEST_F(PoseRingTest, CopyPoseBufferCopiesTheSmallerArrays) {
  ASSERT_NE(instance, nullptr);
  PoseBuffer& from = *instance->Pose(0);
  PoseBuffer& to = *instance->Pose(1);
  from.World()[2] = Translation(3, 3, 3);
  from.Skin()[0] = Translation(4, 4, 4);
  from.skinValid = 1;
  from.MeshWords()[0] = 7;
  to.nodeCount = 2;  // as if the target were smaller
  // The copy uses the smaller node count, so target world matrix 2 keeps its bind translation,
  // while skin, skinValid and mesh words are still copied.
  CopyPoseBuffer(from, to, kPoseCopyWorld | kPoseCopySkin | kPoseCopyMeshWords);
  // The count is restored so the target's third world matrix can be read back below.
  to.nodeCount = 3;
  ExpectMatrixNear(to.World()[2], Translation(2, 0, 0));  // beyond the smaller count
  ExpectMatrixNear(to.Skin()[0], Translation(4, 4, 4));
  EXPECT_EQ(to.skinValid, 1);
  EXPECT_EQ(to.MeshWords()[0], 7);
}

TEST_F(PoseRingTest, NodeWorldMatricesGoThroughTheRootMatrices) {
  ASSERT_NE(instance, nullptr);
  instance->CommitPose();
  Mat44 out;
  // With identity roots, node 2 reads back at its bind translation (2, 0, 0).
  instance->GetNodeWorldMatrix(2, out);
  ExpectMatrixNear(out, Translation(2, 0, 0));
  instance->Root() = Translation(0, 0, 10);
  instance->SecondRoot() = Translation(0, 1, 0);
  // Slot 0 is committed, so the write first advances into slot 1; the two roots set just above
  // carry over into it.
  instance->SetNodeWorldMatrix(1, Translation(4, 0, 0));  // opens a new pose first
  EXPECT_EQ(instance->CurrentIndex(), 1);
  // The edit lands after the second root; reading it back applies the root.
  ExpectMatrixNear(instance->WorldMatrices()[1], Translation(4, 1, 0));
  instance->GetNodeWorldMatrix(1, out);
  // Read back: the stored (4, 1, 0) with the root's (0, 0, 10) applied.
  ExpectMatrixNear(out, Translation(4, 1, 10));
  instance->GetNodeWorldMatrix(-1, out);  // outside the skeleton: the placement
  ExpectMatrixNear(out, Translation(0, 0, 10));
  // Index 3 lies past the three-node chain.
  instance->SetNodeWorldMatrix(3, Translation(9, 9, 9));  // ignored
}
