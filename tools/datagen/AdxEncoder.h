#pragma once
// Encodes float samples (full scale 1.0) into ADX: a version 4 header with the per-channel
// history and a loop record, frames of one 18-byte block per channel, and an end block. The
// encoder mirrors the game's decoder, so every sample decodes within half a step of its block's
// scale of the input (unless the input leaves the codec's range).
#include <cstdint>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct AdxEncodeOptions {
  uint32_t sampleRate = 48000;
  uint16_t cutoff = 500;
  uint8_t version = 4;  // 3 or 4
  bool loop = false;
  uint32_t loopStart = 0;  // samples; rounded down to a whole block of 32
  uint32_t loopEnd = 0;    // samples, exclusive; rounded up to a whole block of 32
};

// channels[c] holds the samples of channel c; all channels have the same length.
Bytes EncodeAdx(const std::vector<std::vector<float>>& channels, const AdxEncodeOptions& options);

// A sine tone with short fades at both ends, so it starts and stops without a click.
std::vector<float> MakeTone(float hertz, float seconds, float amplitude, uint32_t sampleRate);

}  // namespace datagen
