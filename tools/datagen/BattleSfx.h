#pragma once
// Short fight sounds made from scratch for the common battle sheet: impacts (a low-passed noise
// burst over a falling low thump), guard knocks, swings (a band-passed noise sweep) and thuds;
// and the fighters' grunts and shouts (a formant voice).
// Every sound is mono at the given rate, starts within a millisecond, ends on silence and is
// the same on every run (the noise comes from a fixed-seed generator).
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
