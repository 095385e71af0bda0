/*
 * Reads an ADX header through sub-readers that each fill their own fields and record their own
 * result. The basic reader gates all the others. The version is read first, and the history, loop
 * and AINF readers depend on it, because their positions move with the version and channel count.
 * LoopPlace gives those positions to both the loop reader and the AINF reader. The end-of-stream
 * block is read on its own by AdxParseFooter.
 */
#include "sound/AdxHeader.h"

#include <cstring>

#include "core/ByteOrder.h"

namespace {

constexpr int32_t kTooShort = -1;
constexpr int32_t kWrongValue = -2;
// 2-byte alignment, 2-byte flag, 4-byte type and four 32-bit positions.
constexpr uint32_t kLoopRecordSize = 24;
// 4-byte tag, 4-byte size, 16-byte identification and three 16-bit values.
constexpr uint32_t kAinfSize = 30;

bool Signature(const uint8_t* data) { return data[0] == 0x80 && data[1] == 0x00; }

int32_t ReadBasic(const uint8_t* data, uint32_t size, AdxHeaderInfo* out) {
  if (size < 16) return kTooShort;
  if (!Signature(data)) return kWrongValue;
  // Example: a field of 28 puts the frames at byte 32.
  out->dataOffset = static_cast<uint32_t>(ReadBe16(data + 2)) + 4;
  out->encoding = data[4];
  out->blockSize = data[5];
  out->bitsPerSample = data[6];
  out->channels = data[7];
  out->sampleRate = ReadBe32(data + 8);
  out->totalSamples = ReadBe32(data + 12);
  return 0;
}

int32_t ReadVersion(const uint8_t* data, uint32_t size, AdxHeaderInfo* out) {
  if (size < 20) return kTooShort;
  if (!Signature(data)) return kWrongValue;
  out->version = data[18];
  out->flags = data[19];
  return 0;
}

int32_t ReadCutoff(const uint8_t* data, uint32_t size, AdxHeaderInfo* out) {
  if (size < 18) return kTooShort;
  // A field of 14 or more means the declared header reaches byte 18, so the cutoff at bytes 16-17
  // lies inside it.
  if (ReadBe16(data + 2) <= 13) return kWrongValue;
  out->cutoff = ReadBe16(data + 16);
  return 0;
}

int32_t ReadHistory(const uint8_t* data, uint32_t size, uint8_t version, uint8_t channels,
                    AdxHeaderInfo* out) {
  // The history is zeroed first, so headers without one report zeros with result 0.
  std::memset(out->history, 0, sizeof out->history);
  if (version < 4 || ReadBe16(data + 2) < 28) return 0;
  const uint32_t count = channels < kAdxMaxChannels ? channels : kAdxMaxChannels;
  // Each channel takes 4 bytes from byte 24 on: 2 channels need 32 bytes.
  if (size < 24 + 4 * count) return kTooShort;
  for (uint32_t c = 0; c < count; ++c) {
    out->history[c][0] = static_cast<int16_t>(ReadBe16(data + 24 + 4 * c));
    out->history[c][1] = static_cast<int16_t>(ReadBe16(data + 26 + 4 * c));
  }
  return 0;
}

// Position of the loop record and the header size it needs; false for versions without one.
bool LoopPlace(uint8_t version, uint8_t channels, uint32_t* at, uint32_t* needed) {
  // In each case needed is at + 28: the 24-byte record plus 4 more. Example: version 4 with 6
  // channels puts the record at 48 and needs 76.
  if (version == 3) {
    *at = 20;
    *needed = 48;
  } else if (version == 4 && channels < 3) {
    *at = 32;
    *needed = 60;
  } else if (version == 4) {
    *at = 24 + 4u * channels;
    *needed = 52 + 4u * channels;
  } else {
    return false;
  }
  return true;
}

int32_t ReadLoop(const uint8_t* data, uint32_t size, uint8_t version, uint8_t channels,
                 AdxHeaderInfo* out) {
  uint32_t at = 0;
  uint32_t needed = 0;
  if (!LoopPlace(version, channels, &at, &needed)) return kWrongValue;
  // The header field counts from byte 4, hence needed - 4.
  if (size < needed || ReadBe16(data + 2) < needed - 4) return kTooShort;
  const uint8_t* record = data + at;
  // A loop flag other than 1 fails the reader, so HasLoop is false.
  if (ReadBe16(record + 2) != 1) return kWrongValue;
  out->loop.alignmentSamples = ReadBe16(record);
  out->loop.loopFlag = ReadBe16(record + 2);
  // The loop type is the low half of a 32-bit field.
  out->loop.loopType = ReadBe16(record + 6);
  out->loop.startSample = ReadBe32(record + 8);
  out->loop.startByte = ReadBe32(record + 12);
  out->loop.endSample = ReadBe32(record + 16);
  out->loop.endByte = ReadBe32(record + 20);
  return 0;
}

int32_t ReadAinf(const uint8_t* data, uint32_t size, uint8_t version, uint8_t channels,
                 AdxHeaderInfo* out) {
  uint32_t at = 0;
  uint32_t needed = 0;
  if (!LoopPlace(version, channels, &at, &needed)) return kWrongValue;
  needed += 12;
  if (size < needed || size < at + 4) return kTooShort;
  // A non-zero loop flag skips the whole loop record, otherwise only 4 bytes. Version 3 puts AINF
  // at 44 with a loop and at 24 without.
  at += ReadBe16(data + at + 2) != 0 ? kLoopRecordSize : 4;
  if (size < at + kAinfSize) return kTooShort;
  const uint8_t* block = data + at;
  if (std::memcmp(block, "AINF", 4) != 0) return kWrongValue;
  out->ainf.blockSize = ReadBe32(block + 4);
  std::memcpy(out->ainf.identification, block + 8, 16);
  for (int i = 0; i < 3; ++i) out->ainf.values[i] = ReadBe16(block + 24 + 2 * i);
  return 0;
}

}  // namespace

uint32_t AdxHeaderInfo::SamplesPerBlock() const {
  // This guards the division and the unsigned underflow of blockSize * 8 - 16.
  if (bitsPerSample == 0 || blockSize < 2) return 0;
  return (blockSize * 8u - 16u) / bitsPerSample;
}

int32_t AdxParseHeaderInfo(const uint8_t* data, uint32_t size, AdxHeaderInfo* out) {
  *out = AdxHeaderInfo();
  // Null data is read as empty, so each reader fails as too short without touching it.
  if (data == nullptr) size = 0;
  out->versionResult = ReadVersion(data, size, out);
  out->basicResult = ReadBasic(data, size, out);
  if (out->basicResult != 0) {
    // When the basic fields fail, every result takes their failure.
    out->cutoffResult = out->historyResult = out->loopResult = out->ainfResult =
        out->basicResult;
    return out->basicResult;
  }
  out->cutoffResult = ReadCutoff(data, size, out);
  // A version failure blocks the version-dependent readers, but the return is still 0 because the
  // basic fields were read.
  if (out->versionResult != 0) {
    out->historyResult = out->loopResult = out->ainfResult = out->versionResult;
    return 0;
  }
  out->historyResult = ReadHistory(data, size, out->version, out->channels, out);
  out->loopResult = ReadLoop(data, size, out->version, out->channels, out);
  out->ainfResult = ReadAinf(data, size, out->version, out->channels, out);
  return 0;
}

int32_t AdxParseFooter(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size < 16) return kTooShort;
  if (data[0] != 0x80 || data[1] != 0x01) return kWrongValue;
  // Example: a field of 14 gives an 18-byte block.
  return ReadBe16(data + 2) + 4;
}
