// Decompresses arbitrary bytes with the memory codec, once whole and once from an offset, so
// that both the "#EMZ" and the gzip header paths see cut and shifted data. The output comes from
// a bounded game heap, as on the cabinet.
#include <cstddef>
#include <cstdint>

#include "FuzzHeap.h"
#include "io/MemoryCodec.h"

namespace {

void DecompressOnce(const uint8_t* data, size_t size) {
  MemoryCodec* codec = MemoryCodec::Create();
  if (codec == nullptr) return;
  if (codec->Decompress(data, static_cast<uint32_t>(size), 0) == kOk) {
    const uint8_t* out = static_cast<const uint8_t*>(codec->GetOutput());
    volatile uint8_t last = codec->GetOutputSize() ? out[codec->GetOutputSize() - 1] : 0;
    (void)last;
  }
  codec->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzheap::UseBoundedGameHeap(64u << 20);
  DecompressOnce(data, size);
  if (size > 1) DecompressOnce(data + 1, size - 1);
  return 0;
}
