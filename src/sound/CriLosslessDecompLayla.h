#pragma once
// Decoder of one LAYLA-compressed entry. The entry (little-endian) holds an 8-byte magic that
// is not checked, the coded size (bytes produced by the bit stream), the bit-stream size, the
// bit stream, and the first 256 bytes of the result stored raw at its end. The result is the
// coded size + 256 bytes. Source and destination may be the same buffer: the compressed entry
// at its start, the result growing downwards from the end.
#include <cstdint>

namespace platform {
class CriHeap;
}

class CriLosslessDecompLayla {
 public:
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kRawSize = 256;

  // A decoder in the kit heap; null when the heap is exhausted.
  static CriLosslessDecompLayla* Create(platform::CriHeap* heap);
  void Destroy();

  // Coded size + 256; 0 when the header is shorter than 16 bytes.
  static uint32_t GetDecompressedSize(const uint8_t* header, uint32_t size);
  // Returns the bytes written (coded size + 256) or 0 when decoding failed or the entry does
  // not fit the buffers; -1 from Verify when the destination differs from the entry.
  int64_t Decompress(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                     uint32_t destinationSize);
  int64_t Verify(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
                 uint32_t destinationSize);

 private:
  CriLosslessDecompLayla() = default;
  int64_t Run(const uint8_t* source, uint32_t sourceSize, uint8_t* destination,
              uint32_t destinationSize, bool verify);

  platform::CriHeap* heap_ = nullptr;
  uint8_t saved_[kRawSize] = {};
};
