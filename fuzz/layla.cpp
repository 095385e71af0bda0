// Decodes arbitrary bytes (or a patched sample) as a LAYLA entry, in place as the archive
// reader does and into a separate buffer; the first two bytes choose how much larger than the
// entry the destination is. Nothing may be read or written outside the buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "sound/CriLosslessDecompLayla.h"
#include "sound/LaylaDecode.h"
#include "SoundFuzzSamples.h"

namespace {

platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(1u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 0x100000) return 0;
  const uint32_t extra = static_cast<uint32_t>(data[0] << 8 | data[1]);
  std::vector<uint8_t> entry = fuzzsamples::Input(data + 2, size - 2, fuzzsamples::LaylaEntry());
  const uint32_t entrySize = static_cast<uint32_t>(entry.size());
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(Heap());

  std::vector<uint8_t> inPlace(entrySize + extra);
  if (!entry.empty()) std::memcpy(inPlace.data(), entry.data(), entrySize);
  decoder->Decompress(inPlace.data(), entrySize, inPlace.data(),
                      static_cast<uint32_t>(inPlace.size()));

  std::vector<uint8_t> separate(extra);
  decoder->Decompress(entry.data(), entrySize, separate.data(), extra);
  decoder->Verify(entry.data(), entrySize, separate.data(), extra);
  decoder->Destroy();

  std::vector<uint8_t> raw(extra);
  LaylaDecode(entry.data(), entry.data() + entry.size(), raw.data(), extra);
  return 0;
}
