#pragma once
// Valid samples of the audio kit's formats for the fuzz targets, made once with the data
// writers. A target's input either is the data itself (first byte even) or patches a sample
// (first byte odd): then every three bytes are a 16-bit offset and a value XORed in, so short
// runs reach deep into well-formed tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/CueSheetWriter.h"
#include "tools/datagen/LaylaCompressor.h"

namespace fuzzsamples {

inline const std::vector<uint8_t>& CueSheet() {
  static const std::vector<uint8_t> sheet = [] {
    datagen::CueSheetWriter writer;
    writer.cues = {{"a", 1, "one", "text", 1}, {"b", 2, "both", "", 0}};
    datagen::SynthDef one;
    one.name = "one";
    one.element = "wave";
    one.voiceLimitGroup = "g";
    datagen::SynthDef both;
    both.name = "both";
    both.kind = 1;
    both.children = {"one", "one"};
    writer.synths = {one, both};
    writer.elements = {{"wave", datagen::EncodeAdx({datagen::MakeTone(440, 0.01f, 0.5f, 48000)}, {}),
                        0, 0, 0, 1, 2}};
    writer.voiceLimitGroups = {{"g", 2}};
    datagen::AisacDef pan;
    pan.name = "Pan";
    datagen::AisacGraphDef graph;
    graph.points = {{0, 0}, {10000, 5000}};
    pan.graphs = {graph};
    writer.aisacs = {pan};
    return writer.Build();
  }();
  return sheet;
}

inline const std::vector<uint8_t>& Archive() {
  static const std::vector<uint8_t> archive = [] {
    datagen::CpkWriter writer;
    writer.itoc = true;
    std::vector<uint8_t> text(3000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("abcabdabe"[i % 9]);
    writer.Add({"D", "x.adx", 1, std::vector<uint8_t>(300, 7), false, 0, ""});
    writer.Add({"", "y.bin", 2, text, true, 0, ""});
    return writer.Build();
  }();
  return archive;
}

inline const std::vector<uint8_t>& Adx() {
  static const std::vector<uint8_t> adx = [] {
    datagen::AdxEncodeOptions options;
    options.loop = true;
    options.loopStart = 64;
    options.loopEnd = 300;
    const std::vector<float> tone = datagen::MakeTone(440, 0.01f, 0.5f, 48000);
    return datagen::EncodeAdx({tone, tone}, options);
  }();
  return adx;
}

inline const std::vector<uint8_t>& LaylaEntry() {
  static const std::vector<uint8_t> entry = [] {
    std::vector<uint8_t> text(3000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("xyzxyw"[i % 6] + i % 31);
    return datagen::LaylaCompress(text);
  }();
  return entry;
}

// The bytes a target works on: the input itself, or a sample with the input's patches.
inline std::vector<uint8_t> Input(const uint8_t* data, size_t size,
                                  const std::vector<uint8_t>& sample) {
  if (size == 0 || (data[0] & 1) == 0) {
    return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(data + 1, data + size);
  }
  std::vector<uint8_t> patched = sample;
  for (size_t i = 1; i + 3 <= size && !patched.empty(); i += 3) {
    const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % patched.size();
    patched[at] ^= data[i + 2];
  }
  return patched;
}

}  // namespace fuzzsamples
