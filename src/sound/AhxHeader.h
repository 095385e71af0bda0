#pragma once
// AHX stream headers (big-endian): 0x80, 0x00, a 16-bit header size n, the same 16-byte block
// as ADX, version and flags, a table of 20-byte records and one 12-byte record per channel.
// The frames themselves are the audio kit's business; AhxDecoder validates the header as the
// kit's decoder does on its first call and then produces silence for the stream's length.
#include <cstdint>

struct AhxChannelRecord {
  int8_t counts[6];
  int8_t values[6];  // read only where the count is positive, else 0
};

struct AhxHeader {
  uint8_t encoding;
  uint8_t blockSize;
  uint8_t bitsPerSample;
  uint8_t channels;
  uint32_t sampleRate;
  uint32_t totalSamples;
  uint8_t extra[2];
  uint8_t version;
  uint8_t flags;
  uint16_t recordCount;
  const uint8_t* records;  // recordCount x 20 bytes, passed on as read
  static constexpr uint32_t kMaxChannelRecords = 8;
  AhxChannelRecord channelRecords[kMaxChannelRecords];
};

// Returns 0 and the header size (n + 4); -1 when the data is too short for what the header
// declares, -2 for a wrong signature or n below 22.
int32_t AhxParseHeader(const uint8_t* data, uint32_t size, uint32_t* headerSize, AhxHeader* out);

class AhxDecoder {
 public:
  static constexpr uint32_t kSamplesPerFrame = 1152;
  static constexpr uint32_t kBytesPerFrameRequest = 96;

  // Validates the header on the first call (kit messages for an unsupported version, invalid
  // values or more than one channel); false when the stream cannot be played.
  bool Start(const uint8_t* data, uint32_t size);
  // Produces up to `wanted` samples of silence, (bytes / 96) + 1 frames at a time; returns
  // the count made, 0 once the stream's total has been reached.
  uint32_t Decode(uint32_t bytesAvailable, float* out, uint32_t wanted);
  bool IsFinished() const { return valid_ && produced_ >= total_; }
  uint32_t GetSampleRate() const { return sampleRate_; }
  uint32_t GetTotalSamples() const { return total_; }

 private:
  bool valid_ = false;
  uint32_t sampleRate_ = 0;
  uint32_t total_ = 0;
  uint32_t channels_ = 0;
  uint32_t produced_ = 0;
};
