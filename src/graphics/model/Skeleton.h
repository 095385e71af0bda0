#pragma once
// A checked view of a skeleton block inside a loaded "#EMO" or "#EMA" file. Bind checks every
// offset, count and node index of the block against the file once, so the accessors can then
// read without checks: node links point to existing nodes, parents come before their children,
// first-child and sibling links follow the parent links, every name ends inside the file, and
// every node group, mirror record and IK record lies inside it. The file stays with its owner.
#include <cstdint>

#include "core/Mat44.h"
#include "graphics/model/SkeletonFormat.h"

class Skeleton {
 public:
  Skeleton() = default;

  // Checks the block at `offset` of the file and views it; false (and an empty view) when any
  // part of it does not fit or links nodes that do not exist.
  bool Bind(const uint8_t* file, uint32_t fileSize, uint32_t offset);
  void Clear() { *this = Skeleton(); }

  bool IsBound() const { return header_ != nullptr; }
  const SkeletonHeader* Header() const { return header_; }
  int32_t NodeCount() const { return nodeCount_; }
  const SkeletonNode& Node(int32_t index) const { return nodes_[index]; }
  // Null without a name table.
  const char* NodeName(int32_t index) const;
  int32_t GroupCount() const { return groupCount_; }
  const char* GroupName(int32_t group) const;
  int32_t GroupNodeCount(int32_t group) const;
  int32_t GroupNode(int32_t group, int32_t position) const;
  // Null without a mirror table or for an index outside the nodes.
  const SkeletonMirror* Mirror(int32_t index) const;
  bool HasInverseBinds() const { return header_ != nullptr && header_->inverseBindOffset != 0; }
  void InverseBind(int32_t index, Mat44& out) const;
  void LocalBind(int32_t index, Mat44& out) const;
  int32_t BaseNode() const { return header_ != nullptr ? header_->baseNode : -1; }
  uint32_t Identity(int32_t word) const { return header_ != nullptr ? header_->identity[word] : 0; }

  // IK records in order: FirstIk, then NextIk of the previous one, IkCount records in all
  // (NextIk of the last one points past the records and must not be read).
  int32_t IkCount() const { return ikCount_; }
  const IkRecordHead* FirstIk() const;
  static const IkRecordHead* NextIk(const IkRecordHead* record);

 private:
  bool CheckNodes();
  bool CheckNameTable(uint32_t tableOffset, int32_t count) const;
  bool CheckGroups() const;
  bool CheckMirrors() const;
  bool CheckIk() const;
  bool Fits(uint64_t offset, uint64_t length) const { return offset + length <= size_; }
  bool ValidNode(int32_t index) const { return index >= 0 && index < nodeCount_; }
  const char* NameAt(uint32_t tableOffset, int32_t index) const;

  const uint8_t* block_ = nullptr;
  uint32_t size_ = 0;  // bytes from the block's start to the end of the file
  const SkeletonHeader* header_ = nullptr;
  const SkeletonNode* nodes_ = nullptr;
  int32_t nodeCount_ = 0;
  int32_t groupCount_ = 0;
  int32_t ikCount_ = 0;
};

// Node index by name, compared without regard to case; -1 when absent.
int32_t SkeletonFindNode(const Skeleton& skeleton, const char* name);
// Node-group index by name, compared without regard to case; -1 when absent.
int32_t SkeletonFindNodeGroup(const Skeleton& skeleton, const char* name);
