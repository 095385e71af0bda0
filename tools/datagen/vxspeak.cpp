// The sample-data generator's speaker: "vxspeak <voice> <pitch> <range> <words-per-minute> <text>"
// speaks one line with a freshly started espeak-ng synthesiser and writes the sample rate (a
// 32-bit integer) and the 16-bit mono samples to standard output, both in host byte order.
// An empty text only checks that the synthesiser starts. Exit status 0 when the line was sent.
//
// The synthesiser keeps state from one line to the next (its pitch flutter runs on), so every line
// gets a process of its own; and since the generator and the tests that call it run threads, the
// line is spoken by a program started anew rather than by a forked copy of theirs, which could
// inherit a lock another thread held at the fork.
#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<int16_t> gSamples;

int Collect(short* wave, int count, espeak_EVENT*) {
  if (wave != nullptr) gSamples.insert(gSamples.end(), wave, wave + count);
  return 0;
}

bool WriteAll(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool Speak(const char* voice, int pitch, int range, int wordsPerMinute, const std::string& text) {
  return espeak_SetVoiceByName(voice) == EE_OK && espeak_SetParameter(espeakRATE, wordsPerMinute, 0) == EE_OK &&
         espeak_SetParameter(espeakPITCH, pitch, 0) == EE_OK && espeak_SetParameter(espeakRANGE, range, 0) == EE_OK &&
         espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) ==
             EE_OK &&
         espeak_Synchronize() == EE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string text = argv[5];
  int32_t rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate > 0 && !text.empty()) {
    espeak_SetSynthCallback(Collect);
    if (!Speak(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), text)) rate = -1;
  }
  const bool sent = WriteAll(&rate, sizeof rate) && WriteAll(gSamples.data(), gSamples.size() * sizeof(int16_t));
  // The synthesiser is left as it is: the process ends here and the system takes back its memory.
  ::_exit(sent && rate > 0 ? 0 : 1);
}
