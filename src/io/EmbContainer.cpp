/*
 * Reads an "#EMB" container in place: the constructor checks the magic and the 32-byte header,
 * takes the entry count at offset 12, the entry table at 24 and the name table at 28, and accepts
 * them only when both tables fit. Later lookups go through Present or ItemName, which check each
 * entry's own offset, length or name against the same size.
 */
#include "io/EmbContainer.h"

#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 32;

// memcpy reads a possibly unaligned word in host byte order.
uint32_t LoadU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// True when [offset, offset + length) lies inside a block of `size` bytes.
bool Fits(uint64_t offset, uint64_t length, uint32_t size) { return offset + length <= size; }

// ASCII comparison without regard to case, as the names in the data are plain ASCII.
bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

int32_t EmbHasMagic(const void* data, uint32_t size) {
  return data != nullptr && size >= 4 && LoadU32(static_cast<const uint8_t*>(data)) == kEmbMagic;
}

EmbContainer::EmbContainer(const void* data, uint32_t size) {
  if (!EmbHasMagic(data, size) || size < kHeaderSize) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint32_t count = LoadU32(bytes + 12);
  const uint32_t entries = LoadU32(bytes + 24);
  const uint32_t names = LoadU32(bytes + 28);
  // A count of zero needs no entry table; the product is formed in 64 bits so a huge count cannot
  // wrap past the check.
  if (count != 0 && !Fits(entries, uint64_t{count} * 8, size)) return;
  if (names != 0 && !Fits(names, uint64_t{count} * 4, size)) return;
  data_ = bytes;
  size_ = size;
  count_ = count;
  entries_ = entries;
  names_ = names;
  valid_ = true;
}

bool EmbContainer::Present(int32_t index, uint32_t* offset, uint32_t* size) const {
  if (index < 0 || static_cast<uint32_t>(index) >= count_) return false;
  const uint32_t record = entries_ + static_cast<uint32_t>(index) * 8;
  const uint32_t relative = LoadU32(data_ + record);
  const uint32_t length = LoadU32(data_ + record + 4);
  // Zero marks an absent entry; otherwise the offset counts from the entry's own record, so a
  // record at 0x40 holding 0x20 places the data at 0x60.
  if (relative == 0) return false;
  const uint64_t start = uint64_t{record} + relative;
  if (!Fits(start, length, size_)) return false;
  *offset = static_cast<uint32_t>(start);
  *size = length;
  return true;
}

const uint8_t* EmbContainer::ItemData(int32_t index) const {
  uint32_t offset, size;
  return Present(index, &offset, &size) ? data_ + offset : nullptr;
}

uint32_t EmbContainer::ItemSize(int32_t index) const {
  uint32_t offset, size;
  return Present(index, &offset, &size) ? size : 0;
}

const char* EmbContainer::ItemName(int32_t index) const {
  if (names_ == 0 || index < 0 || static_cast<uint32_t>(index) >= count_) return nullptr;
  const uint32_t at = LoadU32(data_ + names_ + static_cast<uint32_t>(index) * 4);
  if (at >= size_) return nullptr;
  // A name counts only if its terminating zero lies before the end of the data.
  const void* end = std::memchr(data_ + at, 0, size_ - at);
  return end != nullptr ? reinterpret_cast<const char*>(data_ + at) : nullptr;
}

int32_t EmbContainer::FindItem(const char* name) const {
  if (names_ == 0 || name == nullptr) return -1;
  for (uint32_t i = 0; i < count_; ++i) {
    const char* itemName = ItemName(static_cast<int32_t>(i));
    if (itemName != nullptr && SameNameIgnoringCase(itemName, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

// An invalid container has no name table, so the lookup gives -1.
int32_t EmbFindItem(const void* data, uint32_t size, const char* name) {
  return EmbContainer(data, size).FindItem(name);
}
