/*
 * Maps node indices of an owner skeleton onto another skeleton by matching node names, keyed by
 * that other skeleton's identity words and node count. Get returns the shared identity map when
 * both numberings agree. Otherwise it walks a ring of 16 entries from head_ and, on a miss, builds
 * into tail_, evicting the oldest once full. All entries slice one int16 array of kEntries × owner
 * node count, allocated either by Create together with the cache or supplied by the caller to
 * Init.
 */
#include "graphics/model/SkeletonRemap.h"

#include <new>

#include "core/GlobalNew.h"
#include "graphics/model/Skeleton.h"

namespace {

// Needs no map storage and returns any index unchanged, even one outside the nodes.
class IdentityRemap : public SkeletonRemap {
 public:
  int32_t Map(int32_t index) const override { return index; }
  bool IsIdentity() const override { return true; }
};

bool SameNumbering(const Skeleton& a, const Skeleton& b) {
  return a.Identity(0) == b.Identity(0) && a.Identity(1) == b.Identity(1) &&
         a.NodeCount() == b.NodeCount();
}

}  // namespace

// Returns -1 outside the owner's nodes. Inside them, the entry is -1 where no name matched.
int32_t SkeletonRemap::Map(int32_t index) const {
  return index >= 0 && index < count ? map[index] : -1;
}

bool SkeletonRemap::IsIdentity() const { return identityFlag; }

const SkeletonRemap& SkeletonRemap::Identity() {
  static const IdentityRemap identity;
  return identity;
}

// Unnamed owner nodes and names absent from other map to -1, which also clears the identity flag.
// Example: owner nodes "a","b" against other "b","a" give {1,0}, so the map is not identity.
void SkeletonRemap::Build(const Skeleton& other, const Skeleton& owner) {
  count = owner.NodeCount();
  identityFlag = true;
  for (int32_t i = 0; i < count; ++i) {
    map[i] = static_cast<int16_t>(SkeletonFindNode(other, owner.NodeName(i)));
    if (map[i] != i) identityFlag = false;
  }
  identity[0] = other.Identity(0);
  identity[1] = other.Identity(1);
  otherNodeCount = other.NodeCount();
  // Set last, so Matches accepts the entry only after its map is filled.
  needsBuild = false;
}

bool SkeletonRemap::Matches(const Skeleton& other) const {
  return !needsBuild && identity[0] == other.Identity(0) && identity[1] == other.Identity(1) &&
         otherNodeCount == other.NodeCount();
}

size_t SkeletonRemapCache::MapBytes(int32_t nodeCount) {
  return sizeof(int16_t) * static_cast<size_t>(nodeCount > 0 ? nodeCount : 0) * kEntries;
}

SkeletonRemapCache* SkeletonRemapCache::Create(const Skeleton* skeleton) {
  // Rounds the header up to 16 bytes, e.g. 500 becomes 512, so the maps start 16-byte aligned
  // after it.
  const size_t head = (sizeof(SkeletonRemapCache) + 15) & ~size_t{15};
  void* block = NewTagged(head + MapBytes(skeleton->NodeCount()), __FILE__, __LINE__);
  if (block == nullptr) return nullptr;
  SkeletonRemapCache* cache = new (block) SkeletonRemapCache();
  cache->Init(true, skeleton, reinterpret_cast<int16_t*>(static_cast<uint8_t*>(block) + head));
  return cache;
}

void SkeletonRemapCache::Init(bool owned, const Skeleton* skeleton, int16_t* maps) {
  skeleton_ = skeleton;
  owned_ = owned;
  head_ = tail_ = count_ = 0;
  const int32_t nodes = skeleton->NodeCount();
  for (int32_t e = 0; e < kEntries; ++e) {
    remaps_[e] = SkeletonRemap();
    remaps_[e].map = maps + static_cast<size_t>(nodes) * e;
    remaps_[e].count = nodes;
  }
}

// Holds up to 16 maps: a miss on a full cache rebuilds the oldest one in place.
const SkeletonRemap& SkeletonRemapCache::Get(const Skeleton& other) {
  if (SameNumbering(other, *skeleton_)) return SkeletonRemap::Identity();
  // Visits only the count_ live entries, oldest first, wrapping at kEntries.
  for (int32_t n = 0, e = head_; n < count_; ++n, e = (e + 1) % kEntries) {
    if (remaps_[e].Matches(other)) return remaps_[e];
  }
  SkeletonRemap& entry = remaps_[tail_];
  entry.needsBuild = true;
  entry.Build(other, *skeleton_);
  tail_ = (tail_ + 1) % kEntries;
  // Once full, tail_ has just overwritten the oldest entry, so head_ moves with it. Example: with
  // head_ = tail_ = 5, entry 5 is rebuilt and both become 6.
  if (count_ < kEntries) {
    ++count_;
  } else {
    head_ = (head_ + 1) % kEntries;
  }
  return entry;
}

// An owned cache destroys and frees itself, so it must not be touched afterwards. A cache set up
// through Init by a caller is only emptied.
void SkeletonRemapCache::Release() {
  for (SkeletonRemap& remap : remaps_) remap.needsBuild = true;
  head_ = tail_ = count_ = 0;
  if (owned_) {
    this->~SkeletonRemapCache();
    ReleaseMemory(this);
  }
}
