/*
 * Tests name lookups on a bound skeleton and the cache that maps an owner skeleton's node indices
 * onto other skeletons. The fixture binds a three-node owner and gives the cache a caller-owned
 * array of int16 maps sized by MapBytes. Get returns the shared identity map when identity words
 * match; otherwise it builds a map by case-insensitive name once and keeps it. Once sixteen maps
 * are held, the next new skeleton reuses the oldest entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/model/Skeleton.h"
#include "graphics/model/SkeletonRemap.h"
#include "tools/datagen/SkeletonWriter.h"

namespace {

// Every node is a root (parent -1), and each skeleton gets the same two groups: Legs with node 1,
// and arms with nodes 0 and 1.
datagen::SkeletonSpec Named(std::vector<std::string> names) {
  datagen::SkeletonSpec spec;
  for (const std::string& name : names) spec.nodes.push_back({name, -1});
  spec.groups = {{"Legs", {1}}, {"arms", {0, 1}}};
  return spec;
}

struct BoundSkeleton {
  // Bind works on bytes the struct holds, and ok records whether binding succeeded.
  explicit BoundSkeleton(const datagen::SkeletonSpec& spec) : bytes(datagen::WriteSkeleton(spec)) {
    ok = skeleton.Bind(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  }
  datagen::Bytes bytes;
  Skeleton skeleton;
  bool ok = false;
};

class RemapTest : public testing::Test {
 protected:
  RemapTest() : owner(Named({"Hip", "Knee", "Foot"})) {
    // MapBytes gives a byte count while the vector holds int16 values, hence the halving.
    maps.resize(SkeletonRemapCache::MapBytes(owner.skeleton.NodeCount()) / 2);
    cache.Init(false, &owner.skeleton, maps.data());
  }
  BoundSkeleton owner;
  std::vector<int16_t> maps;
  SkeletonRemapCache cache;
};

}  // namespace

TEST_F(RemapTest, NodesAndGroupsAreFoundByNameWithoutRegardToCase) {
  ASSERT_TRUE(owner.ok);
  EXPECT_EQ(SkeletonFindNode(owner.skeleton, "knee"), 1);
  EXPECT_EQ(SkeletonFindNode(owner.skeleton, "Kne"), -1);
  EXPECT_EQ(SkeletonFindNodeGroup(owner.skeleton, "ARMS"), 1);
  EXPECT_EQ(SkeletonFindNodeGroup(owner.skeleton, "head"), -1);
  EXPECT_EQ(owner.skeleton.GroupNodeCount(1), 2);
  EXPECT_EQ(owner.skeleton.GroupNode(1, 1), 1);
}

TEST_F(RemapTest, EqualIdentityWordsUseTheSharedIdentityMap) {
  BoundSkeleton same(Named({"Hip", "Knee", "Foot"}));
  const SkeletonRemap& remap = cache.Get(same.skeleton);
  EXPECT_EQ(&remap, &SkeletonRemap::Identity());
  EXPECT_TRUE(remap.IsIdentity());
  EXPECT_EQ(remap.Map(7), 7);
  EXPECT_EQ(cache.LiveMaps(), 0);
}

TEST_F(RemapTest, OtherSkeletonsAreMappedByNameOnceAndKept) {
  BoundSkeleton other(Named({"foot", "Extra", "HIP"}));
  const SkeletonRemap& remap = cache.Get(other.skeleton);
  EXPECT_FALSE(remap.IsIdentity());
  // Map takes an owner node index: Hip (0) is HIP at 2, Knee (1) has no match, Foot (2) is foot at
  // 0, and 3 is past the owner's nodes.
  EXPECT_EQ(remap.Map(0), 2);
  EXPECT_EQ(remap.Map(1), -1);
  EXPECT_EQ(remap.Map(2), 0);
  EXPECT_EQ(remap.Map(3), -1);
  EXPECT_EQ(&cache.Get(other.skeleton), &remap);
  EXPECT_EQ(cache.LiveMaps(), 1);

  // Same names in the same order but other identity words: built, and found to be the identity.
  datagen::SkeletonSpec renumbered = Named({"Hip", "Knee", "Foot"});
  // A different identity word forces a build even though the names match; the built map turns out
  // to be the identity but still takes a live slot.
  renumbered.explicitIdentity = true;
  renumbered.identity[0] = 99;
  BoundSkeleton copy(renumbered);
  EXPECT_TRUE(cache.Get(copy.skeleton).IsIdentity());
  EXPECT_EQ(cache.LiveMaps(), 2);
}

TEST_F(RemapTest, TheSeventeenthSkeletonEvictsTheOldest) {
  std::vector<BoundSkeleton*> others;
  // Distinct identity words keep every skeleton off the identity map and off each other's entries.
  for (int i = 0; i < 17; ++i) {
    datagen::SkeletonSpec spec = Named({"Foot", "Hip"});
    spec.explicitIdentity = true;
    spec.identity[0] = 1000 + i;
    others.push_back(new BoundSkeleton(spec));
  }
  std::vector<const SkeletonRemap*> built;
  for (int i = 0; i < 16; ++i) built.push_back(&cache.Get(others[i]->skeleton));
  EXPECT_EQ(cache.LiveMaps(), 16);
  EXPECT_EQ(&cache.Get(others[0]->skeleton), built[0]);  // still kept
  const SkeletonRemap& newest = cache.Get(others[16]->skeleton);
  EXPECT_EQ(&newest, built[0]);  // the oldest entry was rebuilt
  EXPECT_EQ(newest.Map(0), 1);
  EXPECT_EQ(&cache.Get(others[1]->skeleton), built[1]);
  // The first skeleton is gone, so it is built again in the next oldest entry.
  EXPECT_EQ(&cache.Get(others[0]->skeleton), built[1]);
  for (BoundSkeleton* other : others) delete other;
}

TEST_F(RemapTest, AnOwnedCacheFreesItself) {
  // Unlike the fixture's cache, this one is created without caller storage and is given back
  // through Release.
  SkeletonRemapCache* own = SkeletonRemapCache::Create(&owner.skeleton);
  ASSERT_NE(own, nullptr);
  datagen::SkeletonSpec spec = Named({"Foot"});
  spec.groups.clear();
  BoundSkeleton other(spec);
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(own->Get(other.skeleton).Map(2), 0);
  own->Release();  // the leak check sees it gone
}
