#pragma once
// The free blocks of one heap region, ordered by address in a treap threaded through their heads
// (the free-tree words of HeapBlockHead). Every node also holds the largest free size in each of
// its two subtrees, so the lowest or highest free block of at least a given size is found along
// one path from the root, reading one head per step: the very block a walk over every block of
// the region would stop at, for a cost that grows with the logarithm of the number of free blocks
// instead of with the number of all blocks. Updates, too, touch only the heads on one path. The
// heap's lock guards the tree like every other block link.
#include <cstddef>
#include <cstdint>

struct HeapBlockHead;

class HeapFreeTree {
 public:
  HeapBlockHead* Root() const { return root_; }

  // The lowest free block of at least `size` bytes (above 0), or null.
  HeapBlockHead* FindLowest(int64_t size) const;
  // The highest free block of at least `size` bytes (above 0), or null.
  HeapBlockHead* FindHighest(int64_t size) const;

  // Adds a block that has just become free (its size set, its tree words zero).
  void Insert(HeapBlockHead* head);
  // Takes a block out of the tree and clears its tree words.
  void Remove(HeapBlockHead* head);
  // `fresh` takes the place of `old` in the tree (no other free block lies between the two) and
  // old's tree words are cleared. Fresh's size must already be set.
  void Replace(HeapBlockHead* old, HeapBlockHead* fresh);
  // The size of a block in the tree has changed.
  void Resize(HeapBlockHead* head);

  // Whether a search for `head` by its address reaches it from the root within `maxSteps`
  // nodes; the integrity check proves the tree's order with it.
  bool Reaches(const HeapBlockHead* head, size_t maxSteps) const;
  // The largest size in the subtree under `head`, in granules; 0 for none.
  static uint32_t SubtreeLargest(const HeapBlockHead* head);

 private:
  HeapBlockHead* root_ = nullptr;
};
