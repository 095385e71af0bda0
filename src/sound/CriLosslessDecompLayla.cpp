/*
 * Decodes one LAYLA entry. Decompress and Verify differ only in the flag they pass to Run. Run
 * checks the sizes, saves the entry's raw tail, lets LaylaDecode write the coded part after the
 * first 256 destination bytes, then copies the saved tail to the front.
 */
#include "sound/CriLosslessDecompLayla.h"

#include <cstring>
#include <new>

#include "platform/audio/CriHeap.h"
#include "core/ByteOrder.h"
#include "sound/LaylaDecode.h"

CriLosslessDecompLayla* CriLosslessDecompLayla::Create(platform::CriHeap* heap) {
  if (heap == nullptr) return nullptr;
  void* memory = heap->Alloc(sizeof(CriLosslessDecompLayla), "CriLosslessDecompLayla", 16);
  if (memory == nullptr) return nullptr;
  CriLosslessDecompLayla* decoder = new (memory) CriLosslessDecompLayla();
  decoder->heap_ = heap;
  return decoder;
}

void CriLosslessDecompLayla::Destroy() {
  platform::CriHeap* heap = heap_;
  this->~CriLosslessDecompLayla();
  heap->Free(this);
}

uint32_t CriLosslessDecompLayla::GetDecompressedSize(const uint8_t* header, uint32_t size) {
  if (header == nullptr || size < kHeaderSize) return 0;
  // The coded size sits at offset 8; for example, 1000 coded bytes give 1256.
  return ReadLe32(header + 8) + kRawSize;
}

int64_t CriLosslessDecompLayla::Decompress(const uint8_t* source, uint32_t sourceSize,
                                           uint8_t* destination, uint32_t destinationSize) {
  return Run(source, sourceSize, destination, destinationSize, false);
}

int64_t CriLosslessDecompLayla::Verify(const uint8_t* source, uint32_t sourceSize,
                                       uint8_t* destination, uint32_t destinationSize) {
  return Run(source, sourceSize, destination, destinationSize, true);
}

int64_t CriLosslessDecompLayla::Run(const uint8_t* source, uint32_t sourceSize,
                                    uint8_t* destination, uint32_t destinationSize, bool verify) {
  if (source == nullptr || destination == nullptr || sourceSize < kHeaderSize + kRawSize) {
    return 0;
  }
  const uint32_t codedSize = ReadLe32(source + 8);
  // Comparing before subtracting keeps the unsigned arithmetic from wrapping: a 1200-byte
  // destination for 1000 coded bytes leaves 200, under 256, and gives 0.
  if (codedSize > destinationSize || destinationSize - codedSize < kRawSize) return 0;
  // The raw bytes at the source's end are saved first: an in-place decode overwrites them.
  std::memcpy(saved_, source + sourceSize - kRawSize, kRawSize);
  const int64_t result = LaylaDecode(source, source + sourceSize - kRawSize,
                                     destination + kRawSize, codedSize, verify);
  // A failed or mismatched decode returns before the raw bytes are copied, so the destination's
  // first 256 bytes stay as they were.
  if (result <= 0) return result;
  std::memcpy(destination, saved_, kRawSize);
  return result + kRawSize;
}
