#pragma once
// Short fight sounds made from scratch for the common battle sheet: impacts (a low-passed noise
// burst over a falling low thump), guard knocks, swings (a band-passed noise sweep) and thuds;
// and the fighters' grunts and shouts (a formant voice).
// Every sound is mono at the given rate, starts within a millisecond, ends on silence and is
// the same on every run (the noise comes from a fixed-seed generator).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

struct ImpactSpec {
  float seconds;       // whole length
  float noiseCutoff;   // Hz of the noise's low-pass: higher is brighter, lower duller
  float noiseDecay;    // seconds for the noise to fall to 1/e
  float thumpHertz;    // pitch the thump settles on (it starts an octave higher)
  float thumpDecay;    // seconds for the thump to fall to 1/e
  float thumpMix;      // thump level against the noise (noise is 1)
  float peak;          // loudest sample after normalising
  uint32_t seed;
};

std::vector<float> MakeImpact(const ImpactSpec& spec, uint32_t sampleRate);

// A swing through the air: noise through a band-pass whose centre glides from `fromHertz` to
// `toHertz`, swelling and dying away over `seconds`.
std::vector<float> MakeWhoosh(float seconds, float fromHertz, float toHertz, float peak, uint32_t seed,
                              uint32_t sampleRate);

// A struck object: a few decaying sine modes over a short noise click. Metal rings long on
// inharmonic modes (a bar's 1 : 2.76 : 5.40 : 8.93), wood knocks and is gone within tens of
// milliseconds. Each mode above the first decays faster, by the square root of its ratio.
struct StrikeSpec {
  float seconds;
  float hertz;       // the lowest mode
  float ratios[4];   // of the modes to the lowest (the first is 1)
  float levels[4];   // of the modes
  float decay;       // seconds for the lowest mode to fall to 1/e
  float click;       // level of the click against the modes
  float peak;
  uint32_t seed;
};

std::vector<float> MakeStrike(const StrikeSpec& spec, uint32_t sampleRate);

// Adds `sound` into `mix` from sample `at` on, at the given gain, growing `mix` as needed.
void MixInto(std::vector<float>& mix, const std::vector<float>& sound, size_t at, float gain);

// Scales a sound so its loudest sample is `peak`.
void Normalise(std::vector<float>& samples, float peak);

// A voiced grunt or shout: a glottal buzz gliding from `pitchStart` to `pitchEnd` with some
// breath noise, shaped by three vowel formants, rising fast and dying away over `seconds`.
struct GruntSpec {
  float seconds;
  float pitchStart;   // Hz
  float pitchEnd;     // Hz
  float formants[3];  // Hz: the vowel
  float breath;       // share of noise in the source, 0..1
  float attack;       // seconds to full level
  float peak;
  uint32_t seed;
};

std::vector<float> MakeGrunt(const GruntSpec& spec, uint32_t sampleRate);

}  // namespace datagen
