/*
 * Builds the sound of each battle call. A table pairs each call id with a sting (bells, gong,
 * booms, chimes or brass jingles) and, for some calls, spoken words. MakeBattleCallSound finds the
 * row, lays the sting into a Mix buffer from time zero, and adds the words at the row's speechAt
 * offset, using synthesised speech or a brass motif in its place. It then scales the whole call to
 * a common peak. Every generator renders at kRate into float vectors that Mix sums at offsets in
 * seconds, and the public lookups read the same table.
 */
#include "tools/datagen/BattleCallContent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datagen/BattleSfx.h"
#include "tools/datagen/Speech.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// One rate for every generator, so a time in seconds times kRate is a sample index in every buffer
// that Mix combines.
constexpr double kRate = kBattleCallRate;
// The level Mix::Finish scales each call's loudest sample to.
constexpr float kPeak = 0.9f;

// The announcer: a low, steady man's voice, a little slower than talk.
const SpeechVoice kAnnouncer = {"en-us+m3", 32, 45, 135};

// Which instrumental figure LaySting lays at the start of a call; kNone leaves only the words.
enum class Sting {
  kNone,
  kRoundBell,      // one bell stroke
  kFinalBell,      // two strokes
  kGong,
  kBoom,
  kFinishBoom,     // boom and a bright chord
  kFinishBoomAlt,  // boom and a darker chord
  kRevengeBoom,    // boom and a rising rush
  kClang,
  kChimeUp,        // gauge full: bright arpeggio up
  kChimeTwo,       // a stock filled: two notes
  kChimeThree,     // two stocks: three notes
  kPerfectChime,
  kSlam,
  kTick,
  kResultFanfare,
  kContinueMusic,
  kGameOverJingle,
  kAcceptedJingle,
};

// One row per call: speechAt only matters when the call has spoken words, and motif is only read
// by PlainCall when speech is off or fails.
struct CallSpec {
  BattleCall call;
  Sting sting;
  double speechAt;   // seconds after the sting starts
  int32_t motif;     // fallback for the words: which brass motif
  int32_t side;      // 0/1 for the per-player chimes (the second player's a fifth higher)
};

// Rows are found by a linear search on id, so the first row with an id wins. The counts use motifs
// 20 to 29, which PlainCall turns into single notes that fall as the count goes down.
const CallSpec kCalls[] = {
    {{128, "BTL_FINISH_REVENGE_X", nullptr}, Sting::kRevengeBoom, 0, 0, 0},
    {{129, "BTL_REVENGE_FULL_1P", nullptr}, Sting::kChimeThree, 0, 0, 0},
    {{130, "BTL_REVENGE_FULL_2P", nullptr}, Sting::kChimeThree, 0, 0, 1},
    {{132, "BTL_ARMOUR_SPECIAL", nullptr}, Sting::kClang, 0, 0, 0},
    {{134, "BTL_SUPER_FULL_1P", nullptr}, Sting::kChimeUp, 0, 0, 0},
    {{135, "BTL_SUPER_FULL_2P", nullptr}, Sting::kChimeUp, 0, 0, 1},
    {{136, "BTL_REVENGE_READY_1P", nullptr}, Sting::kChimeTwo, 0, 0, 0},
    {{137, "BTL_REVENGE_READY_2P", nullptr}, Sting::kChimeTwo, 0, 0, 1},
    {{141, "BTL_FINISH_SUPER", nullptr}, Sting::kFinishBoom, 0, 0, 0},
    {{142, "BTL_FINISH_SUPER_X", nullptr}, Sting::kFinishBoomAlt, 0, 0, 0},
    {{149, "BTL_FIGHT_GONG", nullptr}, Sting::kGong, 0, 0, 0},
    {{150, "BTL_KO_BOOM", nullptr}, Sting::kBoom, 0, 0, 0},
    {{152, "BTL_CALL_FIGHT", "Fight!"}, Sting::kNone, 0, 1, 0},
    {{153, "BTL_CALL_KO", "K. O.!"}, Sting::kNone, 0, 2, 0},
    {{154, "BTL_CALL_TIME_OVER", "Time over!"}, Sting::kNone, 0, 3, 0},
    {{155, "BTL_CALL_DRAW", "Draw game."}, Sting::kNone, 0, 4, 0},
    {{156, "BTL_CALL_DOUBLE_KO", "Double K. O.!"}, Sting::kNone, 0, 5, 0},
    {{157, "BTL_CALL_PERFECT", "Perfect!"}, Sting::kNone, 0, 6, 0},
    {{160, "BTL_CALL_YOU_WIN", "You win!"}, Sting::kNone, 0, 7, 0},
    {{161, "BTL_CALL_YOU_LOSE", "You lose."}, Sting::kNone, 0, 8, 0},
    {{173, "BTL_WINNER_SLAM", nullptr}, Sting::kSlam, 0, 0, 0},
    {{174, "BTL_PERFECT_CHIME", nullptr}, Sting::kPerfectChime, 0, 0, 0},
    {{175, "BTL_COUNT_TICK", nullptr}, Sting::kTick, 0, 0, 0},
    {{200, "BTL_COUNT_9", "Nine"}, Sting::kNone, 0, 20, 0},
    {{201, "BTL_COUNT_8", "Eight"}, Sting::kNone, 0, 21, 0},
    {{202, "BTL_COUNT_7", "Seven"}, Sting::kNone, 0, 22, 0},
    {{203, "BTL_COUNT_6", "Six"}, Sting::kNone, 0, 23, 0},
    {{204, "BTL_COUNT_5", "Five"}, Sting::kNone, 0, 24, 0},
    {{205, "BTL_COUNT_4", "Four"}, Sting::kNone, 0, 25, 0},
    {{206, "BTL_COUNT_3", "Three"}, Sting::kNone, 0, 26, 0},
    {{207, "BTL_COUNT_2", "Two"}, Sting::kNone, 0, 27, 0},
    {{208, "BTL_COUNT_1", "One"}, Sting::kNone, 0, 28, 0},
    {{209, "BTL_COUNT_0", "Zero"}, Sting::kNone, 0, 29, 0},
    {{210, "BTL_CALL_GAME_OVER", "Game over."}, Sting::kNone, 0, 9, 0},
    {{211, "BTL_CALL_ROUND_1", "Round one!"}, Sting::kRoundBell, 0.35, 10, 0},
    {{212, "BTL_CALL_ROUND_NEXT", "Next round!"}, Sting::kRoundBell, 0.35, 11, 0},
    {{213, "BTL_CALL_FINAL_ROUND", "Final round!"}, Sting::kFinalBell, 0.6, 12, 0},
    {{220, "BTL_JINGLE_RESULT", nullptr}, Sting::kResultFanfare, 0, 0, 0},
    {{221, "BTL_JINGLE_CONTINUE", nullptr}, Sting::kContinueMusic, 0, 0, 0},
    {{222, "BTL_JINGLE_GAME_OVER", nullptr}, Sting::kGameOverJingle, 0, 0, 0},
    {{223, "BTL_JINGLE_ACCEPTED", nullptr}, Sting::kAcceptedJingle, 0, 0, 0},
};

constexpr size_t kCallCount = sizeof(kCalls) / sizeof(kCalls[0]);

// Returns nullptr for an unknown id, and MakeBattleCallSound turns that into an empty sound.
const CallSpec* FindSpec(uint32_t id) {
  for (const CallSpec& spec : kCalls) {
    if (spec.call.id == id) return &spec;
  }
  return nullptr;
}

// Equal temperament from A4: -9 gives 440 * 2^(-0.75), about 261.6 Hz, and 7 gives a fifth up,
// about 659.3 Hz.
double NoteHz(int32_t semitonesAboveA4) { return 440.0 * std::pow(2.0, semitonesAboveA4 / 12.0); }

// A growing buffer that sounds are laid into at a time in seconds.
class Mix {
 public:
  // The start sample is the time times the rate, truncated. The buffer grows with zeros so a sound
  // may start past the current end, and overlapping sounds are summed rather than replaced.
  void Add(double at, const std::vector<float>& sound, double gain) {
    const size_t start = static_cast<size_t>(at * kRate);
    if (samples_.size() < start + sound.size()) samples_.resize(start + sound.size(), 0.0f);
    for (size_t i = 0; i < sound.size(); ++i) samples_[start + i] += static_cast<float>(sound[i] * gain);
  }
  // Scaled so the loudest sample is at the common peak: every call as loud as the next, none clips.
  std::vector<float> Finish() {
    float loudest = 0.0f;
    for (float s : samples_) loudest = std::max(loudest, std::fabs(s));
    // An all-silent mix is returned unscaled, which avoids dividing by zero.
    if (loudest > 0.0f) {
      for (float& s : samples_) s *= kPeak / loudest;
    }
    return samples_;
  }

 private:
  std::vector<float> samples_;
};

// A struck bell: inharmonic partials, the higher ones dying sooner.
std::vector<float> Bell(double hertz, double seconds) {
  // Non-integer ratios give the clangy, inharmonic bell colour; the levels weight each partial.
  const double ratios[5] = {1.0, 2.0, 2.76, 4.07, 5.40};
  const double levels[5] = {1.0, 0.55, 0.6, 0.3, 0.2};
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double s = 0.0;
    for (int k = 0; k < 5; ++k) {
      // Partial k decays at (1.6 + 1.2k) * 2 / seconds, so at the end of any length the
      // fundamental is down to e^-3.2, about 0.04, and higher partials are lower still.
      s += levels[k] * std::exp(-t * (1.6 + 1.2 * k) / seconds * 2.0) * std::sin(2.0 * kPi * hertz * ratios[k] * t);
    }
    // A 2 ms linear attack keeps the stroke from starting with a click.
    const double strike = t < 0.002 ? t / 0.002 : 1.0;
    out[i] = static_cast<float>(0.3 * strike * s);
  }
  return out;
}

// A gong: a low, slowly beating cluster of partials that swells for a moment after the stroke.
std::vector<float> Gong(double seconds) {
  // The 98 and 100.5 Hz partials beat against each other 2.5 times a second.
  const double partials[6] = {98.0, 100.5, 143.0, 205.0, 251.0, 318.0};
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The level rises with a 50 ms time constant and falls with one of 0.35 times the length, so
    // the peak comes shortly after the stroke.
    const double swell = (1.0 - std::exp(-t / 0.05)) * std::exp(-t / (seconds * 0.35));
    double s = 0.0;
    for (int k = 0; k < 6; ++k) s += std::sin(2.0 * kPi * partials[k] * t) / (1.0 + 0.4 * k);
    out[i] = static_cast<float>(0.25 * swell * s);
  }
  return out;
}

// A glockenspiel note: a sine with a soft third partial, quick to strike and ring out.
std::vector<float> ChimeNote(double hertz, double seconds) {
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // A 3 ms attack, then exp(-5t): at 0.6 s the note is about 0.05 of full.
    const double envelope = (t < 0.003 ? t / 0.003 : 1.0) * std::exp(-t * 5.0);
    out[i] = static_cast<float>(0.3 * envelope *
                                (std::sin(2.0 * kPi * hertz * t) + 0.25 * std::sin(2.0 * kPi * 3.0 * hertz * t)));
  }
  return out;
}

// A brass note: a band-limited saw (eight harmonics) with a breathy attack and a little vibrato.
std::vector<float> BrassNote(double hertz, double seconds) {
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<float> out(count);
  // The fade-out covers the last third of the note or 60 ms, whichever is shorter, so short notes
  // still keep a body.
  const size_t release = std::min<size_t>(count / 3, static_cast<size_t>(0.06 * kRate));
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Phase is accumulated rather than computed from t, so the 5.5 Hz, ±0.4% vibrato bends the
    // pitch without jumps.
    phase += 2.0 * kPi * hertz * (1.0 + 0.004 * std::sin(2.0 * kPi * 5.5 * t)) / kRate;
    double s = 0.0;
    // During the first 40 ms harmonic k is damped by exp(-7.5k(0.04 - t)), so at t = 0 the eighth
    // is about 0.09 of its 1/k level; after that it is a plain eight-term saw.
    for (int k = 1; k <= 8; ++k) s += std::sin(k * phase) / k * std::exp(-0.15 * k * (t < 0.04 ? 0.04 - t : 0.0) * 50.0);
    // A 30 ms rise, then a sag to 0.75 over the next 200 ms.
    double envelope = t < 0.03 ? t / 0.03 : 1.0 - 0.25 * std::min(1.0, (t - 0.03) / 0.2);
    if (count - i <= release) envelope *= static_cast<double>(count - i) / static_cast<double>(release);
    out[i] = static_cast<float>(0.2 * envelope * s);
  }
  return out;
}

// Every note of the chord starts at the same time with the same length and gain.
void Chord(Mix& mix, double at, const int32_t* notes, int32_t count, double seconds, double gain) {
  for (int32_t n = 0; n < count; ++n) mix.Add(at, BrassNote(NoteHz(notes[n]), seconds), gain);
}

std::vector<float> Boom(double seconds, uint32_t seed) {
  ImpactSpec spec = {static_cast<float>(seconds), 900.0f, 0.06f, 44.0f, 0.30f, 2.2f, 1.0f, seed};
  return MakeImpact(spec, kBattleCallRate);
}

std::vector<float> Tick() {
  ImpactSpec spec = {0.06f, 5000.0f, 0.004f, 1800.0f, 0.010f, 0.8f, 1.0f, 91};
  return MakeImpact(spec, kBattleCallRate);
}

void LaySting(Mix& mix, const CallSpec& spec) {
  // For the second player the chimes rise 7 semitones, a fifth.
  const int32_t lift = spec.side == 1 ? 7 : 0;
  switch (spec.sting) {
    case Sting::kNone: break;
    case Sting::kRoundBell: mix.Add(0.0, Bell(NoteHz(-9), 1.6), 1.0); break;
    case Sting::kFinalBell:
      mix.Add(0.0, Bell(NoteHz(-9), 1.4), 1.0);
      // The second stroke of the final bell comes 0.28 s after the first.
      mix.Add(0.28, Bell(NoteHz(-9), 1.6), 1.0);
      break;
    case Sting::kGong: mix.Add(0.0, Gong(2.2), 1.0); break;
    case Sting::kBoom: mix.Add(0.0, Boom(1.3, 150), 1.0); break;
    case Sting::kFinishBoom:
    case Sting::kFinishBoomAlt: {
      mix.Add(0.0, Boom(1.3, 141), 1.0);
      const int32_t bright[3] = {-9, -5, -2};
      const int32_t dark[3] = {-9, -6, -2};
      // The bright and dark chords differ only in the middle note, -5 against -6.
      Chord(mix, 0.08, spec.sting == Sting::kFinishBoom ? bright : dark, 3, 1.0, 0.5);
      break;
    }
    case Sting::kRevengeBoom:
      // The 0.6 s rush is nearly over when the boom lands at 0.45 s.
      mix.Add(0.0, MakeWhoosh(0.6f, 300.0f, 3000.0f, 1.0f, 128, kBattleCallRate), 0.6);
      mix.Add(0.45, Boom(1.3, 128), 1.0);
      break;
    case Sting::kClang: {
      ImpactSpec knock = {0.12f, 2500.0f, 0.01f, 240.0f, 0.03f, 0.8f, 1.0f, 132};
      mix.Add(0.0, MakeImpact(knock, kBattleCallRate), 1.0);
      mix.Add(0.0, Bell(NoteHz(-2), 0.7), 0.8);
      break;
    }
    case Sting::kChimeUp: {
      const int32_t notes[4] = {3, 7, 10, 15};
      for (int32_t n = 0; n < 4; ++n) mix.Add(0.07 * n, ChimeNote(NoteHz(notes[n] + lift), 0.7), 1.0);
      break;
    }
    case Sting::kChimeTwo:
      mix.Add(0.0, ChimeNote(NoteHz(-2 + lift), 0.6), 1.0);
      mix.Add(0.1, ChimeNote(NoteHz(5 + lift), 0.7), 1.0);
      break;
    case Sting::kChimeThree:
      for (int32_t n = 0; n < 3; ++n) mix.Add(0.09 * n, ChimeNote(NoteHz(-2 + 5 * n + lift), 0.7), 1.0);
      break;
    case Sting::kPerfectChime: {
      const int32_t notes[6] = {3, 7, 10, 15, 19, 22};
      for (int32_t n = 0; n < 6; ++n) mix.Add(0.06 * n, ChimeNote(NoteHz(notes[n]), 0.9), 1.0);
      break;
    }
    case Sting::kSlam:
      mix.Add(0.0, MakeWhoosh(0.25f, 400.0f, 2200.0f, 1.0f, 173, kBattleCallRate), 0.5);
      mix.Add(0.2, Boom(0.9, 173), 1.0);
      break;
    case Sting::kTick: mix.Add(0.0, Tick(), 1.0); break;
    case Sting::kResultFanfare: {
      const int32_t line[4] = {-9, -5, -2, 3};
      // Three short notes 0.18 s apart, then the held chord at 0.54 s, just as the third note
      // ends.
      for (int32_t n = 0; n < 3; ++n) mix.Add(0.18 * n, BrassNote(NoteHz(line[n]), 0.16), 1.0);
      const int32_t chord[3] = {-9, -5, 3};
      Chord(mix, 0.54, chord, 3, 1.1, 0.6);
      break;
    }
    case Sting::kContinueMusic: {
      // A tense pulse: low brass on the beat, a tick between, rising a semitone each bar.
      for (int32_t beat = 0; beat < 16; ++beat) {
        const int32_t bar = beat / 4;
        mix.Add(0.25 * beat, BrassNote(NoteHz(-21 + bar), 0.2), 0.8);
        mix.Add(0.25 * beat + 0.125, Tick(), 0.25);
      }
      break;
    }
    case Sting::kGameOverJingle: {
      const int32_t line[4] = {-2, -5, -9, -14};
      // A falling line whose last note is held 1.1 s.
      for (int32_t n = 0; n < 4; ++n) mix.Add(0.3 * n, BrassNote(NoteHz(line[n]), n == 3 ? 1.1 : 0.28), 1.0);
      break;
    }
    case Sting::kAcceptedJingle: {
      // Chimes at 3, 7 and 11 semitones, then a brass chord at 0.2 s.
      for (int32_t n = 0; n < 3; ++n) mix.Add(0.06 * n, ChimeNote(NoteHz(3 + 4 * n), 0.5), 1.0);
      const int32_t chord[3] = {-9, -5, -2};
      Chord(mix, 0.2, chord, 3, 0.5, 0.5);
      break;
    }
  }
}

// Without a speech synthesiser a call's words become a short brass figure of its own: two or
// three notes whose pitches and rhythm follow the motif number. The count is a falling beep.
std::vector<float> PlainCall(int32_t motif) {
  Mix mix;
  // Motif 20 (count nine) plays 12 semitones above A4, 880 Hz, and motif 29 (zero) plays 3, so
  // each lower count sounds a semitone lower.
  if (motif >= 20) {
    mix.Add(0.0, BrassNote(NoteHz(12 - (motif - 20)), 0.25), 1.0);
    return mix.Finish();
  }
  // Motif 1 gives root -7 and second -3; as it is odd, both notes are short and a third note at 1
  // follows. Motif 2 gives root -2 and second 3, held 0.4 s with no third note.
  const int32_t root = -12 + (motif * 5) % 12;
  const int32_t second = root + 3 + motif % 4;
  mix.Add(0.0, BrassNote(NoteHz(root), 0.14), 1.0);
  mix.Add(0.16, BrassNote(NoteHz(second), motif % 2 == 0 ? 0.4 : 0.14), 1.0);
  if (motif % 2 == 1) mix.Add(0.32, BrassNote(NoteHz(second + 4), 0.35), 1.0);
  return mix.Finish();
}

}  // namespace

size_t BattleCallCount() { return kCallCount; }

// An index out of range gives the first row instead of reading past the table.
const BattleCall& BattleCallAt(size_t i) { return kCalls[i < kCallCount ? i : 0].call; }

const BattleCall* FindBattleCall(uint32_t id) {
  const CallSpec* spec = FindSpec(id);
  return spec != nullptr ? &spec->call : nullptr;
}

std::vector<float> MakeBattleCallSound(uint32_t id, bool speech) {
  const CallSpec* spec = FindSpec(id);
  if (spec == nullptr) return {};
  Mix mix;
  LaySting(mix, *spec);
  if (spec->call.spoken != nullptr) {
    std::vector<float> words;
    // With speech off, or when Speak fails, the call's brass motif takes the words' place at the
    // same offset.
    if (!speech || !Speak(spec->call.spoken, kAnnouncer, kBattleCallRate, 1.0f, &words)) {
      words = PlainCall(spec->motif);
    }
    // Over a sting the words are set a little louder than it, so they carry.
    mix.Add(spec->speechAt, words, spec->sting == Sting::kNone ? 1.0 : 1.4);
  }
  return mix.Finish();
}

}  // namespace datagen
