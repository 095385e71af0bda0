#pragma once
// Loaded ".ems" layout data, checked whole once before any node or sprite is built from it:
// every count, offset, record index and key range lies inside the data, the element links form
// trees no deeper than the transform stack, and every sprite's tracks fit. Records are then read
// in place.
#include <cstdint>

#include "core/Result.h"
#include "graphics/2d/LayoutFormat.h"

// Deepest element tree accepted: each level takes one place of the 32-deep transform stack.
constexpr int32_t kLayoutMaxDepth = 24;

class LayoutData {
 public:
  LayoutData() = default;
  // 0, or 0x80000002 (the view is then left empty) for data that does not hold together.
  Result Bind(const void* data, uint32_t size);
  void Clear() { *this = LayoutData{}; }
  bool IsBound() const { return bytes_ != nullptr; }

  const uint8_t* Bytes() const { return bytes_; }
  uint32_t Size() const { return size_; }
  int32_t ElementCount() const { return Header()->elementCount; }
  int32_t RootCount() const { return Header()->rootCount; }
  int32_t SpriteCount() const { return Header()->spriteCount; }

  // Records by index; null outside the tables.
  const EmsElement* Element(int32_t index) const;
  const EmsSprite* Sprite(int32_t index) const;
  // The element record at an offset (a child or sibling link of a checked element).
  const EmsElement* ElementAt(int32_t offset) const;
  // The first element or sprite record whose name equals `name` over 32 characters, or -1.
  int32_t FindElement(const char* name) const;
  int32_t FindSprite(const char* name) const;
  // Bytes at an offset the check has accepted.
  const uint8_t* At(int32_t offset) const { return bytes_ + offset; }

 private:
  const EmsHeader* Header() const { return reinterpret_cast<const EmsHeader*>(bytes_); }

  const uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
};

// Compares two names over exactly 32 characters (a name of 32 characters has no terminator).
bool LayoutNameEquals(const char* recordName, const char* name);
