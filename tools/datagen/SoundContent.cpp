#include "tools/datagen/SoundContent.h"

#include <string>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"

namespace datagen {

namespace {

constexpr uint32_t kRate = 48000;

// One cue playing one in-sheet tone: cue, synth and element share the name.
void AddTone(CueSheetWriter& sheet, const std::string& name, uint32_t id, float hertz,
             float seconds, const std::string& group) {
  std::vector<float> tone = MakeTone(hertz, seconds, 0.5f, kRate);
  sheet.cues.push_back({name, id, name, "", 0});
  SynthDef synth;
  synth.name = name;
  synth.element = name;
  synth.voiceLimitGroup = group;
  sheet.synths.push_back(synth);
  ElementDef element;
  element.name = name;
  element.data = EncodeAdx({tone, tone}, AdxEncodeOptions());
  element.size1 = static_cast<uint32_t>(tone.size());
  sheet.elements.push_back(element);
}

Bytes StreamedTone() {
  const std::vector<float> tone = MakeTone(330.0f, 0.75f, 0.5f, kRate);
  return EncodeAdx({tone, tone}, AdxEncodeOptions());
}

}  // namespace

Bytes MakeGameSeSheet() {
  CueSheetWriter sheet;
  const float pitches[kGameSeCues] = {523.25f, 587.33f, 659.25f, 698.46f,
                                      783.99f, 880.0f,  987.77f, 1046.5f};
  for (uint32_t id = 0; id < kGameSeCues; ++id) {
    AddTone(sheet, "SE_" + std::to_string(id), id, pitches[id], 0.12f, "SE");
  }
  sheet.voiceLimitGroups = {{"SE", 8}};
  return sheet.Build();
}

Bytes MakeBattleCommonSheet() {
  CueSheetWriter sheet;
  AddTone(sheet, "BTL_HIT", 0, 220.0f, 0.1f, "");
  AddTone(sheet, "BTL_GUARD", 1, 440.0f, 0.1f, "");
  sheet.cues.push_back({"BTL_STREAM", kBattleCommonStreamCue, "BTL_STREAM", "", 0});
  SynthDef stream;
  stream.name = "BTL_STREAM";
  stream.element = kBattleCommonStreamName;
  sheet.synths.push_back(stream);
  ElementDef element;
  element.name = kBattleCommonStreamName;  // no data: read from the sheet's archive
  sheet.elements.push_back(element);
  return sheet.Build();
}

Bytes MakeBattleCommonArchive() {
  CpkWriter archive;
  archive.itoc = true;
  archive.Add({"", kBattleCommonStreamName, 0, StreamedTone(), true, 0, ""});
  return archive.Build();
}

void BuildSoundContent(DataTree& tree) {
  tree.Write("Game\\Sound\\GAME_SE.csb", MakeGameSeSheet());
  tree.Write("Battle\\System\\BTL_CMN.csb", MakeBattleCommonSheet());
  tree.Write("Battle\\System\\BTL_CMN.cpk", MakeBattleCommonArchive());
}

}  // namespace datagen
