#include "tools/datagen/Speech.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#ifdef VORLAX_SPEECH
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace datagen {

#ifdef VORLAX_SPEECH
// The built speaker program's path, written by the build into a source of its own.
const char* SpeakerProgram();
#endif

namespace {

// Resamples by linear interpolation: plenty for speech going from the synthesiser's rate to the
// sheet's, and exactly repeatable.
std::vector<float> Resample(const std::vector<float>& in, uint32_t fromRate, uint32_t toRate) {
  if (in.empty() || fromRate == toRate) return in;
  const size_t count = static_cast<size_t>(static_cast<double>(in.size()) * toRate / fromRate);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * fromRate / toRate;
    const size_t j = static_cast<size_t>(at);
    const double f = at - static_cast<double>(j);
    const float a = in[std::min(j, in.size() - 1)];
    const float b = in[std::min(j + 1, in.size() - 1)];
    out[i] = static_cast<float>(a + (b - a) * f);
  }
  return out;
}

// Cuts the near-silent lead-in and tail the synthesiser leaves around a line, keeping 10 ms
// before it and 50 ms after it; then scales to the peak, with a 3 ms rise against a click and a
// 50 ms fade so the last sound dies away rather than stops.
void TrimAndScale(std::vector<float>& samples, uint32_t rate, float peak) {
  float loudest = 0.0f;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest <= 0.0f) {
    samples.clear();
    return;
  }
  const float floor = loudest * 0.01f;
  size_t first = 0;
  while (first < samples.size() && std::fabs(samples[first]) < floor) ++first;
  size_t last = samples.size();
  while (last > first && std::fabs(samples[last - 1]) < floor) --last;
  const size_t lead = rate / 100;
  const size_t tail = rate / 20;
  first = first > lead ? first - lead : 0;
  last = std::min(samples.size(), last + tail);
  std::vector<float> kept(samples.begin() + static_cast<std::ptrdiff_t>(first),
                          samples.begin() + static_cast<std::ptrdiff_t>(last));
  const size_t rise = std::min<size_t>(kept.size() / 2, rate * 3 / 1000);
  const size_t fall = std::min<size_t>(kept.size() / 2, tail);
  for (size_t i = 0; i < kept.size(); ++i) {
    float gain = peak / loudest;
    if (i < rise) gain *= static_cast<float>(i) / static_cast<float>(rise);
    if (kept.size() - i <= fall) gain *= static_cast<float>(kept.size() - i) / static_cast<float>(fall);
    kept[i] *= gain;
  }
  samples.swap(kept);
}

#ifdef VORLAX_SPEECH

// Every line is spoken by the speaker program, a process started anew for the line (see
// vxspeak.cpp for why), which sends back the sample rate and the samples through a pipe: the same
// text and voice give the same samples whatever the order of the calls.
std::mutex gSpeechLock;
int gAvailable = -1;  // -1 not yet known

// Runs the speaker; false when it cannot start or speak.
bool RunSpeaker(const std::string& text, const SpeechVoice& voice, std::vector<int16_t>* samples, int32_t* rate) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  const std::string pitch = std::to_string(voice.pitch);
  const std::string range = std::to_string(voice.range);
  const std::string speed = std::to_string(voice.wordsPerMinute);
  std::string program = SpeakerProgram();
  std::vector<char*> argv = {program.data(), const_cast<char*>(voice.name), const_cast<char*>(pitch.c_str()),
                             const_cast<char*>(range.c_str()), const_cast<char*>(speed.c_str()),
                             const_cast<char*>(text.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() < sizeof(int32_t)) return false;
  std::memcpy(rate, bytes.data(), sizeof(int32_t));
  samples->resize((bytes.size() - sizeof(int32_t)) / sizeof(int16_t));
  if (!samples->empty()) {
    std::memcpy(samples->data(), bytes.data() + sizeof(int32_t), samples->size() * sizeof(int16_t));
  }
  return *rate > 0;
}

bool Available() {
  std::lock_guard<std::mutex> lock(gSpeechLock);
  if (gAvailable < 0) {
    std::vector<int16_t> none;
    int32_t rate = 0;
    gAvailable = RunSpeaker("", SpeechVoice{"en", 50, 50, 160}, &none, &rate) ? 1 : 0;
  }
  return gAvailable == 1;
}

bool Render(const std::string& text, const SpeechVoice& voice, std::vector<float>* raw, int* rate) {
  if (!Available()) return false;
  std::vector<int16_t> samples;
  int32_t speakerRate = 0;
  {
    std::lock_guard<std::mutex> lock(gSpeechLock);
    if (!RunSpeaker(text, voice, &samples, &speakerRate)) return false;
  }
  *rate = speakerRate;
  raw->resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) (*raw)[i] = static_cast<float>(samples[i]) / 32768.0f;
  return !raw->empty();
}

#else

bool Render(const std::string&, const SpeechVoice&, std::vector<float>*, int*) { return false; }

#endif

}  // namespace

bool SpeechAvailable() {
#ifdef VORLAX_SPEECH
  return Available();
#else
  return false;
#endif
}

bool Speak(const std::string& text, const SpeechVoice& voice, uint32_t sampleRate, float peak,
           std::vector<float>* out) {
  out->clear();
  std::vector<float> raw;
  int rate = 0;
  if (!Render(text, voice, &raw, &rate)) return false;
  *out = Resample(raw, static_cast<uint32_t>(rate), sampleRate);
  TrimAndScale(*out, sampleRate, peak);
  return !out->empty();
}

}  // namespace datagen
