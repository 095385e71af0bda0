// Reads arbitrary bytes (or a patched sample stream) as ADX and AHX data: every header reader, the frame decoder over the
// frames the header points at, and the memory segment feeder. Nothing may be read outside the
// input, and every segment fed must lie inside it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/audio/CriHeap.h"
#include "sound/AdxDecoder.h"
#include "sound/AdxHeader.h"
#include "sound/AdxStream.h"
#include "sound/AhxHeader.h"
#include "SoundFuzzSamples.h"

namespace {

// Copies the input, or a sample ADX patched by it, and passes it through three readers in turn.
// The ADX footer and header are parsed, with up to 256 samples per channel decoded only when the
// header gives 1 to kAdxMaxChannels channels and a data offset inside the input. Then come the AHX
// header reader and decoder, and finally a memory stream whose four Execute calls push segments
// into a Queue that aborts on any segment outside the input. Heap gives the stream one CriHeap on
// a static 4 MB work area, made on first use and kept for all inputs.
platform::CriHeap* Heap() {
  static std::vector<uint8_t> work(4u << 20);
  static platform::CriHeap* heap = platform::CriHeap::Create(work.data(), work.size());
  return heap;
}

class Queue : public AdxSegmentQueue {
 public:
  explicit Queue(uint64_t size) : size_(size) {}
  uint32_t GetFreeEntries() const override { return 8; }
  void Push(uint64_t offset, uint32_t size) override {
    // The offset is checked first so the size test cannot overflow: with size_ 100, offset 10 and
    // size 0xFFFFFFFF it aborts instead of wrapping.
    if (offset > size_ || size > size_ - offset) std::abort();
    ++pushed_;
  }
  // Reports empty once more than 6 segments were pushed, with 8 free entries offered every time.
  bool IsEmpty() const override { return pushed_ > 6; }

 private:
  uint64_t size_;
  uint32_t pushed_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  std::vector<uint8_t> copy = fuzzsamples::Input(data, size, fuzzsamples::Adx());
  const uint32_t length = static_cast<uint32_t>(copy.size());
  AdxHeaderInfo info;
  AdxParseFooter(copy.data(), length);
  if (AdxParseHeaderInfo(copy.data(), length, &info) == 0 && info.channels > 0 &&
      info.channels <= kAdxMaxChannels && info.dataOffset <= length) {
    AdxDecoder decoder;
    decoder.Reset();
    decoder.SetChannelCount(info.channels);
    decoder.SetCoefficients(info.cutoff, info.sampleRate);
    for (uint32_t c = 0; c < info.channels; ++c) {
      decoder.LoadHistory(c, info.history[c][0], info.history[c][1]);
    }
    std::vector<std::vector<float>> buffers(info.channels, std::vector<float>(256));
    std::vector<float*> out;
    for (auto& buffer : buffers) out.push_back(buffer.data());
    uint32_t used = 0;
    AdxDecoder::DecodeFrames(&decoder, 256, copy.data() + info.dataOffset,
                             length - info.dataOffset, &used, info.channels, out.data(), 256);
    // used counts data bytes consumed; more than was handed in means the decoder read past the
    // input.
    if (used > length - info.dataOffset) std::abort();
  }
  uint32_t headerSize = 0;
  AhxHeader ahx;
  AhxParseHeader(copy.data(), length, &headerSize, &ahx);
  AhxDecoder ahxDecoder;
  if (ahxDecoder.Start(copy.data(), length)) {
    float silence[2048];
    ahxDecoder.Decode(length, silence, 2048);
  }
  AdxMemoryStream stream;
  stream.SetData(Heap(), copy.data(), length);
  Queue queue(length);
  for (int i = 0; i < 4; ++i) stream.Execute(queue);
  return 0;
}
