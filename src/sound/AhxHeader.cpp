/*
 * Reads an AHX stream header into an AhxHeader and, through AhxDecoder, plays the stream as
 * silence of its declared length. AhxParseHeader checks the signature and the declared size, reads
 * the fixed fields, and then walks the record table and the per-channel records. Every read is
 * bounds-checked against the declared end. AhxDecoder::Start parses and vets the header and must
 * succeed before Decode yields anything. Decode then zero-fills samples until the stored total is
 * reached.
 */
#include "sound/AhxHeader.h"

#include <cstring>

#include "platform/audio/KitError.h"
#include "core/ByteOrder.h"

namespace {

constexpr uint32_t kRecordSize = 20;
constexpr uint32_t kChannelRecordSize = 12;

}  // namespace

int32_t AhxParseHeader(const uint8_t* data, uint32_t size, uint32_t* headerSize, AhxHeader* out) {
  *out = AhxHeader();
  *headerSize = 0;
  if (data == nullptr || size < 4) return -1;
  if (data[0] != 0x80 || data[1] != 0x00) return -2;
  const uint32_t declared = ReadBe16(data + 2);
  if (declared < 22) return -2;
  // The declared size excludes the four signature-and-size bytes. For example, a declared 30 gives
  // end 34, which is also the header size returned.
  const uint32_t end = declared + 4;
  if (size < end) return -1;
  out->encoding = data[4];
  out->blockSize = data[5];
  out->bitsPerSample = data[6];
  out->channels = data[7];
  out->sampleRate = ReadBe32(data + 8);
  out->totalSamples = ReadBe32(data + 12);
  out->extra[0] = data[16];
  out->extra[1] = data[17];
  out->version = data[18];
  out->flags = data[19];
  // Version 4 headers keep the record count at byte 32, while every other version keeps it at byte
  // 20. The fixed fields read above are the same in both.
  uint32_t at = out->version == 4 ? 32 : 20;
  if (at + 2 > end) return -1;
  out->recordCount = ReadBe16(data + at);
  at += 2;
  // Compared in 64 bits against the bytes left before end, so a large count cannot pass by
  // wrapping. The check at the previous step already guarantees that at is no greater than end.
  if (uint64_t{out->recordCount} * kRecordSize > end - at) return -1;
  out->records = data + at;
  at += out->recordCount * kRecordSize;
  // The top bit is masked off for the count. Start rejects headers that set it.
  const uint32_t channels = out->channels & 0x7F;
  for (uint32_t c = 0; c < channels; ++c, at += kChannelRecordSize) {
    if (at + kChannelRecordSize > end) return -1;
    // Channels past the eighth are still bounds-checked and skipped over, but they are not stored.
    if (c >= AhxHeader::kMaxChannelRecords) continue;
    AhxChannelRecord& record = out->channelRecords[c];
    for (int pair = 0; pair < 6; ++pair) {
      record.counts[pair] = static_cast<int8_t>(data[at + 2 * pair]);
      record.values[pair] =
          record.counts[pair] > 0 ? static_cast<int8_t>(data[at + 2 * pair + 1]) : 0;
    }
  }
  *headerSize = end;
  return 0;
}

bool AhxDecoder::Start(const uint8_t* data, uint32_t size) {
  valid_ = false;
  produced_ = 0;
  uint32_t headerSize = 0;
  AhxHeader header;
  if (AhxParseHeader(data, size, &headerSize, &header) != 0) {
    platform::KitError("E2008011106:Invalid AHX data.");
    return false;
  }
  if (header.version != 6) {
    platform::KitError("E2008011105:Unsupported codec version. (AHX Decoder)");
    return false;
  }
  // Reading the unsigned fields as signed rejects any value with the top bit set. A sample rate of
  // 0 is refused as well.
  if ((header.channels & 0x80) != 0 || static_cast<int32_t>(header.sampleRate) < 1 ||
      static_cast<int32_t>(header.totalSamples) < 0) {
    platform::KitError("E2008011106:Invalid AHX data.");
    return false;
  }
  if (header.channels >= 2) {
    platform::KitError("E2008011107:Can not decode multichannel AHX data.");
    return false;
  }
  sampleRate_ = header.sampleRate;
  total_ = header.totalSamples;
  channels_ = header.channels;
  valid_ = true;
  return true;
}

uint32_t AhxDecoder::Decode(uint32_t bytesAvailable, float* out, uint32_t wanted) {
  if (!valid_ || produced_ >= total_) return 0;
  // Each request covers at least one frame. For example, 200 bytes gives 200 / 96 + 1 = 3 frames,
  // or 3456 samples, which is then capped by wanted and by the samples left.
  const uint64_t frames = bytesAvailable / kBytesPerFrameRequest + 1;
  uint64_t count = frames * kSamplesPerFrame;
  if (count > wanted) count = wanted;
  if (count > total_ - produced_) count = total_ - produced_;
  std::memset(out, 0, count * sizeof(float));
  produced_ += static_cast<uint32_t>(count);
  return static_cast<uint32_t>(count);
}
