// Drives the stream reader over arbitrary bytes: the first byte of the input picks the sequence
// of reads, the rest is the buffer. Every read must stay inside the buffer, and every pointer it
// hands out must lie inside it with its whole payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BinaryStream.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckInside(const uint8_t* begin, size_t size, const void* pointer, int64_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  Check(bytes >= 0 && p >= begin && p + bytes <= begin + size);
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < bytes; ++i) sink = sink ^ p[i];  // ASan catches any stray byte
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint32_t script = data[0];
  // A copy of exactly the buffer's size, so the sanitizer sees any read past its end.
  std::vector<uint8_t> buffer(data + 1, data + size);
  const size_t bytes = buffer.size();
  BinaryStream reader(buffer.data(), static_cast<int32_t>(bytes), BinaryStreamMode::kRead);

  for (int step = 0; step < 64; ++step) {
    const int32_t before = reader.GetPosition();
    int ok = 0;
    switch ((script + step) % 7) {
      case 0: { uint8_t v; ok = reader.ReadByte(v); break; }
      case 1: { int16_t v; ok = reader.ReadInt16(v); break; }
      case 2: { int32_t v; ok = reader.ReadInt32(v); break; }
      case 3: { int64_t v; ok = reader.ReadInt64(v); break; }
      case 4: {
        int32_t n = 0;
        const uint8_t* p = nullptr;
        ok = reader.ReadBytes(n, p);
        if (ok) CheckInside(buffer.data(), bytes, p, n);
        break;
      }
      case 5: {
        int32_t n = 0;
        const char16_t* p = nullptr;
        ok = reader.ReadWideString(n, p);
        if (ok) CheckInside(buffer.data(), bytes, p, 2 * static_cast<int64_t>(n));
        break;
      }
      default: { ok = reader.WriteInt32(1); Check(!ok); break; }
    }
    Check(reader.GetPosition() >= 0 && static_cast<size_t>(reader.GetPosition()) <= bytes);
    if (!ok && reader.GetPosition() == before) script = script * 31 + 7;
    if (reader.GetPosition() == static_cast<int32_t>(bytes)) break;
  }
  return 0;
}
