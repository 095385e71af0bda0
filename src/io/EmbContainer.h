#pragma once
// A read-only view of an "#EMB" container: numbered entries of data, optionally named, whose data
// may be a container again. Every offset, count and size is checked against the bytes the view
// was given: a container that does not fit is invalid (no entries), and an entry whose data lies
// outside it reads as absent.
#include <cstdint>

class EmbContainer {
 public:
  EmbContainer(const void* data, uint32_t size);

  // True when the bytes hold the magic and the entry and name tables fit.
  bool IsValid() const { return valid_; }
  uint32_t Count() const { return count_; }
  bool HasNames() const { return names_ != 0; }

  // Entry data, or null for an absent entry and indices outside [0, Count()).
  const uint8_t* ItemData(int32_t index) const;
  // Size of an entry's data, 0 when absent.
  uint32_t ItemSize(int32_t index) const;
  // The entry's name, or null (no name table, index out of range, name not inside the data).
  const char* ItemName(int32_t index) const;
  // The first entry whose name equals `name` without regard to case, or -1 (also when the
  // container has no name table).
  int32_t FindItem(const char* name) const;

 private:
  bool Present(int32_t index, uint32_t* offset, uint32_t* size) const;

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool valid_ = false;
  uint32_t count_ = 0;
  uint32_t entries_ = 0;  // offset of the entry table
  uint32_t names_ = 0;    // offset of the name table, 0 = none
};

constexpr uint32_t kEmbMagic = 0x424D4523;  // "#EMB"

// 1 when the block is at least 4 bytes long and begins with "#EMB".
int32_t EmbHasMagic(const void* data, uint32_t size);
// Name lookup of a container held in memory: the index of the first match, or -1.
int32_t EmbFindItem(const void* data, uint32_t size, const char* name);
