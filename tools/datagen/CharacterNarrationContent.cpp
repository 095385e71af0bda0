#include "tools/datagen/CharacterNarrationContent.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/NarrationContent.h"
#include "tools/datagen/Speech.h"

namespace datagen {

namespace {

constexpr uint32_t kRate = 24000;
constexpr uint32_t kGapSamples = kRate * 60 / 1000;  // between the name and its phrase
constexpr int32_t kArchiveCode = 21;                 // the one code whose archive is named "Q"

// What the caster says for each line the battle asks for, about the player's own character
// (with the name before or after the phrase) and about the opponent. The callers give the lines
// their meaning: 0 a round well under way and 2 a long spell without a hit (for either side),
// 1 the first attack, 3 stunned, 4 back from a stun, 5 a reversal, 6 and 7 combos, 10 low
// vitality, 11 both fighters low, 12 the super-combo gauge full, 13 a revenge stock, 14 a super
// move, 15 and 16 winning by a super or a revenge finish (these wait for the knockout call);
// 8 and 9 are cheers.
struct Line {
  int32_t delay;
  const char* own;
  bool nameFirst;
  const char* opponent;
};

constexpr Line kLines[kCharacterNarrationLines] = {
    {0, "Let's go!", true, "Here they come!"},
    {0, "First strike!", true, "They strike first!"},
    {0, "Don't hold back!", true, "Make a move!"},
    {0, "Stunned!", true, "They're stunned! Go!"},
    {0, "Back in it!", true, "They're back up!"},
    {0, "What a reversal!", false, "They turn it around!"},
    {0, "Nice combo!", false, "Watch that combo!"},
    {0, "Huge combo!", true, "Big combo! Careful!"},
    {0, "Unbelievable!", true, "Unbelievable!"},
    {0, "Keep it up!", true, "Stay focused!"},
    {0, "Hang in there!", true, "They're almost done!"},
    {0, "This is it!", true, "Both on the edge!"},
    {0, "Super combo ready!", true, "Their power is full!"},
    {0, "Revenge is ready!", true, "They want revenge!"},
    {0, "Here it comes!", false, "Look out!"},
    {45, "Super finish!", true, "A super finish for them!"},
    {45, "Sweet revenge!", true, "Revenge for them!"},
};

// The caster of every character bank: a third voice, apart from the two common commentators.
const SpeechVoice kCaster = {"en+m5", 44, 75, 185};

bool InRoster(int32_t character) { return character >= 0 && character < kCharacterNarrationBanks; }

// The line of a cue and whether it speaks of the opponent; false for the IDs no line asks for.
bool LineOf(uint32_t id, uint32_t* line, bool* opponent) {
  for (const bool other : {false, true}) {
    const uint32_t first = 1 + (other ? kCharacterNarrationOpponent : 0);
    if (id >= first && id < first + kCharacterNarrationLines) {
      *line = id - first;
      *opponent = other;
      return true;
    }
  }
  return false;
}

std::string Code(int32_t character) {
  char code[8];
  std::snprintf(code, sizeof code, "%02d", character);
  return code;
}

std::string CueName(int32_t character, uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%d_NAR_F%s_%02u", CharacterNarrationDelay(id), Code(character).c_str(), id);
  return name;
}

// The element a cue plays: the character's own line in the archive, the opponent's line or the
// name call in the sheet.
std::string ElementName(uint32_t id) {
  uint32_t line = 0;
  bool opponent = false;
  if (!LineOf(id, &line, &opponent)) return "NAR_CALL";
  return (opponent ? "NAR_O" : "NAR_L") + std::to_string(line);
}

Bytes Encode(const std::vector<float>& samples) {
  AdxEncodeOptions options;
  options.sampleRate = kRate;
  return EncodeAdx({samples}, options);
}

// Everything spoken for the banks, made once per run: each name and each phrase is spoken once,
// and the opponent's lines (the same in every bank) are encoded once.
struct Spoken {
  bool ok = false;
  std::vector<float> names[kCharacterNarrationBanks];
  std::vector<float> own[kCharacterNarrationLines];
  Bytes opponent[kCharacterNarrationLines];
  uint32_t opponentSamples[kCharacterNarrationLines] = {};
};

bool SpeakAll(Spoken* spoken) {
  for (int32_t c = 0; c < kCharacterNarrationBanks; ++c) {
    if (!Speak(SpokenCharacterName(c) + "!", kCaster, kRate, 0.9f, &spoken->names[c])) return false;
  }
  for (uint32_t line = 0; line < kCharacterNarrationLines; ++line) {
    std::vector<float> opponent;
    if (!Speak(kLines[line].own, kCaster, kRate, 0.9f, &spoken->own[line]) ||
        !Speak(kLines[line].opponent, kCaster, kRate, 0.9f, &opponent)) {
      return false;
    }
    spoken->opponent[line] = Encode(opponent);
    spoken->opponentSamples[line] = static_cast<uint32_t>(opponent.size());
  }
  return true;
}

const Spoken* Clips() {
  static std::mutex lock;
  static Spoken spoken;
  static bool done = false;
  std::lock_guard<std::mutex> guard(lock);
  if (!done) {
    spoken.ok = SpeechAvailable() && SpeakAll(&spoken);
    done = true;
  }
  return spoken.ok ? &spoken : nullptr;
}

// The name and the phrase as one line, a short breath between them.
std::vector<float> NamedLine(const Spoken& spoken, int32_t character, uint32_t line) {
  const std::vector<float>& name = spoken.names[character];
  const std::vector<float>& phrase = spoken.own[line];
  const std::vector<float>& first = kLines[line].nameFirst ? name : phrase;
  const std::vector<float>& second = kLines[line].nameFirst ? phrase : name;
  std::vector<float> joined(first);
  joined.resize(joined.size() + kGapSamples, 0.0f);
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

}  // namespace

std::string CharacterNarrationSheetPath(int32_t character) {
  return "Battle\\Narration\\NAR_F" + Code(character) + ".csb";
}

std::string CharacterNarrationArchivePath(int32_t character) {
  return std::string("Battle\\Narration\\NAR_") + (character == kArchiveCode ? "Q" : "F") + Code(character) + ".cpk";
}

std::string CharacterNarrationText(int32_t character, uint32_t id) {
  if (id >= kCharacterNarrationCues) return {};
  const std::string name = SpokenCharacterName(character) + "!";
  uint32_t line = 0;
  bool opponent = false;
  if (!LineOf(id, &line, &opponent)) return name;
  if (opponent) return kLines[line].opponent;
  return kLines[line].nameFirst ? name + " " + kLines[line].own : std::string(kLines[line].own) + " " + name;
}

int32_t CharacterNarrationDelay(uint32_t id) {
  uint32_t line = 0;
  bool opponent = false;
  return LineOf(id, &line, &opponent) ? kLines[line].delay : 0;
}

bool CharacterNarrationStreamed(uint32_t id) {
  uint32_t line = 0;
  bool opponent = false;
  return LineOf(id, &line, &opponent) && !opponent;
}

Bytes MakeCharacterNarrationSheet(int32_t character) {
  const Spoken* spoken = Clips();
  if (spoken == nullptr || !InRoster(character)) return {};
  CueSheetWriter sheet;
  // Every ID from 0 on has a cue, so the sheet's cue count covers the opponent's lines; the IDs
  // no line asks for call the character's name.
  for (uint32_t id = 0; id < kCharacterNarrationCues; ++id) {
    sheet.cues.push_back({CueName(character, id), id, ElementName(id), "", 0});
  }
  const std::vector<float>& name = spoken->names[character];
  sheet.AddElement("NAR_CALL", Encode(name), static_cast<uint32_t>(name.size()));
  for (uint32_t line = 0; line < kCharacterNarrationLines; ++line) {
    sheet.AddElement("NAR_L" + std::to_string(line), {}, 0);  // streamed from the archive
    sheet.AddElement("NAR_O" + std::to_string(line), spoken->opponent[line], spoken->opponentSamples[line]);
  }
  return sheet.Build();
}

Bytes MakeCharacterNarrationArchive(int32_t character) {
  const Spoken* spoken = Clips();
  if (spoken == nullptr || !InRoster(character)) return {};
  CpkWriter archive;
  archive.itoc = true;
  for (uint32_t line = 0; line < kCharacterNarrationLines; ++line) {
    archive.Add({"", "NAR_L" + std::to_string(line), line, Encode(NamedLine(*spoken, character, line)), false, 0, ""});
  }
  return archive.Build();
}

void BuildCharacterNarrationContent(DataTree& tree) {
  if (Clips() == nullptr) return;  // no synthesiser: no narration
  tree.MakeFolder("Battle\\Narration");
  for (int32_t character = 0; character < kCharacterNarrationBanks; ++character) {
    tree.Write(CharacterNarrationSheetPath(character), MakeCharacterNarrationSheet(character));
    tree.Write(CharacterNarrationArchivePath(character), MakeCharacterNarrationArchive(character));
  }
}

}  // namespace datagen
