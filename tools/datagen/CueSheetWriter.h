#pragma once
// Writes cue sheets (".csb"): a top-level @UTF table whose rows hold the sub-tables "CUE",
// "SYNTH", "SOUND_ELEMENT", "VOICE_LIMIT_GROUP" and "ISAAC" (AISAC controls) as blobs. Columns
// are written in the positions the game's reader addresses. The synth table comes in the new
// layout (84 columns) or the old one (52 columns).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/ByteWriter.h"

namespace datagen {

struct CueDef {
  std::string name;
  uint32_t id = 0;
  std::string synth;
  std::string userText;
  uint8_t flags = 0;
};

struct SynthDef {
  std::string name;
  uint8_t kind = 0;  // 0 plays `element`, 1 plays `children`
  uint8_t playMode = 0;  // of the children: 0 all together, 1 in turn, 2 one at random
  std::vector<std::string> children;
  std::string element;
  int16_t time5 = 0;  // milliseconds
  int16_t value6 = 0;
  uint16_t frequencyLow = 0;   // column 16
  uint16_t frequencyHigh = 0;  // column 17
  uint16_t band[4] = {0, 0, 0, 0};  // columns 80 to 83 (new layout)
  std::string voiceLimitGroup;      // column 20
  uint8_t level22 = 255;
};

struct ElementDef {
  std::string name;
  Bytes data;  // empty for a waveform streamed from the sheet's archive
  uint8_t kind = 0;
  uint8_t format = 0;  // 0 ADX, 2 AHX
  uint8_t format2 = 0;
  uint32_t size1 = 0;
  uint32_t size2 = 0;
};

struct VoiceLimitDef {
  std::string name;
  uint32_t value = 0;
};

struct AisacPointDef {
  uint16_t x = 0;  // 10000 is the top of the graph's range
  uint16_t y = 0;
};

struct AisacGraphDef {
  uint8_t type = 0;
  float xMax = 1.0f;
  float xMin = 0.0f;
  float yMax = 1.0f;
  float yMin = 0.0f;
  std::vector<AisacPointDef> points;
};

struct AisacDef {
  std::string name;
  std::string secondName;
  uint8_t type = 0;
  uint8_t defaultValue = 0;  // x 1/255
  std::vector<AisacGraphDef> graphs;
};

class CueSheetWriter {
 public:
  std::vector<CueDef> cues;
  std::vector<SynthDef> synths;
  std::vector<ElementDef> elements;
  std::vector<VoiceLimitDef> voiceLimitGroups;
  std::vector<AisacDef> aisacs;
  bool newSynthLayout = true;
  bool cueUserText = true;  // the CUE table's 4th column
  // Sub-tables without rows are left out unless listed here by name.
  std::vector<std::string> keepEmpty;

  // A synth playing one element, both named `name`: `data` is the encoded waveform of `samples`
  // samples, or empty when the sheet's archive streams the waveform under that name.
  void AddElement(const std::string& name, Bytes data, uint32_t samples, const std::string& voiceLimitGroup = "");
  // A cue of `id` playing such a synth and element, all three named alike.
  void AddCue(const std::string& name, uint32_t id, Bytes data, uint32_t samples,
              const std::string& voiceLimitGroup = "");

  Bytes Build() const;

  Bytes BuildCueTable() const;
  Bytes BuildSynthTable() const;
  Bytes BuildElementTable() const;
  Bytes BuildVoiceLimitTable() const;
  Bytes BuildAisacTable() const;
};

}  // namespace datagen
