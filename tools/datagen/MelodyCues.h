#pragma once
// Short tunes for the sample cue sheets: notes one after another from the generator's tone
// source at 48 kHz, each with a short fade so that it does not click, added to a cue sheet as a
// cue of its own (cue, synth and element all named alike, ADX-encoded in two channels).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/CueSheetWriter.h"

namespace datagen {

constexpr uint32_t kMelodySampleRate = 48000;

// The frequency of a note counted in semitones from A4 (440 Hz); 0 or below gives a rest.
float Note(int semitonesFromA4);
// The notes (Hz, 0 a rest) of noteSeconds each at an amplitude.
std::vector<float> Melody(const std::vector<float>& hertz, float noteSeconds, float amplitude);
void AddSound(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& samples,
              const std::string& group);

}  // namespace datagen
