/*
 * These tests check how a Motion samples a generated motion file. They cover binding, the three
 * interpolation modes, frame clamping, the layout of the output rows, caching of samples,
 * selecting an animation, and rejecting bad or cut-short data. Frames are 16.16 fixed point: 5 <<
 * 16 is frame 5 and 0x28000 is frame 2.5. The fixture writes each file into a member so that the
 * bytes stay alive after binding. SampleAt sets a frame, updates, and reads x of node 0's
 * translation row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ModelFixture.h"
#include "graphics/model/Motion.h"
#include "graphics/model/NodeChannel.h"
#include "tools/datagen/EmaWriter.h"

namespace {

using datagen::AnimationSpec;
using datagen::Bytes;
using datagen::KeySpec;
using datagen::LinearTrack;
using datagen::MotionFileSpec;
using datagen::TrackSpec;

// One skeletal animation on the chain skeleton.
MotionFileSpec OneAnimation(std::vector<TrackSpec> tracks, uint16_t frames = 11) {
  MotionFileSpec spec;
  spec.skeleton = ChainSkeleton();
  AnimationSpec animation;
  animation.name = "Walk";
  // The default of 11 frames covers keys from 0 to 10.
  animation.frameCount = frames;
  animation.tracks = std::move(tracks);
  spec.animations = {animation};
  return spec;
}

class MotionTest : public testing::Test {
 protected:
  Motion& Bind(const MotionFileSpec& spec) {
    file = datagen::WriteEma(spec);
    EXPECT_EQ(motion.SetData(file.data(), static_cast<uint32_t>(file.size())), kOk);
    return motion;
  }
  Vec4 Row(int32_t node, int32_t row) { return motion.NodeRows(node)[row]; }
  float SampleAt(uint32_t frame) {
    motion.SetFrame(frame);
    motion.Update();
    return Row(0, 1).x;
  }

  Bytes file;
  Motion motion;
};

}  // namespace

TEST_F(MotionTest, TheInterpolationModesBetweenTwoKeys) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {10, 10.0f}})}));
  struct Case {
    int32_t mode;
    uint32_t frame;
    float expected;
  } cases[] = {{kInterpolateHermite, 5 << 16, 5.0f},  {kInterpolateLinear, 5 << 16, 5.0f},
               {kInterpolateStep, 5 << 16, 0.0f},     {kInterpolateHermite, 0x28000, 1.5625f},
               {kInterpolateLinear, 0x28000, 2.5f},   {kInterpolateStep, 10 << 16, 10.0f},
               {kInterpolateLinear, 0xFFFF, 1.0f},    {kInterpolateHermite, 0, 0.0f}};
  for (const Case& c : cases) {
    motion.SetInterpolation(c.mode);
    EXPECT_NEAR(SampleAt(c.frame), c.expected, 1e-5f) << c.mode << " at " << c.frame;
  }
}

TEST_F(MotionTest, HermiteUsesEachKeysTangents) {
  TrackSpec track;
  // Key 0 keeps different in- and out-tangents; key 1 one shared tangent.
  track.keys = {{0, 0.0f, true, 9.0f, 2.0f}, {10, 10.0f, true, 0.0f, 0.0f}};
  Bind(OneAnimation({track}));
  // (2s - 3)s^2 (P0 - P1) + P0 + h l^2 m0 + s h l m1 with s = 0.5, h = 5: 5 + 1.25 x 2.
  EXPECT_NEAR(SampleAt(5 << 16), 7.5f, 1e-5f);
  // Tangents of one per frame reproduce the straight line.
  track.keys = {{0, 0.0f, true, 1.0f, 1.0f}, {10, 10.0f, true, 1.0f, 1.0f}};
  Bind(OneAnimation({track}));
  EXPECT_NEAR(SampleAt(0x28000), 2.5f, 1e-5f);
}

TEST_F(MotionTest, AFrameOnAKeyPicksThatKey) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {4, 100.0f}, {7, 50.0f}, {10, 10.0f}})}));
  motion.SetInterpolation(kInterpolateStep);
  EXPECT_FLOAT_EQ(SampleAt(4 << 16), 100.0f);
  EXPECT_FLOAT_EQ(SampleAt((3 << 16) + 0x8000), 0.0f);
  EXPECT_FLOAT_EQ(SampleAt((4 << 16) - 1), 0.0f);  // frame 3 at t = 4.0 still holds key 0
  EXPECT_FLOAT_EQ(SampleAt(7 << 16), 50.0f);
  EXPECT_FLOAT_EQ(SampleAt(9 << 16), 50.0f);
  motion.SetInterpolation(kInterpolateLinear);
  // Frame 8 lies a third of the way from key 7 (50) to key 10 (10): 50 - 40/3 ≈ 36.67.
  EXPECT_NEAR(SampleAt(8 << 16), 50.0f - 40.0f / 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(SampleAt(10 << 16), 10.0f);  // the last key
}

TEST_F(MotionTest, FramesOutsideTheKeysHoldTheNearestKey) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{3, 30.0f}, {6, 60.0f}})}));
  // Frames before the first key hold 30, and frames after the last key hold 60.
  EXPECT_FLOAT_EQ(SampleAt(1 << 16), 30.0f);
  EXPECT_FLOAT_EQ(SampleAt(9 << 16), 60.0f);
}

TEST_F(MotionTest, FramesAreClampedToTheLastFrame) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {10, 10.0f}})}));
  // There are 11 frames, so the last frame is 10 and any later frame is clamped to 10 << 16.
  // Negative float frames clamp to 0.
  motion.SetFrame(50 << 16);
  EXPECT_EQ(motion.Frame(), 10u << 16);
  motion.SetFrameF(2.5f);
  EXPECT_EQ(motion.Frame(), 0x28000u);
  motion.SetFrameF(-3.0f);
  EXPECT_EQ(motion.Frame(), 0u);
  motion.SetFrameF(1e12f);
  EXPECT_EQ(motion.Frame(), 10u << 16);
}

TEST_F(MotionTest, OutputRowsHoldFlagsAndComponents) {
  Bind(OneAnimation({LinearTrack(1, 0, 0, {{0, 1.0f}, {10, 1.0f}}),
                     LinearTrack(1, 0, 2, {{0, 3.0f}, {10, 3.0f}}),
                     LinearTrack(2, 1, 1, {{0, 45.0f}, {10, 45.0f}}, true),
                     LinearTrack(2, 2, 0, {{0, 2.0f}, {10, 2.0f}})}));
  ASSERT_EQ(motion.Update(), 1);
  EXPECT_EQ(motion.SampleItemCount(), 3);
  EXPECT_EQ(motion.NodeFlags(0), 0u);
  EXPECT_EQ(motion.NodeHasMotion(0), 0u);
  // Node 0 has no tracks, yet its scale row reads (1,1,1).
  ExpectVecNear(Row(0, 3), 1, 1, 1);  // undriven scale is one
  EXPECT_EQ(motion.NodeFlags(1), kChannelTranslation);
  EXPECT_EQ(motion.NodeHasMotion(1), 1u);
  ExpectVecNear(Row(1, 1), 1, 0, 3);
  EXPECT_EQ(motion.NodeFlags(2), kChannelAbsoluteRotation | kChannelScale);
  ExpectVecNear(Row(2, 2), 0, 45, 0);
  // Only x of node 2's scale is driven: 2.
  ExpectVecNear(Row(2, 3), 2, 0, 0);  // undriven lanes of a driven row are zero
}

TEST_F(MotionTest, SamplingIsCachedUntilTheFrameChanges) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {10, 10.0f}})}));
  motion.SetInterpolation(kInterpolateLinear);
  EXPECT_FLOAT_EQ(SampleAt(2 << 16), 2.0f);
  EXPECT_TRUE(motion.IsSampled());
  // A row is overwritten after sampling. Update still returns 1 but does not sample again, so the
  // 99 remains.
  motion.NodeRows(0)[1].x = 99.0f;
  EXPECT_EQ(motion.Update(), 1);
  EXPECT_FLOAT_EQ(Row(0, 1).x, 99.0f);  // not sampled again
  motion.SetFrame(2 << 16);
  // Setting the same frame again keeps the motion sampled; only moving to frame 3 makes it sample
  // again.
  EXPECT_TRUE(motion.IsSampled());
  EXPECT_FLOAT_EQ(SampleAt(3 << 16), 3.0f);
}

TEST_F(MotionTest, AnimationsAreSelectedByIndexOrName) {
  MotionFileSpec spec = OneAnimation({LinearTrack(0, 0, 0, {{0, 1.0f}, {1, 1.0f}})});
  AnimationSpec light;
  light.name = "Lamp";
  light.kind = 2;
  light.lightType = 3;
  light.tracks = {LinearTrack(0, 0, 0, {{0, 5.0f}, {1, 5.0f}}),
                  LinearTrack(0, 1, 0, {{0, 2.0f}, {1, 2.0f}})};
  spec.animations.push_back(light);
  // Without a skeleton the motion reports one node.
  spec.hasSkeleton = false;
  Bind(spec);
  EXPECT_EQ(motion.NodeCount(), 1);
  EXPECT_EQ(motion.AnimationCount(), 2);
  EXPECT_EQ(motion.FindAnimation("LAMP"), 1);
  // Names are matched whole and without regard to case: "LAMP" finds the light, "Lam" finds
  // nothing.
  EXPECT_EQ(motion.FindAnimation("Lam"), -1);
  EXPECT_EQ(motion.FindAnimation("Walk"), 0);
  // Index 2 is past the two animations, so SetAnimation fails and animation 0 stays selected.
  EXPECT_FALSE(motion.SetAnimation(2));
  EXPECT_EQ(motion.AnimationIndex(), 0);
  motion.SetFrame(1 << 16);
  ASSERT_TRUE(motion.SetAnimation(1));
  // Switching animation resets the frame to 0.
  EXPECT_EQ(motion.Frame(), 0u);
  EXPECT_EQ(motion.Kind(), kMotionLight);
  EXPECT_EQ(motion.LightType(), 3);
  motion.Update();
  // 5 - 2 = 3.
  ExpectVecNear(Row(0, 1), 3, 0, 0);  // position minus target
  EXPECT_EQ(motion.NodeFlags(0), 3u);
  const MotionChannels channels = motion.Channels();
  EXPECT_EQ(channels.kind, kMotionLight);
  EXPECT_EQ(channels.lightType, 3);
  EXPECT_EQ(channels.rowCount, 3u);
  EXPECT_TRUE(channels.HasComponent(1));
  EXPECT_FALSE(channels.HasComponent(2));
  ExpectVecNear(channels.Component(0), 3, 0, 0);

  // The same data again: animation 0, frame 0.
  EXPECT_EQ(motion.SetData(file.data(), static_cast<uint32_t>(file.size())), kOk);
  EXPECT_EQ(motion.AnimationIndex(), 0);
  // Binding null data returns kOk but leaves the motion unbound, and Update then returns 0.
  EXPECT_EQ(motion.SetData(nullptr, 0), kOk);
  EXPECT_FALSE(motion.IsBound());
  EXPECT_EQ(motion.Update(), 0);
}

TEST_F(MotionTest, BadDataLeavesTheMotionUnbound) {
  const MotionFileSpec good = OneAnimation({LinearTrack(2, 2, 0, {{0, 1.0f}, {10, 1.0f}})});
  const Bytes bytes = datagen::WriteEma(good);
  std::vector<std::pair<const char*, Bytes>> cases;
  // Each case copies the good file or rewrites its spec with one change. Every case must be
  // rejected with kErrBadData and leave the motion unbound.
  Bytes magic = bytes;
  magic[1] = 'X';
  cases.push_back({"magic", magic});
  Bytes order = bytes;
  order[5] = 0;
  cases.push_back({"byte order", order});
  Bytes table = bytes;
  table[7] = 0x70;
  cases.push_back({"animation table", table});
  Bytes rows = bytes;
  rows[18] = 17;
  cases.push_back({"more than 16 rows", rows});
  MotionFileSpec spec = good;
  spec.animations[0].tracks[0].node = 3;
  cases.push_back({"track node past the skeleton", datagen::WriteEma(spec)});
  spec = good;
  spec.rows = 2;
  cases.push_back({"component past the rows", datagen::WriteEma(spec)});
  spec = good;
  spec.animations[0].tracks[0].keys.resize(1);
  cases.push_back({"one key", datagen::WriteEma(spec)});
  spec = good;
  spec.hasSkeleton = false;
  cases.push_back({"node 2 without a skeleton", datagen::WriteEma(spec)});
  // A key whose out-tangent bits point past the value table.
  Bytes tangent = bytes;
  // The walk reads the 16-bit value at byte 6, the 32-bit animation offset found there, the track
  // offset at animation + 20, and the 16-bit indices offset at track + 6. It then sets the top two
  // bits of the fourth byte of that index data.
  const uint32_t animation = datagen::ReadU32(&tangent[datagen::ReadU16(&tangent[6])]);
  const uint32_t track = animation + datagen::ReadU32(&tangent[animation + 20]);
  const uint32_t indices = track + datagen::ReadU16(&tangent[track + 6]);
  tangent[indices + 3] |= 0xC0;
  cases.push_back({"tangent past the values", tangent});

  for (const auto& [what, data] : cases) {
    EXPECT_EQ(motion.SetData(data.data(), static_cast<uint32_t>(data.size())), kErrBadData)
        << what;
    EXPECT_FALSE(motion.IsBound()) << what;
  }
  // Each shorter prefix of the file is bound, and sampled whenever binding succeeds; nothing is
  // checked beyond running through every truncation.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    if (motion.SetData(prefix.data(), static_cast<uint32_t>(prefix.size())) == kOk) {
      motion.Update();
    }
  }
}

TEST_F(MotionTest, WideFramesAndIndicesReadLikeNarrowOnes) {
  // A key at frame 300 lies past 255, so the track uses wide indices. Linear sampling at frame 150
  // gives 30 x 150/300 = 15 in the y lane.
  TrackSpec track = LinearTrack(0, 0, 1, {{0, 0.0f}, {300, 30.0f}});
  track.wideIndices = true;
  Bind(OneAnimation({track}, 301));
  motion.SetInterpolation(kInterpolateLinear);
  motion.SetFrame(150 << 16);
  motion.Update();
  EXPECT_FLOAT_EQ(Row(0, 1).y, 15.0f);
}

TEST_F(MotionTest, RootEndPositionIsTheBaseNodesLastTranslation) {
  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {10, 4.0f}}),
                     LinearTrack(0, 0, 2, {{0, 0.0f}, {5, 1.0f}, {10, -2.0f}}),
                     LinearTrack(1, 0, 1, {{0, 0.0f}, {10, 9.0f}})}));
  Vec4 end;
  motion.GetRootEndPosition(end);
  // The end position uses the base node's last key on each axis: x = 4 and z = -2, the key at
  // frame 10 rather than the key at frame 5; y is undriven, so 0.
  ExpectVecNear(end, 4, 0, -2);
  EXPECT_FLOAT_EQ(end.w, 1.0f);
  MotionFileSpec spec = OneAnimation({LinearTrack(1, 0, 0, {{0, 0.0f}, {10, 4.0f}})});
  Bind(spec);
  motion.GetRootEndPosition(end);
  // When the base node has no translation tracks, the end position is the origin.
  ExpectVecNear(end, 0, 0, 0);
}

TEST_F(MotionTest, CameraAndLightMotionsSwitchDataInPlace) {
  MotionFileSpec camera;
  camera.hasSkeleton = false;
  AnimationSpec shot;
  shot.kind = 1;
  shot.tracks = {LinearTrack(0, 0, 0, {{0, 1.0f}, {1, 1.0f}})};
  camera.animations = {shot};
  Bind(camera);
  // Only the first key's value is changed, so the replacement data has the same kind and layout as
  // the bound data.
  camera.animations[0].tracks[0].keys[0].value = 7.0f;
  const Bytes second = datagen::WriteEma(camera);
  ASSERT_TRUE(motion.ReplaceData(second.data(), static_cast<uint32_t>(second.size())));
  motion.Update();
  EXPECT_FLOAT_EQ(Row(0, 1).x, 7.0f);
  camera.animations[0].kind = 2;
  const Bytes light = datagen::WriteEma(camera);
  // Replacing camera data with light data fails.
  EXPECT_FALSE(motion.ReplaceData(light.data(), static_cast<uint32_t>(light.size())));

  Bind(OneAnimation({LinearTrack(0, 0, 0, {{0, 0.0f}, {1, 1.0f}})}));
  // Camera data cannot replace the data of a bound skeletal motion either.
  EXPECT_FALSE(motion.ReplaceData(second.data(), static_cast<uint32_t>(second.size())));
}
