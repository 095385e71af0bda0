/*
 * Turns lists of note frequencies into one run of samples at the melody rate and adds each run to
 * a cue sheet as an ADX-encoded cue.
 */
#include "tools/datagen/MelodyCues.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/AdxEncoder.h"

namespace datagen {

void AddSound(CueSheetWriter& sheet, const std::string& name, uint32_t id, const std::vector<float>& samples,
              const std::string& group) {
  // Both channels carry the same samples, so the length given is the sample count of one channel.
  sheet.AddCue(name, id, EncodeAdx({samples, samples}, AdxEncodeOptions()), static_cast<uint32_t>(samples.size()),
               group);
}

std::vector<float> Melody(const std::vector<float>& hertz, float noteSeconds, float amplitude) {
  std::vector<float> out;
  for (float h : hertz) {
    // A frequency of zero or below gives silence of the same length.
    std::vector<float> note = h > 0 ? MakeTone(h, noteSeconds, amplitude, kMelodySampleRate)
                                    : std::vector<float>(static_cast<size_t>(noteSeconds * kMelodySampleRate), 0.0f);
    // Each end fades linearly over a quarter of the note, at most 480 samples: a 0.06 s note has
    // 2880 samples, so it fades over 480.
    const size_t fade = std::min<size_t>(note.size() / 4, 480);
    for (size_t i = 0; i < fade; ++i) {
      note[i] *= static_cast<float>(i) / fade;
      note[note.size() - 1 - i] *= static_cast<float>(i) / fade;
    }
    out.insert(out.end(), note.begin(), note.end());
  }
  return out;
}

// Twelve semitones double the frequency: Note(12) gives 880 Hz and Note(-12) gives 220 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

}  // namespace datagen
