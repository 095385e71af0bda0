/*
 * Turns ADX frames into float samples, channel by channel. SetCoefficients turns the cutoff and
 * sample rate into two fixed-point filter taps, and LoadHistory seeds each channel's last two
 * outputs. DecodeFrames walks whole frames and hands each block to DecodeBlock in channel order.
 * DecodeBlock unscrambles the block's scale with key_, advances the key, and carries the channel's
 * history on into the next frame. key_ is shared by all channels, so the order in which blocks are
 * decoded decides which key each block's scale meets.
 */
#include "sound/AdxDecoder.h"

#include <cmath>

#include "platform/audio/KitError.h"
#include "core/ByteOrder.h"

namespace {

// 16-bit history to float: x 32769 x 2^-30.
constexpr float kHistoryScale = 32769.0f / 1073741824.0f;
// Added to the history after each block so the filter never settles into denormal numbers.
constexpr float kDenormalGuard = 32769.0f / 17179869184.0f;
// The scale's low 13 bits plus 1 range from 1 to 8192, so a scale spans 1/32768 to 0.25.
constexpr float kScaleUnit = 1.0f / 32768.0f;
// The taps are fixed point with 12 fractional bits: 4096 is 1.0.
constexpr float kCoefficientUnit = 1.0f / 4096.0f;

}  // namespace

// This also zeroes channels_, so SetChannelCount must be called again before DecodeFrames, or
// every call is rejected as a mismatch.
void AdxDecoder::Reset() { *this = AdxDecoder(); }

void AdxDecoder::LoadHistory(uint32_t channel, int16_t s1, int16_t s2) {
  if (channel >= kAdxMaxChannels) return;
  history16_[channel][0] = s1;
  history16_[channel][1] = s2;
  history_[channel][0] = s1 * kHistoryScale;
  history_[channel][1] = s2 * kHistoryScale;
}

void AdxDecoder::GetHistory(uint32_t channel, float* s1, float* s2) const {
  *s1 = channel < kAdxMaxChannels ? history_[channel][0] : 0.0f;
  *s2 = channel < kAdxMaxChannels ? history_[channel][1] : 0.0f;
}

// Example: cutoff 500 and rate 44100 give a ≈ 0.41675 and c ≈ 0.89529. That sets coefficient1_ =
// 7334 and coefficient2_ = -3283, so k1 ≈ 1.79 and k2 ≈ -0.80 in DecodeBlock.
void AdxDecoder::SetCoefficients(uint32_t cutoff, uint32_t rate) {
  coefficient1_ = 0;
  coefficient2_ = 0;
  if (rate == 0) return;  // no filter rather than a division by zero
  const double pi = 3.14159265358979323846;
  const double root2 = std::sqrt(2.0);
  const double a = root2 - std::cos(2.0 * pi * static_cast<double>(cutoff) / rate);
  const double b = root2 - 1.0;
  const double c = (a - std::sqrt((a + b) * (a - b))) / b;
  // A c that is not finite leaves both taps at zero, so the output is the scaled nibbles alone.
  if (!std::isfinite(c)) return;
  coefficient1_ = static_cast<int16_t>(static_cast<int32_t>(8192.0 * c));
  coefficient2_ = static_cast<int16_t>(static_cast<int32_t>(-4096.0 * c * c));
}

void AdxDecoder::DecodeBlock(uint32_t channel, const uint8_t* block, float* out) {
  const uint16_t stored = ReadBe16(block);
  // Example: a stored 0x0100 with key 0 gives 257/32768 ≈ 0.0078, so nibble 7 adds about 0.055 to
  // the prediction.
  const float scale = static_cast<float>(((stored ^ key_) & 0x1FFF) + 1) * kScaleUnit;
  // The key advances once per block, whichever channel that block belongs to.
  key_ = static_cast<uint16_t>((key_ * keyMultiplier_ + keyIncrement_) & 0x7FFF);
  const float k1 = coefficient1_ * kCoefficientUnit;
  const float k2 = coefficient2_ * kCoefficientUnit;
  float s1 = history_[channel][0];
  float s2 = history_[channel][1];
  for (uint32_t i = 0; i < kSamplesPerBlock; ++i) {
    const uint8_t byte = block[2 + i / 2];
    int32_t nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    // Sign extension of the nibble: 0xF becomes -1 and 0x8 becomes -8.
    if (nibble >= 8) nibble -= 16;
    const float sample = scale * static_cast<float>(nibble) + k1 * s1 + k2 * s2;
    s2 = s1;
    s1 = sample;
    out[i] = sample;
  }
  history_[channel][0] = s1 + kDenormalGuard;
  history_[channel][1] = s2 + kDenormalGuard;
}

uint32_t AdxDecoder::DecodeFrames(AdxDecoder* decoder, uint32_t samplesWanted,
                                  const uint8_t* source, uint32_t sourceSize, uint32_t* bytesUsed,
                                  uint32_t channels, float* const* output,
                                  uint32_t outputCapacity) {
  *bytesUsed = 0;
  // Nothing is consumed on a mismatch: bytesUsed stays 0.
  if (channels != decoder->channels_) {
    platform::KitError("E05122201A");
    return 0;
  }
  if (channels == 0 || channels > kAdxMaxChannels) return 0;
  const uint32_t frameSize = channels * kBlockSize;
  uint32_t frames = sourceSize / frameSize;
  // outputCapacity counts samples per channel, and only whole 32-sample frames fit.
  if (outputCapacity / kSamplesPerBlock < frames) frames = outputCapacity / kSamplesPerBlock;
  // The request is rounded up to whole frames: 33 samples ask for 2 frames, which is 64 samples.
  const uint32_t wanted = static_cast<uint32_t>((uint64_t{samplesWanted} + 31) / 32);
  if (wanted < frames) frames = wanted;
  uint32_t done = 0;
  for (; done < frames; ++done) {
    const uint8_t* frame = source + done * frameSize;
    // The end block is tested for every channel before any of them is decoded, so all channels
    // stop on the same frame.
    bool end = false;
    // The end mark is the top bit of a block's first byte, the high byte of its scale.
    for (uint32_t c = 0; c < channels; ++c) end = end || (frame[c * kBlockSize] & 0x80) != 0;
    if (end) break;
    for (uint32_t c = 0; c < channels; ++c) {
      decoder->DecodeBlock(c, frame + c * kBlockSize, output[c] + done * kSamplesPerBlock);
    }
  }
  *bytesUsed = done * frameSize;
  return done * kSamplesPerBlock;
}
