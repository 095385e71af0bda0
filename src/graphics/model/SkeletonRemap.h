#pragma once
// Node maps between skeletons. A motion made for one skeleton drives a model of another wherever
// node names match; the map from the owner's nodes to another skeleton's is built by name once and
// kept among the cache's last 16 maps. Skeletons with equal identity words (and node counts)
// share their numbering and use the shared identity map without building anything.
#include <cstddef>
#include <cstdint>

class Skeleton;

class SkeletonRemap {
 public:
  // The node of the other skeleton that node `index` of the owner maps to, or -1.
  virtual int32_t Map(int32_t index) const;
  virtual bool IsIdentity() const;

  // map[i] = the node of `other` named like node i of `owner`. Keeps other's identity words and
  // node count as the key and sets the identity flag when every node maps to itself.
  void Build(const Skeleton& other, const Skeleton& owner);
  bool Matches(const Skeleton& other) const;

  // The shared map that maps every index to itself.
  static const SkeletonRemap& Identity();

  int16_t* map = nullptr;  // one entry per node of the owner
  int32_t count = 0;
  uint32_t identity[2] = {0, 0};
  int32_t otherNodeCount = -1;
  bool identityFlag = false;
  bool needsBuild = true;
};

class SkeletonRemapCache {
 public:
  static constexpr int32_t kEntries = 16;

  // Bytes of map storage Init needs for an owner of nodeCount nodes.
  static size_t MapBytes(int32_t nodeCount);
  // A cache in one block of its own, which Release frees; null when memory runs out.
  static SkeletonRemapCache* Create(const Skeleton* skeleton);

  // Sets up 16 empty maps over `maps` (MapBytes of the skeleton's node count), head = tail = 0.
  void Init(bool owned, const Skeleton* skeleton, int16_t* maps);
  // The map from the owner's nodes to other's: the shared identity for a skeleton of the same
  // numbering, else a kept map or a new one built in the oldest entry.
  const SkeletonRemap& Get(const Skeleton& other);
  // Forgets every map; frees the cache when it owns itself.
  void Release();

  int32_t LiveMaps() const { return count_; }

 private:
  const Skeleton* skeleton_ = nullptr;
  SkeletonRemap remaps_[kEntries];
  int32_t head_ = 0;
  int32_t tail_ = 0;
  int32_t count_ = 0;
  bool owned_ = false;
};
