#include "tools/datagen/NarrationContent.h"

#include <mutex>
#include <vector>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/HudContent.h"
#include "tools/datagen/Speech.h"

namespace datagen {

namespace {

constexpr uint32_t kRate = 24000;

// The lines as the battle asks for them: first cue, variant count and the phrasings the variants
// go round. What each line comments on is the callers' choice: 0 the round under way, 1 the
// first attack, 2 a long spell without a hit, 3 a stun, 5 a reversal, 6 and 7 combos, 10 one
// fighter low, 11 both low, 12 the super gauge full, 13 a revenge stock, 15 and 16 finishes by a
// super or a revenge move; the others are cheers.
struct Line {
  uint32_t first;
  uint32_t variants;
  int32_t delay;
  std::vector<const char*> phrases;
};

const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = {
      {0, 5, 0, {"Here we go!", "Let's go!", "Show me what you've got!"}},
      {5, 5, 0, {"First attack!", "First strike!"}},
      {10, 5, 0, {"Come on, fight!", "Don't hold back!"}},
      {15, 5, 0, {"Stunned!", "Dizzy!"}},
      {20, 5, 0, {"What a move!", "Nice move!"}},
      {25, 5, 0, {"Reversal!", "What a reversal!"}},
      {30, 5, 0, {"Combo!", "Nice combo!"}},
      {35, 5, 0, {"Huge combo!", "Incredible combo!"}},
      {40, 5, 0, {"Unbelievable!", "Amazing!"}},
      {45, 5, 0, {"Keep it up!", "Keep pushing!"}},
      {50, 5, 0, {"One more hit!", "Danger!"}},
      {55, 5, 0, {"Both fighters are on the edge!", "Anyone's game!"}},
      {60, 5, 0, {"Super combo ready!", "Power is full!"}},
      {65, 5, 0, {"Revenge gauge ready!", "Time for revenge!"}},
      {70, 5, 0, {"Astounding!", "Spectacular!"}},
      {75, 5, 45, {"Super finish!", "What a finish!"}},
      {80, 5, 45, {"Revenge finish!", "Sweet revenge!"}},
      {85, 10, 0, {"Great!", "Excellent!", "Fantastic!", "Brilliant!", "Superb!", "Awesome!", "Wonderful!",
                   "Outstanding!", "Splendid!", "Magnificent!"}},
      {95, 1, 0, {"Close call!"}},
      // IDs 97..99 keep the sheet's IDs unbroken; no line asks for them.
      {96, 4, 0, {"Oh no!", "Whoa!", "Look at that!", "Nice!"}},
  };
  return lines;
}

const Line* LineOf(uint32_t id) {
  for (const Line& line : Lines()) {
    if (id >= line.first && id < line.first + line.variants) return &line;
  }
  return nullptr;
}

const SpeechVoice kCommentators[2] = {
    {"en-us+m1", 48, 70, 165},  // the first region's: brighter and quicker
    {"en-us+m3", 38, 60, 155},
};

std::string CueName(uint32_t id) {
  return std::to_string(NarrationDelay(id)) + "_NAR_" + std::to_string(id);
}

bool IsStreamed(uint32_t id) { return id >= kNarrationWinnerCue && id < kNarrationCues; }

// The distinct texts of the sheet's own cues, in cue order: variants that share a phrasing share
// one waveform.
std::vector<std::string> SheetPhrases() {
  std::vector<std::string> phrases;
  for (uint32_t id = 0; id < kNarrationWinnerCue; ++id) {
    const std::string text = NarrationText(id);
    bool seen = false;
    for (const std::string& phrase : phrases) seen = seen || phrase == text;
    if (!seen) phrases.push_back(text);
  }
  return phrases;
}

// The element a cue plays: the phrase's for the sheet's cues, the winner's line in the archive.
std::string ElementName(uint32_t id) {
  if (IsStreamed(id)) return "NAR_WIN_" + std::to_string(id - kNarrationWinnerCue);
  const std::vector<std::string> phrases = SheetPhrases();
  const std::string text = NarrationText(id);
  for (size_t k = 0; k < phrases.size(); ++k) {
    if (phrases[k] == text) return "NAR_P" + std::to_string(k);
  }
  return {};
}

bool Say(int32_t bank, const std::string& text, std::vector<float>* samples) {
  return Speak(text, kCommentators[bank & 1], kRate, 0.9f, samples);
}

Bytes Encode(const std::vector<float>& samples) {
  AdxEncodeOptions options;
  options.sampleRate = kRate;
  return EncodeAdx({samples}, options);
}

Bytes BuildSheet(int32_t bank) {
  CueSheetWriter sheet;
  for (uint32_t id = 0; id < kNarrationCues; ++id) {
    const std::string element = ElementName(id);
    sheet.cues.push_back({CueName(id), id, element, "", 0});
    // No data here for a streamed line: the archive holds the waveform under the element's name.
    if (IsStreamed(id)) sheet.AddElement(element, {}, 0);
  }
  const std::vector<std::string> phrases = SheetPhrases();
  for (size_t k = 0; k < phrases.size(); ++k) {
    std::vector<float> samples;
    if (!Say(bank, phrases[k], &samples)) return {};
    sheet.AddElement("NAR_P" + std::to_string(k), Encode(samples), static_cast<uint32_t>(samples.size()));
  }
  return sheet.Build();
}

Bytes BuildArchive(int32_t bank) {
  CpkWriter archive;
  archive.itoc = true;
  for (uint32_t id = kNarrationWinnerCue; id < kNarrationCues; ++id) {
    std::vector<float> samples;
    if (!Say(bank, NarrationText(id), &samples)) return {};
    archive.Add({"", ElementName(id), id - kNarrationWinnerCue, Encode(samples), false, 0, ""});
  }
  return archive.Build();
}

// Speaking a bank takes a while and it never changes within a run: each is made once.
const Bytes& Made(int32_t bank, bool archive) {
  static std::mutex lock;
  static Bytes made[2][2];
  static bool done[2][2] = {};
  std::lock_guard<std::mutex> guard(lock);
  const int32_t b = bank & 1;
  const int32_t a = archive ? 1 : 0;
  if (!done[b][a]) {
    made[b][a] = SpeechAvailable() ? (archive ? BuildArchive(b) : BuildSheet(b)) : Bytes();
    done[b][a] = true;
  }
  return made[b][a];
}

}  // namespace

// A name in capitals is read as a word, not spelled: "AKANE" becomes "Akane".
std::string SpokenCharacterName(int32_t character) {
  std::string out = HudCharacterName(character);
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

std::string NarrationText(uint32_t id) {
  if (IsStreamed(id)) return SpokenCharacterName(static_cast<int32_t>(id - kNarrationWinnerCue)) + " wins!";
  const Line* line = LineOf(id);
  if (line == nullptr) return {};
  return line->phrases[(id - line->first) % line->phrases.size()];
}

int32_t NarrationDelay(uint32_t id) {
  const Line* line = LineOf(id);
  return line != nullptr ? line->delay : 0;
}

Bytes MakeNarrationSheet(int32_t bank) { return Made(bank, false); }

Bytes MakeNarrationArchive(int32_t bank) { return Made(bank, true); }

void BuildNarrationContent(DataTree& tree) {
  const char* const banks[2] = {"Battle\\Narration\\BTL_NAR_J", "Battle\\Narration\\BTL_NAR_E"};
  for (int32_t bank = 0; bank < 2; ++bank) {
    const Bytes sheet = MakeNarrationSheet(bank);
    const Bytes archive = MakeNarrationArchive(bank);
    if (sheet.empty() || archive.empty()) return;  // no synthesiser: no narration
    tree.MakeFolder("Battle\\Narration");
    tree.Write(std::string(banks[bank]) + ".csb", sheet);
    tree.Write(std::string(banks[bank]) + ".cpk", archive);
  }
}

}  // namespace datagen
