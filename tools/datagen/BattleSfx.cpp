#include "tools/datagen/BattleSfx.h"

#include <algorithm>
#include <cmath>

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A fixed-seed white noise source in -1..1, so the sample tree comes out the same every build.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 1u) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  uint32_t state_;
};

// Scales to the wanted peak, then shapes the ends: a 1 ms rise against a click at the start
// and a short fade into silence at the end.
void Finish(std::vector<float>& samples, float peak, uint32_t sampleRate) {
  float loudest = 0.0f;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest <= 0.0f) return;
  const size_t count = samples.size();
  const size_t rise = std::min<size_t>(count / 4, sampleRate / 1000);
  const size_t fall = std::min<size_t>(count / 4, sampleRate / 100);
  for (size_t i = 0; i < count; ++i) {
    float gain = peak / loudest;
    if (i < rise) gain *= static_cast<float>(i) / static_cast<float>(rise);
    if (count - i <= fall) gain *= static_cast<float>(count - i) / static_cast<float>(fall);
    samples[i] *= gain;
  }
}

}  // namespace

std::vector<float> MakeImpact(const ImpactSpec& spec, uint32_t sampleRate) {
  const size_t count = static_cast<size_t>(spec.seconds * static_cast<float>(sampleRate));
  std::vector<float> samples(count);
  Noise noise(spec.seed);
  const double rate = static_cast<double>(sampleRate);
  // Two one-pole low-passes in a row: a gentler slope than one, no ringing.
  const double a = 1.0 - std::exp(-2.0 * kPi * spec.noiseCutoff / rate);
  double low1 = 0.0;
  double low2 = 0.0;
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    low1 += a * (noise.Next() - low1);
    low2 += a * (low1 - low2);
    const double crack = low2 * std::exp(-t / spec.noiseDecay);
    // The thump's pitch drops from an octave up to its base within the first 30 ms.
    const double hertz = spec.thumpHertz * (1.0 + std::exp(-t / 0.03));
    phase += 2.0 * kPi * hertz / rate;
    const double thump = spec.thumpMix * std::sin(phase) * std::exp(-t / spec.thumpDecay);
    samples[i] = static_cast<float>(crack * 4.0 + thump);
  }
  Finish(samples, spec.peak, sampleRate);
  return samples;
}

std::vector<float> MakeWhoosh(float seconds, float fromHertz, float toHertz, float peak, uint32_t seed,
                              uint32_t sampleRate) {
  const size_t count = static_cast<size_t>(seconds * static_cast<float>(sampleRate));
  std::vector<float> samples(count);
  Noise noise(seed);
  const double rate = static_cast<double>(sampleRate);
  // State-variable band-pass, its centre moved sample by sample; a wide band (low Q) so it
  // sounds like air rather than a whistle.
  const double damping = 1.4;
  double low = 0.0;
  double band = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    const double centre = fromHertz * std::pow(static_cast<double>(toHertz) / fromHertz, x);
    const double f = 2.0 * std::sin(kPi * centre / rate);
    const double high = noise.Next() - low - damping * band;
    band += f * high;
    low += f * band;
    // Swells to its loudest a third of the way through, then dies away.
    const double swell = x < 0.35 ? std::sin(0.5 * kPi * x / 0.35) : std::exp(-(x - 0.35) * 6.0);
    samples[i] = static_cast<float>(band * swell);
  }
  Finish(samples, peak, sampleRate);
  return samples;
}

std::vector<float> MakeStrike(const StrikeSpec& spec, uint32_t sampleRate) {
  const size_t count = static_cast<size_t>(spec.seconds * static_cast<float>(sampleRate));
  std::vector<float> samples(count);
  Noise noise(spec.seed);
  const double rate = static_cast<double>(sampleRate);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double modes = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double ratio = spec.ratios[k];
      if (ratio <= 0.0) continue;
      const double decay = spec.decay / std::sqrt(ratio);
      modes += spec.levels[k] * std::sin(2.0 * kPi * spec.hertz * ratio * t) * std::exp(-t / decay);
    }
    // The click of the blow itself: 4 ms of noise.
    const double click = spec.click * noise.Next() * std::exp(-t / 0.004);
    samples[i] = static_cast<float>(modes + click);
  }
  Finish(samples, spec.peak, sampleRate);
  return samples;
}

void MixInto(std::vector<float>& mix, const std::vector<float>& sound, size_t at, float gain) {
  if (mix.size() < at + sound.size()) mix.resize(at + sound.size(), 0.0f);
  for (size_t i = 0; i < sound.size(); ++i) mix[at + i] += gain * sound[i];
}

void Normalise(std::vector<float>& samples, float peak) {
  float loudest = 0.0f;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest <= 0.0f) return;
  for (float& s : samples) s *= peak / loudest;
}

namespace {

// A two-pole resonator at `hertz` with the given bandwidth, gain-normalised at its peak.
class Resonator {
 public:
  Resonator(double hertz, double bandwidth, double rate) {
    const double r = std::exp(-kPi * bandwidth / rate);
    a1_ = 2.0 * r * std::cos(2.0 * kPi * hertz / rate);
    a2_ = -r * r;
    gain_ = 1.0 - r;
  }
  double Step(double x) {
    const double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a1_, a2_, gain_;
  double y1_ = 0.0;
  double y2_ = 0.0;
};

}  // namespace

std::vector<float> MakeGrunt(const GruntSpec& spec, uint32_t sampleRate) {
  const size_t count = static_cast<size_t>(spec.seconds * static_cast<float>(sampleRate));
  std::vector<float> samples(count);
  const double rate = static_cast<double>(sampleRate);
  Noise noise(spec.seed);
  Resonator formants[3] = {Resonator(spec.formants[0], 90.0, rate), Resonator(spec.formants[1], 110.0, rate),
                           Resonator(spec.formants[2], 150.0, rate)};
  const double levels[3] = {1.0, 0.6, 0.3};
  double phase = 0.0;
  double tilt = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(count);
    const double t = static_cast<double>(i) / rate;
    // The pitch glides along a curve that moves most at the start, as a shout's does.
    const double glide = 1.0 - (1.0 - x) * (1.0 - x);
    const double hertz = spec.pitchStart + (spec.pitchEnd - spec.pitchStart) * glide;
    phase += hertz / rate;
    phase -= std::floor(phase);
    // The glottal buzz: a saw softened by a one-pole low-pass, mixed with breath.
    tilt += 0.35 * ((1.0 - 2.0 * phase) - tilt);
    const double source = (1.0 - spec.breath) * tilt + spec.breath * 0.5 * noise.Next();
    double voiced = 0.0;
    for (int k = 0; k < 3; ++k) voiced += levels[k] * formants[k].Step(source);
    const double rise = t < spec.attack ? t / spec.attack : 1.0;
    const double fall = std::exp(-3.0 * x * x) * (1.0 - x);
    samples[i] = static_cast<float>(voiced * rise * fall);
  }
  Finish(samples, spec.peak, sampleRate);
  return samples;
}

}  // namespace datagen
