/*
 * Synthesises the battle music sheets at 24 kHz. One of four two-bar tunes becomes three mono
 * layers, and each layer is encoded as a looping ADX cue of one cue sheet. Layer mixes the bass,
 * drum and lead helpers into one zeroed buffer sized from the tune's beat length, then clips it.
 * MakeBattleMusicSheet runs Layer once per layer, and BuildBattleMusicContent gives each distinct
 * music file of the bank table the next tune in turn.
 */
#include "tools/datagen/BattleMusicContent.h"

#include <cmath>
#include <string>
#include <vector>

#include "battle/modules/BattleSoundBank.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CueSheetWriter.h"

namespace datagen {

namespace {

constexpr uint32_t kRate = 24000;
constexpr double kPi = 3.14159265358979;
// The bass has one note per beat and the lead two per beat, and each buffer holds exactly kBeats
// beats.
constexpr int32_t kBeats = 8;  // two bars of four

struct Tune {
  double beatSeconds;
  int32_t bass[kBeats];  // semitones above A1 (55 Hz)
  // The lead is based on 220 Hz, so 12 gives 440 Hz; a negative entry is skipped as a rest.
  int32_t lead[kBeats * 2];  // semitones above A3, eighth notes; -1 rest
};

// A beatSeconds of 0.42 gives a 10080-sample beat and an 80640-sample layer of 3.36 s.
const Tune kTunes[kBattleMusicTunes] = {
    {0.42, {0, 0, 3, 3, 5, 5, 7, 3}, {12, 15, 19, 15, 12, 15, 17, 19, 22, 19, 17, 15, 14, 12, -1, 12}},
    {0.46, {5, 5, 8, 8, 0, 0, 3, 7}, {17, -1, 20, 17, 24, 20, 17, -1, 12, 15, 19, 15, 14, -1, 12, 10}},
    {0.38, {0, 7, 0, 7, 3, 10, 3, 10}, {12, 12, 19, 12, 15, 15, 22, 15, 17, 17, 24, 17, 19, 17, 15, 14}},
    {0.50, {9, 9, 5, 5, 7, 7, 4, 4}, {21, -1, 19, 17, 16, -1, 17, 19, 21, 24, 21, 19, 16, -1, 14, -1}},
};

double NoteHz(double base, int32_t semitones) { return base * std::pow(2.0, semitones / 12.0); }

// A deterministic noise source for the drums.
struct Noise {
  // Each Noise starts from this same seed, so every AddDrums call draws the same sequence and all
  // three layers share identical snare and hat noise.
  uint32_t state = 12345;
  double Next() {
    // This is a linear congruential step; the top 24 bits divided by 2^23 give a value from -1 up
    // to just under 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

void AddBass(std::vector<float>& out, const Tune& tune) {
  // Each bass note fills one whole beat, so note b starts at b * beat and the last index stays
  // below kBeats * beat, the buffer length.
  const size_t beat = static_cast<size_t>(tune.beatSeconds * kRate);
  for (int32_t b = 0; b < kBeats; ++b) {
    const double hz = NoteHz(55.0, tune.bass[b]);
    for (size_t i = 0; i < beat; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // The envelope falls to e^-3, about 5 %, by the end of its beat, so each note has nearly
      // died before the next begins.
      const double envelope = std::exp(-3.0 * t / tune.beatSeconds);
      const double phase = 2.0 * kPi * hz * t;
      // The second and third harmonics, at 0.35 and 0.15, thicken the bass.
      const double tone = std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
      out[b * beat + i] += static_cast<float>(0.22 * envelope * tone);
    }
  }
}

void AddDrums(std::vector<float>& out, const Tune& tune, bool busy) {
  const size_t beat = static_cast<size_t>(tune.beatSeconds * kRate);
  Noise noise;
  for (int32_t b = 0; b < kBeats; ++b) {
    const size_t start = b * beat;
    for (size_t i = 0; i < beat && start + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      double sample = 0.0;
      // Kicks fall on beats 0, 2, 4 and 6 and snares on the odd beats; t restarts at each beat, so
      // every hit gets a fresh envelope.
      if (b % 2 == 0) {  // kick: a falling sine
        // The kick starts at 150 Hz and sinks towards 50 Hz within a few tens of milliseconds.
        const double hz = 50.0 + 100.0 * std::exp(-t * 30.0);
        sample += 0.5 * std::exp(-t * 12.0) * std::sin(2.0 * kPi * hz * t);
      } else {  // snare: a noise burst over a low body
        sample += 0.25 * std::exp(-t * 20.0) * noise.Next() + 0.12 * std::exp(-t * 25.0) * std::sin(2.0 * kPi * 190.0 * t);
      }
      // Hats on the eighths (sixteenths when busy).
      const size_t step = busy ? beat / 4 : beat / 2;
      // th restarts at every hat step: every 5040 samples for a 10080-sample beat, or every 2520
      // when busy.
      const double th = static_cast<double>(i % step) / kRate;
      sample += 0.06 * std::exp(-th * 90.0) * noise.Next();
      out[start + i] += static_cast<float>(sample);
    }
  }
}

void AddLead(std::vector<float>& out, const Tune& tune, int32_t octave) {
  // The eighth is half the beat, truncated, so 16 eighths never pass the end of the 8-beat buffer;
  // 0.42 s gives 5040 samples.
  const size_t eighth = static_cast<size_t>(tune.beatSeconds * kRate / 2);
  for (int32_t n = 0; n < kBeats * 2; ++n) {
    if (tune.lead[n] < 0) continue;
    // Each octave adds 12 semitones; layer 2 passes 1, which doubles every lead frequency.
    const double hz = NoteHz(220.0, tune.lead[n] + 12 * octave);
    for (size_t i = 0; i < eighth; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // The 10 ms linear rise keeps each note from starting with a click.
      const double attack = t < 0.01 ? t / 0.01 : 1.0;
      const double envelope = attack * std::exp(-4.0 * t);
      const double phase = 2.0 * kPi * hz * t;
      const double tone = std::sin(phase) + 0.3 * std::sin(3.0 * phase);
      out[n * eighth + i] += static_cast<float>(0.12 * envelope * tone);
    }
  }
}

std::vector<float> Layer(const Tune& tune, uint32_t layer) {
  const size_t length = static_cast<size_t>(tune.beatSeconds * kRate) * kBeats;
  std::vector<float> out(length, 0.0f);
  AddBass(out, tune);
  // Only layer 2 gets the busy sixteenth-note hats.
  AddDrums(out, tune, layer == 2);
  if (layer >= 1) AddLead(out, tune, layer == 2 ? 1 : 0);
  // The parts can add up past full scale, so every sample is clamped to ±0.95.
  for (float& s : out) s = s > 0.95f ? 0.95f : (s < -0.95f ? -0.95f : s);
  return out;
}

}  // namespace

Bytes MakeBattleMusicSheet(uint32_t tune) {
  // Taking the tune modulo kBattleMusicTunes lets any index pick one of the four tunes.
  const Tune& t = kTunes[tune % kBattleMusicTunes];
  CueSheetWriter sheet;
  for (uint32_t layer = 0; layer < kBattleMusicLayers; ++layer) {
    // The cues are named BGM_LAYER0 to BGM_LAYER2, and each cue ID equals its layer.
    const std::string name = "BGM_LAYER" + std::to_string(layer);
    const std::vector<float> samples = Layer(t, layer);
    AdxEncodeOptions options;
    options.sampleRate = kRate;
    options.loop = true;
    options.loopStart = 0;
    // The loop spans the whole layer, which is exactly two bars, so the music repeats seamlessly.
    options.loopEnd = static_cast<uint32_t>(samples.size());
    sheet.AddCue(name, layer, EncodeAdx({samples}, options), static_cast<uint32_t>(samples.size()));
  }
  return sheet.Build();
}

// Every music file of the bank table, each file once; the tunes go round among them.
void BuildBattleMusicContent(DataTree& tree) {
  // written holds the distinct file names already emitted, and its size is the next tune index;
  // the fifth distinct file gets tune 4 % 4 = 0.
  std::vector<std::string> written;
  // Entry 0 is skipped, and a file named by several entries is written only once.
  for (int32_t entry = 1; entry < kBankEntries; ++entry) {
    const std::string file = BankSheetFile(entry);
    bool seen = false;
    for (const std::string& name : written) seen = seen || name == file;
    if (seen) continue;
    tree.Write(file, MakeBattleMusicSheet(static_cast<uint32_t>(written.size())));
    written.push_back(file);
  }
}

}  // namespace datagen
