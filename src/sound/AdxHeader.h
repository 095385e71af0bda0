#pragma once
// Readers of ADX stream headers (big-endian): the basic fields, version and flags, the
// per-channel history, the loop record, the "AINF" block and the high-pass cutoff, and of the
// end-of-stream block. Each sub-reader answers 0, -1 when the data is too short or -2 when a
// signature or a required value is wrong, and leaves its outputs unset on failure. No reader
// looks past the size it is given.
#include <cstdint>

constexpr uint32_t kAdxMaxChannels = 8;

struct AdxLoop {
  uint16_t alignmentSamples;
  uint16_t loopFlag;
  uint16_t loopType;
  uint32_t startSample;
  uint32_t startByte;
  uint32_t endSample;
  uint32_t endByte;
};

struct AdxAinf {
  uint32_t blockSize;
  uint8_t identification[16];
  uint16_t values[3];
};

struct AdxHeaderInfo {
  // Basic fields.
  uint32_t dataOffset;  // where the frames start (the header's 16-bit field + 4, up to 65539)
  uint8_t encoding;
  uint8_t blockSize;
  uint8_t bitsPerSample;
  uint8_t channels;
  uint32_t sampleRate;
  uint32_t totalSamples;
  uint8_t version;
  uint8_t flags;  // the scale-scramble type
  uint16_t cutoff;
  int16_t history[kAdxMaxChannels][2];
  AdxLoop loop;
  AdxAinf ainf;
  // Result of each sub-reader.
  int32_t basicResult;
  int32_t versionResult;
  int32_t cutoffResult;
  int32_t historyResult;
  int32_t loopResult;
  int32_t ainfResult;

  bool HasLoop() const { return loopResult == 0; }
  // Samples per block: 32 for 18-byte blocks of 4 bits, 0 without bits.
  uint32_t SamplesPerBlock() const;
};

// Runs every sub-reader; returns the result of the basic fields.
int32_t AdxParseHeaderInfo(const uint8_t* data, uint32_t size, AdxHeaderInfo* out);
// The size of an end-of-stream block (0x80, 0x01): its 16-bit field + 4; -1 below 16 bytes,
// -2 for another signature.
int32_t AdxParseFooter(const uint8_t* data, uint32_t size);
