#pragma once
// Spoken lines for the sample data. When the generator is built with the espeak-ng speech
// synthesiser (scripts/install-deps installs it) Speak renders a line of English text in the
// given voice. Each line is spoken by a freshly started synthesiser, so the same text and voice
// give the same samples on every run and in any order. Without it Speak gives false and callers
// fall back to plainer sounds.
#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct SpeechVoice {
  const char* name;      // synthesiser voice and variant, e.g. "en-us+m3"
  int pitch;             // base pitch, 0..99
  int range;             // pitch range, 0..99 (0 monotone)
  int wordsPerMinute;    // speaking rate
};

bool SpeechAvailable();

// Renders `text` as mono samples at `sampleRate`, silence trimmed from both ends and the peak
// scaled to `peak`. False (and `out` empty) without a synthesiser or when it fails.
bool Speak(const std::string& text, const SpeechVoice& voice, uint32_t sampleRate, float peak,
           std::vector<float>* out);

}  // namespace datagen
