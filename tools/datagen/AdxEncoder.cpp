/*
 * EncodeAdx writes the header, then for each 32-sample frame and each channel lets EncodeBlock
 * choose a scale and 32 four-bit values against the prediction from that channel's AdxDecoder
 * history. It then decodes the block with the same decoder, so the next block is predicted from
 * what the game will actually reconstruct rather than from the input, and errors do not build up.
 * Each channel has its own decoder set to one channel, keeping the histories apart. MakeTone makes
 * input for it.
 */
#include "tools/datagen/AdxEncoder.h"

#include <algorithm>
#include <cmath>

#include "sound/AdxDecoder.h"

namespace datagen {

namespace {

constexpr uint32_t kBlock = 18;
constexpr uint32_t kSamples = 32;

// Writes the low `size` bytes of value most significant first; at + size must lie inside out.
void PutBe(Bytes& out, size_t at, uint64_t value, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// The header: where the loop record goes and where the frames start.
uint32_t LoopRecordAt(uint8_t version, uint32_t channels) {
  if (version == 3) return 20;
  // With four channels, for example, the record goes at 24 + 16 = 40.
  return channels < 3 ? 32 : 24 + 4 * channels;
}

uint32_t DataOffset(uint8_t version, uint32_t channels) {
  const uint32_t needed = version == 3 ? 48 : (channels < 3 ? 60 : 52 + 4 * channels);
  // Rounded up to 16: version 4 with two channels needs 60 and gets 64, four channels need 68 and
  // get 80, and version 3 stays at 48.
  return (needed + 15) / 16 * 16;
}

// Chooses the nibbles of one block for the decoder state of `decoder` channel 0 and returns
// the block; the caller then decodes it to move the decoder on.
void EncodeBlock(const AdxDecoder& decoder, const float* input, uint8_t* block) {
  float s1 = 0.0f;
  float s2 = 0.0f;
  decoder.GetHistory(0, &s1, &s2);
  const float k1 = decoder.GetCoefficient1() * (1.0f / 4096.0f);
  const float k2 = decoder.GetCoefficient2() * (1.0f / 4096.0f);
  // Estimate the step from the prediction error of the input itself.
  float largest = 0.0f;
  float p1 = s1;
  float p2 = s2;
  for (uint32_t i = 0; i < kSamples; ++i) {
    // This first guess predicts from the input itself, not from the decoded samples.
    largest = std::max(largest, std::fabs(input[i] - (k1 * p1 + k2 * p2)));
    p2 = p1;
    p1 = input[i];
  }
  // A step that maps the largest error onto nibble 7; for example, a largest error of 0.01 gives
  // ceil(46.8) = 47.
  uint32_t step = static_cast<uint32_t>(std::ceil(largest / 7.0f * 32768.0f));
  step = std::clamp<uint32_t>(step, 1, 8192);
  for (;;) {
    const float scale = static_cast<float>(step) * (1.0f / 32768.0f);
    float r1 = s1;
    float r2 = s2;
    bool clipped = false;
    uint8_t nibbles[kSamples];
    for (uint32_t i = 0; i < kSamples; ++i) {
      // Predicting from the reconstructed r1 and r2, as the decoder does, keeps each sample within
      // half a step of the input unless its nibble clips.
      const float wanted = (input[i] - (k1 * r1 + k2 * r2)) / scale;
      int32_t n = static_cast<int32_t>(std::lround(wanted));
      if (n > 7 || n < -8) clipped = true;
      n = std::clamp(n, -8, 7);
      const float sample = scale * static_cast<float>(n) + k1 * r1 + k2 * r2;
      r2 = r1;
      r1 = sample;
      nibbles[i] = static_cast<uint8_t>(n & 0x0F);
    }
    // At the largest step a clipped block is kept, with its values held at -8 or 7.
    if (!clipped || step == 8192) {
      block[0] = static_cast<uint8_t>((step - 1) >> 8);
      // The step is stored less one across two bytes, so 8192 is written as 0x1FFF.
      block[1] = static_cast<uint8_t>(step - 1);
      for (uint32_t i = 0; i < kSamples / 2; ++i) {
        block[2 + i] = static_cast<uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
      }
      return;
    }
    // Grows the step by a quarter plus one, so 47 becomes 59.
    step = std::min<uint32_t>(8192, step + step / 4 + 1);
  }
}

}  // namespace

Bytes EncodeAdx(const std::vector<std::vector<float>>& channels, const AdxEncodeOptions& options) {
  const uint32_t count = static_cast<uint32_t>(channels.size());
  // Zero channels or more than kAdxMaxChannels give an empty result; the sample count comes from
  // channel 0.
  if (count == 0 || count > kAdxMaxChannels) return {};
  const uint32_t total = static_cast<uint32_t>(channels[0].size());
  // For example, 100 samples take 4 frames, and the last 28 samples of the last frame are encoded
  // as silence.
  const uint32_t frames = (total + kSamples - 1) / kSamples;
  const uint32_t dataOffset = DataOffset(options.version, count);
  const uint32_t frameSize = count * kBlock;

  // One extra block at the end holds the end marker; the buffer starts zeroed, so header bytes not
  // written stay 0.
  Bytes out(dataOffset + frames * frameSize + kBlock, 0);
  out[0] = 0x80;
  PutBe(out, 2, dataOffset - 4, 2);
  out[4] = 3;
  out[5] = kBlock;
  out[6] = 4;
  out[7] = static_cast<uint8_t>(count);
  PutBe(out, 8, options.sampleRate, 4);
  PutBe(out, 12, total, 4);
  PutBe(out, 16, options.cutoff, 2);
  out[18] = options.version;
  out[19] = 0;
  if (options.loop) {
    const uint32_t start = options.loopStart / kSamples;
    // Loop bounds move to whole frames: a loopStart of 40 starts at frame 1 (sample 32) and a
    // loopEnd of 100 ends at frame 4 (sample 128), never past the last frame.
    const uint32_t end = std::min(frames, (options.loopEnd + kSamples - 1) / kSamples);
    const size_t at = LoopRecordAt(options.version, count);
    PutBe(out, at + 2, 1, 2);
    PutBe(out, at + 8, start * kSamples, 4);
    PutBe(out, at + 12, dataOffset + start * frameSize, 4);
    PutBe(out, at + 16, end * kSamples, 4);
    PutBe(out, at + 20, dataOffset + end * frameSize, 4);
  }

  std::vector<AdxDecoder> decoders(count);
  for (AdxDecoder& decoder : decoders) {
    decoder.Reset();
    decoder.SetChannelCount(1);
    decoder.SetCoefficients(options.cutoff, options.sampleRate);
  }
  float input[kSamples];
  float decoded[kSamples];
  float* decodedOut[1] = {decoded};
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < count; ++c) {
      for (uint32_t i = 0; i < kSamples; ++i) {
        const uint32_t at = f * kSamples + i;
        input[i] = at < total ? channels[c][at] : 0.0f;
      }
      uint8_t* block = &out[dataOffset + f * frameSize + c * kBlock];
      EncodeBlock(decoders[c], input, block);
      uint32_t used = 0;
      // Decoding the block just written moves this decoder's history on to the decoded samples.
      AdxDecoder::DecodeFrames(&decoders[c], kSamples, block, kBlock, &used, 1, decodedOut,
                               kSamples);
    }
  }
  // The end block: 0x80, 0x01 and its size less 4.
  const size_t end = dataOffset + frames * frameSize;
  out[end] = 0x80;
  out[end + 1] = 0x01;
  PutBe(out, end + 2, kBlock - 4, 2);
  return out;
}

std::vector<float> MakeTone(float hertz, float seconds, float amplitude, uint32_t sampleRate) {
  const uint32_t count = static_cast<uint32_t>(seconds * static_cast<float>(sampleRate));
  // The fades last 5 ms, or half the tone when it is shorter; at 48000 Hz that is 240 samples.
  const uint32_t fade = std::min<uint32_t>(count / 2, sampleRate / 200);
  std::vector<float> samples(count);
  const double step = 2.0 * 3.14159265358979323846 * hertz / sampleRate;
  for (uint32_t i = 0; i < count; ++i) {
    double gain = amplitude;
    if (i < fade) gain *= static_cast<double>(i) / fade;
    // The last `fade` samples ramp down to 1/fade of the amplitude at the final sample.
    if (count - i <= fade) gain *= static_cast<double>(count - i) / fade;
    samples[i] = static_cast<float>(gain * std::sin(step * i));
  }
  return samples;
}

}  // namespace datagen
