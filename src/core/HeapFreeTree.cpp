#include "core/HeapFreeTree.h"

#include <algorithm>

#include "core/Heap.h"

namespace {

bool Below(const HeapBlockHead* a, const HeapBlockHead* b) {
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Free sizes are whole granules; a request is rounded up to them.
uint32_t Granules(int64_t size) { return static_cast<uint32_t>((size + 63) / 64); }

void ClearTreeWords(HeapBlockHead* node) {
  node->freeLower = nullptr;
  node->freeUpper = nullptr;
  node->freeLowerLargest = 0;
  node->freeUpperLargest = 0;
  node->freePriority = 0;
}

// The address, scrambled: neighbouring blocks get unrelated priorities, which keeps the tree
// balanced in whatever order blocks are freed, and the same run always builds the same tree.
uint32_t PriorityOf(const HeapBlockHead* head) {
  uint64_t x = reinterpret_cast<uintptr_t>(head) >> 6;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  return static_cast<uint32_t>(x >> 32);
}

void SetLower(HeapBlockHead* node, HeapBlockHead* lower) {
  node->freeLower = lower;
  node->freeLowerLargest = HeapFreeTree::SubtreeLargest(lower);
}

void SetUpper(HeapBlockHead* node, HeapBlockHead* upper) {
  node->freeUpper = upper;
  node->freeUpperLargest = HeapFreeTree::SubtreeLargest(upper);
}

// The lower child takes the place of `node`, which becomes its upper child. The subtree that
// changes sides keeps its largest size, so no other head is read.
HeapBlockHead* RaiseLower(HeapBlockHead* node) {
  HeapBlockHead* lower = node->freeLower;
  node->freeLower = lower->freeUpper;
  node->freeLowerLargest = lower->freeUpperLargest;
  SetUpper(lower, node);
  return lower;
}

HeapBlockHead* RaiseUpper(HeapBlockHead* node) {
  HeapBlockHead* upper = node->freeUpper;
  node->freeUpper = upper->freeLower;
  node->freeUpperLargest = upper->freeLowerLargest;
  SetLower(upper, node);
  return upper;
}

// Each of these returns the new root of the subtree it was given and keeps the largest sizes of
// every head on its path right.
HeapBlockHead* InsertInto(HeapBlockHead* node, HeapBlockHead* head) {
  if (node == nullptr) return head;
  if (Below(head, node)) {
    SetLower(node, InsertInto(node->freeLower, head));
    if (node->freeLower->freePriority > node->freePriority) return RaiseLower(node);
  } else {
    SetUpper(node, InsertInto(node->freeUpper, head));
    if (node->freeUpper->freePriority > node->freePriority) return RaiseUpper(node);
  }
  return node;
}

// Joins two subtrees, every block of `lower` lying below every block of `upper`.
HeapBlockHead* Join(HeapBlockHead* lower, HeapBlockHead* upper) {
  if (lower == nullptr) return upper;
  if (upper == nullptr) return lower;
  if (lower->freePriority > upper->freePriority) {
    SetUpper(lower, Join(lower->freeUpper, upper));
    return lower;
  }
  SetLower(upper, Join(lower, upper->freeLower));
  return upper;
}

HeapBlockHead* RemoveFrom(HeapBlockHead* node, HeapBlockHead* head) {
  if (node == nullptr) return nullptr;
  if (node == head) {
    HeapBlockHead* rest = Join(head->freeLower, head->freeUpper);
    ClearTreeWords(head);
    return rest;
  }
  if (Below(head, node)) {
    SetLower(node, RemoveFrom(node->freeLower, head));
  } else {
    SetUpper(node, RemoveFrom(node->freeUpper, head));
  }
  return node;
}

HeapBlockHead* ReplaceIn(HeapBlockHead* node, HeapBlockHead* old, HeapBlockHead* fresh) {
  if (node == nullptr) return nullptr;
  if (node == old) {
    fresh->freeLower = old->freeLower;
    fresh->freeUpper = old->freeUpper;
    fresh->freeLowerLargest = old->freeLowerLargest;
    fresh->freeUpperLargest = old->freeUpperLargest;
    fresh->freePriority = old->freePriority;
    ClearTreeWords(old);
    return fresh;
  }
  if (Below(old, node)) {
    SetLower(node, ReplaceIn(node->freeLower, old, fresh));
  } else {
    SetUpper(node, ReplaceIn(node->freeUpper, old, fresh));
  }
  return node;
}

// Recomputes the largest sizes on the path from `node` down to `head`.
void RefreshPath(HeapBlockHead* node, const HeapBlockHead* head) {
  if (node == nullptr || node == head) return;
  if (Below(head, node)) {
    RefreshPath(node->freeLower, head);
    SetLower(node, node->freeLower);
  } else {
    RefreshPath(node->freeUpper, head);
    SetUpper(node, node->freeUpper);
  }
}

}  // namespace

uint32_t HeapFreeTree::SubtreeLargest(const HeapBlockHead* head) {
  if (head == nullptr) return 0;
  return std::max({Granules(head->size), head->freeLowerLargest, head->freeUpperLargest});
}

HeapBlockHead* HeapFreeTree::FindLowest(int64_t size) const {
  const uint32_t wanted = Granules(size);
  if (SubtreeLargest(root_) < wanted) return nullptr;
  // The largest sizes tell which side still holds a fit; lower addresses come first.
  for (HeapBlockHead* node = root_; node != nullptr;) {
    if (node->freeLowerLargest >= wanted) {
      node = node->freeLower;
    } else if (node->size >= size) {
      return node;
    } else {
      node = node->freeUpper;
    }
  }
  return nullptr;
}

HeapBlockHead* HeapFreeTree::FindHighest(int64_t size) const {
  const uint32_t wanted = Granules(size);
  if (SubtreeLargest(root_) < wanted) return nullptr;
  for (HeapBlockHead* node = root_; node != nullptr;) {
    if (node->freeUpperLargest >= wanted) {
      node = node->freeUpper;
    } else if (node->size >= size) {
      return node;
    } else {
      node = node->freeLower;
    }
  }
  return nullptr;
}

void HeapFreeTree::Insert(HeapBlockHead* head) {
  ClearTreeWords(head);
  head->freePriority = PriorityOf(head);
  root_ = InsertInto(root_, head);
}

void HeapFreeTree::Remove(HeapBlockHead* head) { root_ = RemoveFrom(root_, head); }

void HeapFreeTree::Replace(HeapBlockHead* old, HeapBlockHead* fresh) {
  root_ = ReplaceIn(root_, old, fresh);
}

void HeapFreeTree::Resize(HeapBlockHead* head) { RefreshPath(root_, head); }

bool HeapFreeTree::Reaches(const HeapBlockHead* head, size_t maxSteps) const {
  const HeapBlockHead* node = root_;
  for (size_t step = 0; node != nullptr && step < maxSteps; ++step) {
    if (node == head) return true;
    node = Below(head, node) ? node->freeLower : node->freeUpper;
  }
  return false;
}
