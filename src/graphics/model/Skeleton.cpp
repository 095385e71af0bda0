/*
 * Gives checked, read-only access to a skeleton block inside a caller-owned file buffer. Bind runs
 * every Check helper once. Each helper compares offsets and counts against size_ using 64-bit sums
 * in Fits, so the accessors can later index the file without bounds checks. A failed Bind clears
 * the view. SkeletonFindNode and SkeletonFindNodeGroup scan the names linearly on top of the
 * accessors.
 */
#include "graphics/model/Skeleton.h"

#include <cstring>

#include "core/AsciiText.h"

namespace {

// Uses memcpy because table entries in the packed block need not be aligned; the value is read in
// host byte order.
uint32_t LoadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

int16_t LoadS16(const uint8_t* at) {
  int16_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

}  // namespace

// Clears first, so a failed Bind never leaves an earlier view behind. Testing offset >= fileSize
// before subtracting keeps fileSize - offset from wrapping. Example: fileSize 100 and offset 40
// leave 60 bytes, fewer than the 64-byte header, so Bind returns false.
bool Skeleton::Bind(const uint8_t* file, uint32_t fileSize, uint32_t offset) {
  Clear();
  if (file == nullptr || offset >= fileSize || fileSize - offset < sizeof(SkeletonHeader)) {
    return false;
  }
  block_ = file + offset;
  size_ = fileSize - offset;
  header_ = reinterpret_cast<const SkeletonHeader*>(block_);
  nodeCount_ = header_->nodeCount;
  groupCount_ = header_->groupCount;
  ikCount_ = header_->ikCount;
  // The && chain stops at the first failure, so each later check runs only after the earlier ones
  // pass. The inverse-bind table needs 64 bytes per node, one 4x4 float matrix each. A baseNode
  // below zero means none.
  const bool good = nodeCount_ >= 0 && groupCount_ >= 0 && ikCount_ >= 0 && CheckNodes() &&
                    CheckNameTable(header_->namesOffset, nodeCount_) && CheckGroups() &&
                    CheckNameTable(header_->groupNamesOffset, groupCount_) && CheckMirrors() &&
                    CheckIk() &&
                    (header_->inverseBindOffset == 0 ||
                     Fits(header_->inverseBindOffset, uint64_t{64} * nodeCount_)) &&
                    (header_->baseNode < 0 || ValidNode(header_->baseNode));
  // Also drops nodes_, which CheckNodes sets when the nodes pass even if a later check fails.
  if (!good) Clear();
  return good;
}

// Parents before children, and child and sibling links that only ever lead to higher indices
// under the same parent, so every walk over the tree ends and visits a node at most once.
bool Skeleton::CheckNodes() {
  // With no nodes, nodesOffset is never read and nodes_ stays null.
  if (nodeCount_ == 0) return true;
  if (header_->nodesOffset == 0 || !Fits(header_->nodesOffset, uint64_t{80} * nodeCount_)) {
    return false;
  }
  const SkeletonNode* nodes = reinterpret_cast<const SkeletonNode*>(block_ + header_->nodesOffset);
  for (int32_t i = 0; i < nodeCount_; ++i) {
    const SkeletonNode& node = nodes[i];
    // Because a parent must be below its child's index, node 0 must have a negative parent.
    if (node.parent >= i) return false;
    // Any negative parent counts as a root, so roots compare equal here whatever negative value
    // they hold.
    const int32_t parent = node.parent < 0 ? -1 : node.parent;
    if (node.firstChild >= 0) {
      // The first child must name i as its parent, which also makes its index higher than i.
      if (!ValidNode(node.firstChild) || nodes[node.firstChild].parent != i) return false;
    }
    if (node.nextSibling >= 0) {
      if (!ValidNode(node.nextSibling) || node.nextSibling <= i) return false;
      const int32_t siblingParent = nodes[node.nextSibling].parent;
      if ((siblingParent < 0 ? -1 : siblingParent) != parent) return false;
    }
  }
  nodes_ = nodes;
  return true;
}

// A zero offset or zero count passes, meaning no table. Each entry is a u32 offset from the block
// start, and a NUL must occur before the end of the file. Example: with size_ 200 and an entry of
// 190, memchr searches 10 bytes.
bool Skeleton::CheckNameTable(uint32_t tableOffset, int32_t count) const {
  if (tableOffset == 0 || count == 0) return true;
  if (!Fits(tableOffset, uint64_t{4} * count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t at = LoadU32(block_ + tableOffset + 4 * i);
    if (at >= size_ || std::memchr(block_ + at, 0, size_ - at) == nullptr) return false;
  }
  return true;
}

bool Skeleton::CheckGroups() const {
  if (groupCount_ == 0) return true;
  // groupsOffset has no zero-means-none case here; groups exist whenever groupCount_ > 0.
  if (!Fits(header_->groupsOffset, uint64_t{8} * groupCount_)) return false;
  for (int32_t g = 0; g < groupCount_; ++g) {
    const uint64_t record = header_->groupsOffset + uint64_t{8} * g;
    const SkeletonNodeGroup* group = reinterpret_cast<const SkeletonNodeGroup*>(block_ + record);
    if (group->nodeCount < 0) return false;
    // A group's list counts from its own record. Example: a record at 0x100 with nodesOffset 0x20
    // puts the list at 0x120, and 3 nodes need 6 bytes.
    const uint64_t list = record + group->nodesOffset;
    if (!Fits(list, uint64_t{2} * group->nodeCount)) return false;
    for (int32_t j = 0; j < group->nodeCount; ++j) {
      if (!ValidNode(LoadS16(block_ + list + 2 * j))) return false;
    }
  }
  return true;
}

bool Skeleton::CheckMirrors() const {
  if (header_->mirrorOffset == 0) return true;
  if (!Fits(header_->mirrorOffset, uint64_t{8} * nodeCount_)) return false;
  for (int32_t i = 0; i < nodeCount_; ++i) {
    const SkeletonMirror* mirror = Mirror(i);
    // Negative sources pass, meaning not mirrored. Mirror(i) cannot be null here because the
    // offset is nonzero and i is a valid node.
    if (mirror->source >= nodeCount_) return false;
  }
  return true;
}

// Every record must hold the fields its kind reads and name nodes that exist; records of other
// kinds only need to fit, as the solver skips them.
bool Skeleton::CheckIk() const {
  // Kept 64-bit so that adding record sizes cannot wrap before Fits sees it.
  uint64_t at = header_->ikOffset;
  for (int32_t r = 0; r < ikCount_; ++r) {
    if (!Fits(at, 4)) return false;
    const IkRecordHead* head = reinterpret_cast<const IkRecordHead*>(block_ + at);
    // Other kinds only need their type and size fields. Fits(at, 4) above makes those two fields
    // readable before the later fields are touched.
    uint32_t needed = 4;
    if (head->type == kIkTypeChain) needed = sizeof(IkChainRecord);
    if (head->type == kIkTypeBlend) needed = sizeof(IkBlendRecord);
    // A minimum of 4 bytes means each record advances at least 4 bytes, so a size of 0 cannot
    // stall the walk.
    if (head->size < needed || !Fits(at, head->size)) return false;
    if (head->type == kIkTypeChain) {
      const IkChainRecord* chain = reinterpret_cast<const IkChainRecord*>(head);
      if (!ValidNode(chain->nodeD)) return false;
      // Aim chains also read A and B, and two-bone chains read A, B, K and E. Other subtypes only
      // use D.
      if (head->subType == kIkChainAim && (!ValidNode(head->nodeA) || !ValidNode(head->nodeB))) {
        return false;
      }
      if (head->subType == kIkChainTwoBone &&
          (!ValidNode(head->nodeA) || !ValidNode(head->nodeB) || !ValidNode(head->nodeK) ||
           !ValidNode(chain->nodeE))) {
        return false;
      }
    }
    if (head->type == kIkTypeBlend &&
        (!ValidNode(head->nodeA) || !ValidNode(head->nodeB) || !ValidNode(head->nodeK))) {
      return false;
    }
    at += head->size;
  }
  return true;
}

// Does not check the index; NodeName and GroupName do that first, and Bind validated every entry
// of the table.
const char* Skeleton::NameAt(uint32_t tableOffset, int32_t index) const {
  if (tableOffset == 0) return nullptr;
  return reinterpret_cast<const char*>(block_ + LoadU32(block_ + tableOffset + 4 * index));
}

const char* Skeleton::NodeName(int32_t index) const {
  if (!ValidNode(index)) return nullptr;
  return NameAt(header_->namesOffset, index);
}

const char* Skeleton::GroupName(int32_t group) const {
  if (group < 0 || group >= groupCount_) return nullptr;
  return NameAt(header_->groupNamesOffset, group);
}

int32_t Skeleton::GroupNodeCount(int32_t group) const {
  if (group < 0 || group >= groupCount_) return 0;
  const uint32_t record = header_->groupsOffset + 8 * group;
  return reinterpret_cast<const SkeletonNodeGroup*>(block_ + record)->nodeCount;
}

// Requires group < GroupCount() and position < GroupNodeCount(group); neither is checked here.
int32_t Skeleton::GroupNode(int32_t group, int32_t position) const {
  const uint32_t record = header_->groupsOffset + 8 * group;
  const SkeletonNodeGroup* entry = reinterpret_cast<const SkeletonNodeGroup*>(block_ + record);
  return LoadS16(block_ + record + entry->nodesOffset + 2 * position);
}

const SkeletonMirror* Skeleton::Mirror(int32_t index) const {
  // header_ is tested first because it is dereferenced before ValidNode runs.
  if (header_ == nullptr || header_->mirrorOffset == 0 || !ValidNode(index)) return nullptr;
  return reinterpret_cast<const SkeletonMirror*>(block_ + header_->mirrorOffset + 8 * index);
}

// Requires HasInverseBinds() and a valid index; copies the node's 64-byte matrix.
void Skeleton::InverseBind(int32_t index, Mat44& out) const {
  std::memcpy(out.m, block_ + header_->inverseBindOffset + 64 * index, sizeof(out.m));
}

void Skeleton::LocalBind(int32_t index, Mat44& out) const {
  std::memcpy(out.m, nodes_[index].bind, sizeof(out.m));
}

const IkRecordHead* Skeleton::FirstIk() const {
  if (ikCount_ == 0) return nullptr;
  return reinterpret_cast<const IkRecordHead*>(block_ + header_->ikOffset);
}

// Steps by the record's own size; Bind checked each size, but only for the first IkCount records.
const IkRecordHead* Skeleton::NextIk(const IkRecordHead* record) {
  return reinterpret_cast<const IkRecordHead*>(reinterpret_cast<const uint8_t*>(record) +
                                               record->size);
}

// Returns the first match, so a duplicate name resolves to its lowest index. A skeleton without a
// name table yields -1 for every name.
int32_t SkeletonFindNode(const Skeleton& skeleton, const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < skeleton.NodeCount(); ++i) {
    const char* nodeName = skeleton.NodeName(i);
    if (nodeName != nullptr && AsciiEqualNoCase(nodeName, name)) return i;
  }
  return -1;
}

int32_t SkeletonFindNodeGroup(const Skeleton& skeleton, const char* name) {
  if (name == nullptr) return -1;
  for (int32_t g = 0; g < skeleton.GroupCount(); ++g) {
    const char* groupName = skeleton.GroupName(g);
    if (groupName != nullptr && AsciiEqualNoCase(groupName, name)) return g;
  }
  return -1;
}
