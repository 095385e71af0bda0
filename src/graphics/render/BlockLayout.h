#pragma once
// Carves one allocation into 16-byte-aligned sections. A layout over a null base only adds up
// the sizes, so the same sequence of Take calls first measures a block and then fills it.
#include <cstddef>
#include <cstdint>

class BlockLayout {
 public:
  explicit BlockLayout(uint8_t* base = nullptr) : base_(base) {}

  // The next section of `bytes` bytes (null while measuring).
  void* Take(size_t bytes) {
    void* section = base_ != nullptr ? base_ + used_ : nullptr;
    used_ += (bytes + 15) & ~size_t{15};
    return section;
  }
  size_t Size() const { return used_; }

 private:
  uint8_t* base_;
  size_t used_ = 0;
};
