/*
 * Builds a cue sheet as a top-level UTF table named "CueSheet" whose rows each carry one sub-table
 * as a data blob, already serialized by its own Build*Table method. The public vectors are filled
 * directly or through AddCue and AddElement, which link a cue, a synth and a sound element by
 * giving all three one name. Build only reads those vectors and writes the sub-tables in a fixed
 * order, each with a fixed kind number. A sub-table with no rows is skipped unless keepEmpty names
 * it. The AISAC table nests two further levels of UTF tables inside its blobs.
 */
#include "tools/datagen/CueSheetWriter.h"

#include <algorithm>

#include "tools/datagen/UtfWriter.h"

namespace datagen {

namespace {

// The type of every synth column, by position.
uint8_t SynthColumnType(int column) {
  // The type depends on position alone, so both synth layouts share this map; the 52-column layout
  // simply stops before the higher cases.
  switch (column) {
    case 0: case 3: case 4: case 20: case 21: case 30: case 47:
      return kUtfString;
    case 5: case 6: case 52: case 53: case 54: case 55: case 56: case 57:
      return kUtfS16;
    case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 16: case 17: case 50:
    case 75: case 76: case 77: case 78: case 80: case 81: case 82: case 83:
      return kUtfU16;
    default:
      // Every column not listed above is U8, except 39 to 46, which are strings.
      return column >= 39 && column <= 46 ? kUtfString : kUtfU8;
  }
}

// Each name is followed by a newline, the last one included: {"a", "b"} gives "a\nb\n", and no
// names give an empty string.
std::string JoinLines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

}  // namespace

Bytes CueSheetWriter::BuildCueTable() const {
  UtfWriter table("CUE");
  table.AddColumn("Name", kUtfString);
  table.AddColumn("Id", kUtfU32);
  table.AddColumn("Synth", kUtfString);
  // The same flag adds both columns here and both values in each row below, so every row matches
  // the column count.
  if (cueUserText) {
    table.AddColumn("UserText", kUtfString);
    table.AddColumn("Flags", kUtfU8);
  }
  for (const CueDef& cue : cues) {
    std::vector<UtfValue> row = {UtfValue::Text(cue.name), UtfValue::Number(cue.id),
                                 UtfValue::Text(cue.synth)};
    if (cueUserText) {
      row.push_back(UtfValue::Text(cue.userText));
      row.push_back(UtfValue::Number(cue.flags));
    }
    table.AddRow(std::move(row));
  }
  return table.Build();
}

Bytes CueSheetWriter::BuildSynthTable() const {
  UtfWriter table("SYNTH");
  // Only column 0 gets a name; the other columns are added with empty names and are addressed by
  // position alone.
  const int columns = newSynthLayout ? 84 : 52;
  for (int c = 0; c < columns; ++c) table.AddColumn(c == 0 ? "Name" : "", SynthColumnType(c));
  for (const SynthDef& synth : synths) {
    // The row starts with one default value per column, and only the positions assigned below get
    // data.
    std::vector<UtfValue> row(static_cast<size_t>(columns));
    row[0] = UtfValue::Text(synth.name);
    row[1] = UtfValue::Number(synth.kind);
    row[2] = UtfValue::Number(synth.playMode);
    // All children go into one string column, one name per line.
    row[3] = UtfValue::Text(JoinLines(synth.children));
    row[4] = UtfValue::Text(synth.element);
    row[5] = UtfValue::Signed(synth.time5);
    row[6] = UtfValue::Signed(synth.value6);
    row[16] = UtfValue::Number(synth.frequencyLow);
    row[17] = UtfValue::Number(synth.frequencyHigh);
    row[20] = UtfValue::Text(synth.voiceLimitGroup);
    row[22] = UtfValue::Number(synth.level22);
    // Indices above 51 are assigned only inside this branch, because old-layout rows have just 52
    // entries.
    if (newSynthLayout) {
      for (int i = 0; i < 4; ++i) row[80 + i] = UtfValue::Number(synth.band[i]);
      // In the 84-column layout, columns 58 to 73 are written as 255 for every synth.
      for (int i = 58; i < 74; ++i) row[i] = UtfValue::Number(255);
    }
    table.AddRow(std::move(row));
  }
  return table.Build();
}

Bytes CueSheetWriter::BuildElementTable() const {
  UtfWriter table("SOUND_ELEMENT");
  table.AddColumn("Name", kUtfString);
  table.AddColumn("Data", kUtfData);
  table.AddColumn("Kind", kUtfU8);
  table.AddColumn("Format", kUtfU8);
  table.AddColumn("Format2", kUtfU8);
  table.AddColumn("Size1", kUtfU32);
  table.AddColumn("Size2", kUtfU32);
  for (const ElementDef& element : elements) {
    table.AddRow({UtfValue::Text(element.name), UtfValue::Blob(element.data),
                  UtfValue::Number(element.kind), UtfValue::Number(element.format),
                  UtfValue::Number(element.format2), UtfValue::Number(element.size1),
                  UtfValue::Number(element.size2)});
  }
  return table.Build();
}

Bytes CueSheetWriter::BuildVoiceLimitTable() const {
  UtfWriter table("VOICE_LIMIT_GROUP");
  table.AddColumn("Name", kUtfString);
  table.AddColumn("Voices", kUtfU32);
  for (const VoiceLimitDef& group : voiceLimitGroups) {
    table.AddRow({UtfValue::Text(group.name), UtfValue::Number(group.value)});
  }
  return table.Build();
}

Bytes CueSheetWriter::BuildAisacTable() const {
  UtfWriter table("ISAAC");
  table.AddColumn("Name", kUtfString);
  table.AddColumn("SecondName", kUtfString);
  table.AddColumn("Type", kUtfU8);
  table.AddColumn("Graphs", kUtfData);
  table.AddColumn("Default", kUtfU8);
  for (const AisacDef& aisac : aisacs) {
    // Each AISAC's graphs go into their own GRAPH table, and each graph's points into a POINT
    // table. These are built innermost first, so each Build result can be stored as a blob in the
    // row above it. An AISAC without graphs still gets a GRAPH table with no rows.
    UtfWriter graphs("GRAPH");
    graphs.AddColumn("Type", kUtfU8);
    graphs.AddColumn("XMax", kUtfFloat);
    graphs.AddColumn("XMin", kUtfFloat);
    graphs.AddColumn("YMax", kUtfFloat);
    graphs.AddColumn("YMin", kUtfFloat);
    graphs.AddColumn("Points", kUtfData);
    for (const AisacGraphDef& graph : aisac.graphs) {
      UtfWriter points("POINT");
      points.AddColumn("X", kUtfU16);
      points.AddColumn("Y", kUtfU16);
      for (const AisacPointDef& point : graph.points) {
        points.AddRow({UtfValue::Number(point.x), UtfValue::Number(point.y)});
      }
      graphs.AddRow({UtfValue::Number(graph.type), UtfValue::Float(graph.xMax),
                     UtfValue::Float(graph.xMin), UtfValue::Float(graph.yMax),
                     UtfValue::Float(graph.yMin), UtfValue::Blob(points.Build())});
    }
    table.AddRow({UtfValue::Text(aisac.name), UtfValue::Text(aisac.secondName),
                  UtfValue::Number(aisac.type), UtfValue::Blob(graphs.Build()),
                  UtfValue::Number(aisac.defaultValue)});
  }
  return table.Build();
}

void CueSheetWriter::AddElement(const std::string& name, Bytes data, uint32_t samples,
                                const std::string& voiceLimitGroup) {
  // The synth keeps the SynthDef defaults, kind 0 among them, and refers to the element by the
  // shared name.
  SynthDef synth;
  synth.name = name;
  synth.element = name;
  synth.voiceLimitGroup = voiceLimitGroup;
  synths.push_back(synth);
  ElementDef element;
  element.name = name;
  element.data = std::move(data);
  // The sample count goes in Size1; every other element field keeps its default, so format stays
  // 0.
  element.size1 = samples;
  elements.push_back(element);
}

void CueSheetWriter::AddCue(const std::string& name, uint32_t id, Bytes data, uint32_t samples,
                            const std::string& voiceLimitGroup) {
  // The cue's synth field is the cue's own name, which is also the name AddElement gives the synth
  // below; user text is empty and flags are 0.
  cues.push_back({name, id, name, "", 0});
  AddElement(name, std::move(data), samples, voiceLimitGroup);
}

Bytes CueSheetWriter::Build() const {
  UtfWriter top("CueSheet");
  top.AddColumn("Name", kUtfString);
  top.AddColumn("Kind", kUtfU8);
  top.AddColumn("Table", kUtfData);
  // A sub-table is kept when it has rows or when keepEmpty names it. For example, with keepEmpty =
  // {"ISAAC"} and no AISACs, an ISAAC row is still written; its blob is a table with the five
  // columns and no rows.
  auto keep = [&](const char* name, bool hasRows) {
    return hasRows || std::find(keepEmpty.begin(), keepEmpty.end(), name) != keepEmpty.end();
  };
  // Kind numbers 1 to 5 belong to the sub-table names, not to row positions. A skipped table
  // leaves no empty row, and its kind number simply does not appear.
  if (keep("CUE", !cues.empty())) {
    top.AddRow({UtfValue::Text("CUE"), UtfValue::Number(1), UtfValue::Blob(BuildCueTable())});
  }
  if (keep("SYNTH", !synths.empty())) {
    top.AddRow({UtfValue::Text("SYNTH"), UtfValue::Number(2), UtfValue::Blob(BuildSynthTable())});
  }
  if (keep("SOUND_ELEMENT", !elements.empty())) {
    top.AddRow({UtfValue::Text("SOUND_ELEMENT"), UtfValue::Number(3),
                UtfValue::Blob(BuildElementTable())});
  }
  if (keep("VOICE_LIMIT_GROUP", !voiceLimitGroups.empty())) {
    top.AddRow({UtfValue::Text("VOICE_LIMIT_GROUP"), UtfValue::Number(4),
                UtfValue::Blob(BuildVoiceLimitTable())});
  }
  if (keep("ISAAC", !aisacs.empty())) {
    top.AddRow({UtfValue::Text("ISAAC"), UtfValue::Number(5), UtfValue::Blob(BuildAisacTable())});
  }
  return top.Build();
}

}  // namespace datagen
