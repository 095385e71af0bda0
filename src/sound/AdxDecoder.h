#pragma once
// Decoder of ADX frames: 4-bit adaptive differential PCM with a two-tap prediction filter
// derived from the stream's high-pass cutoff. A frame holds one 18-byte block per channel: a
// 16-bit scale and 32 signed 4-bit samples, high nibble first. Output samples are floats with
// full scale at 1.0. One decoder serves one voice.
#include <cstdint>

#include "sound/AdxHeader.h"

class AdxDecoder {
 public:
  static constexpr uint32_t kBlockSize = 18;
  static constexpr uint32_t kSamplesPerBlock = 32;

  // Clears the history, the coefficients and the scale key (a zero key leaves scales as stored).
  void Reset();
  void SetChannelCount(uint8_t count) { channels_ = count; }
  uint8_t GetChannelCount() const { return channels_; }
  // The 16-bit history of a channel, kept and also converted to floats.
  void LoadHistory(uint32_t channel, int16_t s1, int16_t s2);
  void SetCoefficients(uint32_t cutoff, uint32_t rate);
  int16_t GetCoefficient1() const { return coefficient1_; }
  int16_t GetCoefficient2() const { return coefficient2_; }
  // Current float history of a channel (the filter's last two outputs).
  void GetHistory(uint32_t channel, float* s1, float* s2) const;

  // Decodes whole frames into the channel buffers; returns the samples produced per channel (a
  // multiple of 32) and the bytes consumed. A block with its top bit set ends the audio before
  // its frame. A channel count other than the decoder's gives 0 after a kit message.
  static uint32_t DecodeFrames(AdxDecoder* decoder, uint32_t samplesWanted, const uint8_t* source,
                               uint32_t sourceSize, uint32_t* bytesUsed, uint32_t channels,
                               float* const* output, uint32_t outputCapacity);

 private:
  void DecodeBlock(uint32_t channel, const uint8_t* block, float* out);

  uint8_t channels_ = 0;
  uint16_t key_ = 0;
  uint16_t keyMultiplier_ = 0;
  uint16_t keyIncrement_ = 0;
  int16_t coefficient1_ = 0;
  int16_t coefficient2_ = 0;
  int16_t history16_[kAdxMaxChannels][2] = {};
  float history_[kAdxMaxChannels][2] = {};
};
