#include "core/HeapFreeTree.h"

#include <algorithm>

#include "core/Heap.h"

namespace {

bool Below(const HeapBlockHead* a, const HeapBlockHead* b) {
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Below any real size, so an empty subtree never offers a fit.
int64_t Largest(const HeapBlockHead* node) { return node != nullptr ? node->freeLargest : -1; }

void Refresh(HeapBlockHead* node) { node->freeLargest = HeapFreeTree::LargestOf(node); }

void ClearTreeWords(HeapBlockHead* node) {
  node->freeLower = nullptr;
  node->freeUpper = nullptr;
  node->freeLargest = 0;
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

// The lower child takes the place of `node`, which becomes its upper child.
HeapBlockHead* RaiseLower(HeapBlockHead* node) {
  HeapBlockHead* lower = node->freeLower;
  node->freeLower = lower->freeUpper;
  lower->freeUpper = node;
  Refresh(node);
  Refresh(lower);
  return lower;
}

HeapBlockHead* RaiseUpper(HeapBlockHead* node) {
  HeapBlockHead* upper = node->freeUpper;
  node->freeUpper = upper->freeLower;
  upper->freeLower = node;
  Refresh(node);
  Refresh(upper);
  return upper;
}

// Each of these returns the new root of the subtree it was given.
HeapBlockHead* InsertInto(HeapBlockHead* node, HeapBlockHead* head) {
  if (node == nullptr) return head;
  if (Below(head, node)) {
    node->freeLower = InsertInto(node->freeLower, head);
    if (node->freeLower->freePriority > node->freePriority) return RaiseLower(node);
  } else {
    node->freeUpper = InsertInto(node->freeUpper, head);
    if (node->freeUpper->freePriority > node->freePriority) return RaiseUpper(node);
  }
  Refresh(node);
  return node;
}

// Joins two subtrees, every block of `lower` lying below every block of `upper`.
HeapBlockHead* Join(HeapBlockHead* lower, HeapBlockHead* upper) {
  if (lower == nullptr) return upper;
  if (upper == nullptr) return lower;
  if (lower->freePriority > upper->freePriority) {
    lower->freeUpper = Join(lower->freeUpper, upper);
    Refresh(lower);
    return lower;
  }
  upper->freeLower = Join(lower, upper->freeLower);
  Refresh(upper);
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
    node->freeLower = RemoveFrom(node->freeLower, head);
  } else {
    node->freeUpper = RemoveFrom(node->freeUpper, head);
  }
  Refresh(node);
  return node;
}

HeapBlockHead* ReplaceIn(HeapBlockHead* node, HeapBlockHead* old, HeapBlockHead* fresh) {
  if (node == nullptr) return nullptr;
  if (node == old) {
    fresh->freeLower = old->freeLower;
    fresh->freeUpper = old->freeUpper;
    fresh->freePriority = old->freePriority;
    ClearTreeWords(old);
    Refresh(fresh);
    return fresh;
  }
  if (Below(old, node)) {
    node->freeLower = ReplaceIn(node->freeLower, old, fresh);
  } else {
    node->freeUpper = ReplaceIn(node->freeUpper, old, fresh);
  }
  Refresh(node);
  return node;
}

// Recomputes the largest sizes from `head` up to `node`.
void RefreshPath(HeapBlockHead* node, const HeapBlockHead* head) {
  if (node == nullptr) return;
  if (node != head) RefreshPath(Below(head, node) ? node->freeLower : node->freeUpper, head);
  Refresh(node);
}

}  // namespace

int64_t HeapFreeTree::LargestOf(const HeapBlockHead* head) {
  return std::max({head->size, Largest(head->freeLower), Largest(head->freeUpper)});
}

HeapBlockHead* HeapFreeTree::FindLowest(int64_t size) const {
  if (Largest(root_) < size) return nullptr;
  // The largest sizes tell which side still holds a fit; lower addresses come first.
  for (HeapBlockHead* node = root_; node != nullptr;) {
    if (Largest(node->freeLower) >= size) {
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
  if (Largest(root_) < size) return nullptr;
  for (HeapBlockHead* node = root_; node != nullptr;) {
    if (Largest(node->freeUpper) >= size) {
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
  head->freeLower = nullptr;
  head->freeUpper = nullptr;
  head->freeLargest = head->size;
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
