#include "sound/LaylaDecode.h"

namespace {

// The bit window: bytes are taken from `in` downwards and appended below the unused bits.
class BitReader {
 public:
  BitReader(const uint8_t* source, const uint8_t* end) : source_(source), in_(end) {}

  // Before each code: whole bytes while at most 24 bits remain.
  void Refill() {
    while (bits_ <= 24 && in_ > source_) AppendByte();
  }
  // Before each 8-bit field of a length code.
  void AppendOne() {
    if (in_ > source_) AppendByte();
  }
  bool Take(int count, uint32_t* value) {
    if (bits_ < count) return false;
    bits_ -= count;
    *value = static_cast<uint32_t>(window_ >> bits_) & ((1u << count) - 1);
    return true;
  }
  uintptr_t Position() const { return reinterpret_cast<uintptr_t>(in_); }

 private:
  void AppendByte() {
    window_ = window_ << 8 | *--in_;
    bits_ += 8;
  }

  const uint8_t* source_;
  const uint8_t* in_;
  uint64_t window_ = 0;
  int bits_ = 0;
};

// Reads a length code; 0 when the stream ends inside it.
uint32_t ReadLength(BitReader& bits) {
  static constexpr int kWidths[3] = {2, 3, 5};
  uint32_t base = 3;
  uint32_t value = 0;
  for (int width : kWidths) {
    if (!bits.Take(width, &value)) return 0;
    const uint32_t escape = (1u << width) - 1;
    if (value != escape) return base + value;
    base += escape;
  }
  // 8-bit fields: each 255 adds 255 and asks for another.
  for (;;) {
    bits.AppendOne();
    if (!bits.Take(8, &value)) return 0;
    base += value;
    if (value != 255) return base;
  }
}

}  // namespace

int64_t LaylaDecode(const uint8_t* source, const uint8_t* streamEnd, uint8_t* output,
                    uint32_t outputSize, bool verify) {
  if (outputSize == 0 || source == nullptr || streamEnd < source) return 0;
  const uintptr_t start = reinterpret_cast<uintptr_t>(output);
  const uintptr_t end = start + outputSize;
  const bool guard = start >= reinterpret_cast<uintptr_t>(source);
  BitReader bits(source, streamEnd);
  uintptr_t out = end;
  while (out != start) {
    bits.Refill();
    uint32_t flag = 0;
    if (!bits.Take(1, &flag)) return 0;
    if (flag == 0) {
      uint32_t literal = 0;
      if (guard && out - 1 < bits.Position()) return 0;
      if (!bits.Take(8, &literal)) return 0;
      uint8_t* at = reinterpret_cast<uint8_t*>(out - 1);
      if (verify) {
        if (*at != literal) return -1;
      } else {
        *at = static_cast<uint8_t>(literal);
      }
      --out;
      continue;
    }
    uint32_t offset = 0;
    if (!bits.Take(13, &offset)) return 0;
    const uint32_t length = ReadLength(bits);
    if (length == 0 || length > out - start) return 0;
    if (guard && out - length < bits.Position()) return 0;
    // The first byte written, at out - 1, comes from out + offset + 2.
    if (offset + 2 >= end - out) return 0;
    for (uint32_t i = 0; i < length; ++i) {
      uint8_t* at = reinterpret_cast<uint8_t*>(out - 1);
      *at = at[offset + 3];
      --out;
    }
  }
  return outputSize;
}
