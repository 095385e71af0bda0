/*
 * Holds the lookup from title id to element as an owned array of 16-bit values that moves in and
 * out of a byte stream as one wide-string record. ReadContainer feeds entry 0 of a container into
 * Read, and ElementOf indexes the array.
 */
#include "menu/TitleEffectTable.h"

#include <cstring>
#include <new>

#include "core/BinaryStream.h"
#include "io/EmbContainer.h"

TitleEffectTable::~TitleEffectTable() { Clear(); }

void TitleEffectTable::Clear() {
  delete[] values_;
  values_ = nullptr;
  count_ = 0;
}

int32_t TitleEffectTable::Write(BinaryStream& stream) const {
  static const char16_t kEmpty[1] = {0};
  // An empty table writes a count of 0 with a one-character empty string.
  const char16_t* text = values_ != nullptr ? reinterpret_cast<const char16_t*>(values_) : kEmpty;
  return stream.WriteWideString(count_, text);
}

int32_t TitleEffectTable::Read(BinaryStream& stream) {
  if (values_ != nullptr) return 0;
  int32_t n = 0;
  const char16_t* text = nullptr;
  // A record of count 0 with text returns 1 but keeps no array, so every lookup gives -1; a failed
  // read or negative count returns 0.
  if (stream.ReadWideString(n, text) == 0 || n <= 0) return n == 0 && text != nullptr ? 1 : 0;
  int16_t* values = new (std::nothrow) int16_t[n];
  if (values == nullptr) return 0;
  // Copies n 16-bit values, for example 16 bytes for 8 titles, so the table does not depend on the
  // stream's buffer.
  std::memcpy(values, text, static_cast<size_t>(n) * sizeof(int16_t));
  values_ = values;
  count_ = n;
  return 1;
}

int32_t TitleEffectTable::ReadContainer(const void* data, uint32_t size) {
  if (data == nullptr) return 0;
  const EmbContainer container(data, size);
  const uint32_t entrySize = container.ItemSize(0);
  if (entrySize == 0) return 0;
  BinaryStream stream(const_cast<uint8_t*>(container.ItemData(0)), static_cast<int32_t>(entrySize),
                      BinaryStreamMode::kRead);
  return Read(stream);
}

int32_t TitleEffectTable::ElementOf(int32_t id) const {
  if (values_ == nullptr || id < 0 || id >= count_) return -1;
  // The signed 16-bit value is widened, so -1 entries come back as -1.
  return values_[id];
}
