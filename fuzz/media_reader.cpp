// Reads arbitrary bytes as a movie: the container's header, the streams' decoders, the picture
// conversion to bottom-up BGRX frames and the sound conversion to 48 kHz stereo, unit by unit.
#include <cstddef>
#include <cstdint>

#include "platform/media/MediaReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MemoryMediaSource source(data, size);
  platform::MediaReader reader;
  if (reader.Open(&source) != kOk) return 0;
  platform::MediaUnit unit;
  volatile uint32_t sum = 0;
  for (int i = 0; i < 256; ++i) {
    if (reader.Next(&unit) != kOk || unit.kind == platform::MediaUnit::kEnd) break;
    // Touch the unit's first and last bytes: the reader promises that much.
    if (unit.size > 0) sum = sum + unit.data[0] + unit.data[unit.size - 1];
  }
  return 0;
}
