/*
 * Tests of CueSheet, which loads a binary cue sheet from memory, from its own copy or through a
 * CriFsManager, and then answers lookups of cues, synths, sound elements, voice limit groups and
 * AISAC controls. Each test builds its sheet in one of two ways: with CueSheetWriter through
 * SampleSheet, or byte by byte with HandBytes. The fixture loads it into a CueSheet created on a
 * TestHeap, and Destroy checks that the heap has no blocks left in use. Failures are checked
 * twice, through the int32 error out-parameter and through the exact text of the messages that
 * KitMessages captures while the fixture lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/CriFsMemory.h"
#include "sound/CueSheet.h"
#include "sound/HandBytes.h"
#include "sound/KitTestSupport.h"
#include "tools/datagen/CueSheetWriter.h"

using datagen::Bytes;
using datagen::CueSheetWriter;

namespace {

// Four cues over four synths: two leaves, coin and low, and two parents, chord and pick, whose
// children are other synths. The sample also has two elements, two voice limit groups and one
// AISAC. newLayout picks the writer's synth layout, so the same values can be checked through both
// readings of the frequency columns.
CueSheetWriter SampleSheet(bool newLayout) {
  CueSheetWriter sheet;
  sheet.newSynthLayout = newLayout;
  // Each cue reads back as name, ID, synth name, user text and flag. Pick's flag 3 reads back as
  // 1. Alpha has the lowest ID but sits at index 3, so lookups by ID cannot rely on ID order.
  sheet.cues = {{"coin", 10, "coin_synth", "first", 1},
                {"chord", 11, "chord_synth", "", 0},
                {"pick", 20, "pick_synth", "", 3},
                {"alpha", 5, "coin_synth", "", 0}};
  datagen::SynthDef coin;
  coin.name = "coin_synth";
  coin.element = "coin_wave";
  // Read back as 0.25, a factor of 1/1000.
  coin.time5 = 250;
  coin.value6 = -7;
  // In the new layout these are scaled by 0.001 first, so 1000 becomes FrequencyPosition(1.0),
  // which is 0. In the old layout they are hertz.
  coin.frequencyLow = 1000;
  coin.frequencyHigh = 8000;
  // With both frequencies zero in the new layout, these become band positions 0.1 to 0.4.
  coin.band[0] = 100;
  coin.band[1] = 200;
  coin.band[2] = 300;
  coin.band[3] = 400;
  coin.voiceLimitGroup = "se";
  // Low copies coin but zeroes both frequencies, to reach the band-column path in the new layout
  // and the full 0 to 1 range in the old.
  datagen::SynthDef low = coin;
  low.name = "low_synth";
  low.element = "low_wave";
  low.frequencyLow = 0;
  low.frequencyHigh = 0;
  datagen::SynthDef chord;
  chord.name = "chord_synth";
  chord.kind = 1;
  chord.playMode = 0;
  // Coin is named twice, and both count: chord's element count is 1 + 1 + 1 = 3.
  chord.children = {"coin_synth", "low_synth", "coin_synth"};
  datagen::SynthDef pick = chord;
  pick.name = "pick_synth";
  // Play mode 2 takes the largest child count, chord's 3 against low's 1, so pick also counts 3.
  pick.playMode = 2;
  pick.children = {"chord_synth", "low_synth"};
  sheet.synths = {coin, low, chord, pick};
  // An empty Bytes reads back as a null data pointer. For coin_wave, the last two values are what
  // GetSoundElementFormat returns as its two sizes.
  sheet.elements = {{"coin_wave", Bytes{1, 2, 3}, 0, 0, 7, 1234, 99},
                    {"low_wave", Bytes(), 1, 2, 0, 5, 0}};
  sheet.voiceLimitGroups = {{"se", 4}, {"voice", 1}};
  datagen::AisacDef pan;
  pan.name = "Pan";
  pan.secondName = "pan2";
  // Read back scaled to 128/255.
  pan.defaultValue = 128;
  datagen::AisacGraphDef graph;
  graph.xMin = 0.0f;
  graph.xMax = 1.0f;
  graph.yMin = -1.0f;
  graph.yMax = 1.0f;
  // Point values run from 0 to 10000 across the graph's y range, so x 0.75 on the line from -1 to
  // 1 gives -1 + 2 * 0.75 = 0.5.
  graph.points = {{0, 0}, {10000, 10000}};
  pan.graphs = {graph};
  sheet.aisacs = {pan};
  return sheet;
}

class CueSheetTest : public ::testing::Test {
 protected:
  // Keeps the bytes in data_ so they stay alive until the test ends, whether or not the sheet
  // still points at them. The error check does not stop the test, so a failed load still returns
  // the sheet.
  CueSheet* Load(const Bytes& data) {
    data_ = data;
    CueSheet* sheet = CueSheet::Create(heap_.get());
    int32_t error = 0;
    sheet->LoadFromMemory(data_.data(), static_cast<uint32_t>(data_.size()), error);
    EXPECT_EQ(error, 0);
    return sheet;
  }
  // Zero used blocks proves that the sheet and everything it allocated went back to the heap.
  void Destroy(CueSheet* sheet) {
    int32_t error = 0;
    sheet->Destroy(error);
    EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
  }

  // Declared before heap_, so capture is already in place before any heap or load work starts.
  KitMessages messages_;
  // The default size is 4 MiB (4u << 20).
  TestHeap heap_;
  Bytes data_;
};

}  // namespace

TEST_F(CueSheetTest, FindsCuesByNameIndexAndId) {
  CueSheet* sheet = Load(SampleSheet(true).Build());
  int32_t error = 0;
  EXPECT_EQ(sheet->GetNumCues(), 4u);
  CueRecord cue;
  // Indexes follow the order in which the cues were written, so pick is at 2.
  ASSERT_TRUE(sheet->FindCueByName("pick", &cue, error));
  EXPECT_EQ(cue.index, 2);
  EXPECT_EQ(cue.id, 20u);
  EXPECT_STREQ(cue.synthName, "pick_synth");
  ASSERT_TRUE(sheet->FindCueById(5, &cue, error));
  EXPECT_STREQ(cue.name, "alpha");
  ASSERT_TRUE(sheet->FindCueByIndex(0, &cue, error));
  EXPECT_STREQ(cue.userText, "first");
  EXPECT_EQ(sheet->GetCueIdByName("chord", error), 11u);
  EXPECT_EQ(sheet->GetCueIdByIndex(3, error), 5u);
  EXPECT_STREQ(sheet->GetCueNameByIndex(1, error), "chord");
  EXPECT_STREQ(sheet->GetCueNameById(20, error), "pick");
  EXPECT_STREQ(sheet->GetCueUserTextByName("coin", error), "first");
  EXPECT_STREQ(sheet->GetCueUserTextById(10, error), "first");
  EXPECT_EQ(sheet->GetCueFlagByName("pick", error), 1);
  EXPECT_EQ(sheet->GetCueFlagById(11, error), 0);
  // After all these successful lookups, error is still 0.
  EXPECT_EQ(error, 0);

  EXPECT_FALSE(sheet->FindCueByName("missing", &cue, error));
  // A failed lookup returns false and sets error to -1.
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2006060500A:Can not find specified cue. (Name:missing)"));
  // Index 4 equals the cue count, so it is one past the end. An out-of-range index gives code
  // 503A, while a sheet with no cue table gives 502A.
  EXPECT_FALSE(sheet->FindCueByIndex(4, &cue, error));
  EXPECT_TRUE(messages_.Has("E2006060503A:Can not find specified cue. (NO.:4)"));
  EXPECT_EQ(sheet->GetCueNameById(99, error), nullptr);
  EXPECT_TRUE(messages_.Has("E2006060504A:Can not find specified cue. (ID:99)"));
  Destroy(sheet);
}

TEST_F(CueSheetTest, SynthsOfTheNewLayout) {
  CueSheet* sheet = Load(SampleSheet(true).Build());
  int32_t error = 0;
  SynthRecord synth;
  ASSERT_TRUE(sheet->FindSynthByName("coin_synth", &synth, error));
  EXPECT_EQ(synth.kind, 0);
  EXPECT_STREQ(synth.elementName, "coin_wave");
  EXPECT_FLOAT_EQ(synth.time5, 0.25f);
  EXPECT_EQ(synth.value6, -7);
  EXPECT_STREQ(synth.text20, "se");
  EXPECT_FLOAT_EQ(synth.levels22[0], 1.0f);
  EXPECT_FLOAT_EQ(synth.levels58[3], 1.0f);
  // Columns 16 and 17 are scaled by 0.001 before they become positions.
  EXPECT_FLOAT_EQ(synth.band[0], CriAuTblSyn::FrequencyPosition(1.0f));
  EXPECT_FLOAT_EQ(synth.band[0], 0.0f);
  EXPECT_FLOAT_EQ(synth.band[4], 0.0f);
  EXPECT_FLOAT_EQ(synth.band[5], 1.0f);
  // SampleSheet does not set these two values.
  EXPECT_EQ(synth.fixed[0], 2);
  EXPECT_EQ(synth.fixed[1], 5);
  // Both zero: the band comes from columns 80 to 83.
  ASSERT_TRUE(sheet->FindSynthByName("low_synth", &synth, error));
  EXPECT_FLOAT_EQ(synth.band[0], 0.1f);
  EXPECT_FLOAT_EQ(synth.band[3], 0.4f);
  EXPECT_EQ(sheet->GetSynthIndexByName("chord_synth", error), 2);
  // Chord's synth is chord_synth, the third synth written.
  EXPECT_EQ(sheet->GetSynthIndexByCueName("chord", error), 2);
  EXPECT_STREQ(sheet->GetSynthNameByCueName("alpha", error), "coin_synth");
  EXPECT_FLOAT_EQ(sheet->GetSynthTime(0, error), 0.25f);
  EXPECT_EQ(sheet->GetSynthValue(0, error), -7);
  EXPECT_EQ(sheet->GetSynthIndexByName("nope", error), -1);
  EXPECT_EQ(error, -1);
  Destroy(sheet);
}

// The same sheet written with newSynthLayout off. The frequency columns are now taken as hertz.
TEST_F(CueSheetTest, SynthsOfTheOldLayout) {
  CueSheet* sheet = Load(SampleSheet(false).Build());
  int32_t error = 0;
  SynthRecord synth;
  ASSERT_TRUE(sheet->FindSynthByName("coin_synth", &synth, error));
  EXPECT_EQ(synth.value19, 2);
  EXPECT_FLOAT_EQ(synth.levels58[0], 1.0f);
  EXPECT_FLOAT_EQ(synth.times75[0], 0.0f);
  // Hertz: different values give the band between their positions.
  EXPECT_NEAR(synth.band[0], std::log(1000.0f / 24.0f) / std::log(1000.0f), 1e-6);
  EXPECT_NEAR(synth.band[2], std::log(8000.0f / 24.0f) / std::log(1000.0f), 1e-6);
  ASSERT_TRUE(sheet->FindSynthByName("low_synth", &synth, error));
  // With both frequencies zero, the band covers the whole 0 to 1 range.
  EXPECT_FLOAT_EQ(synth.band[0], 0.0f);
  EXPECT_FLOAT_EQ(synth.band[2], 1.0f);
  Destroy(sheet);
}

// The position is log(f / 24) / log(1000), clamped to 0 to 1. So 24 Hz gives 0 and 24000 Hz (24 *
// 1000) gives 1. 759 Hz is about 24 * sqrt(1000), which lands at 0.5.
TEST_F(CueSheetTest, FrequencyPositions) {
  EXPECT_FLOAT_EQ(CriAuTblSyn::FrequencyPosition(10.0f), 0.0f);
  EXPECT_FLOAT_EQ(CriAuTblSyn::FrequencyPosition(24.0f), 0.0f);
  EXPECT_FLOAT_EQ(CriAuTblSyn::FrequencyPosition(24000.0f), 1.0f);
  EXPECT_FLOAT_EQ(CriAuTblSyn::FrequencyPosition(96000.0f), 1.0f);
  EXPECT_NEAR(CriAuTblSyn::FrequencyPosition(759.0f), 0.5f, 1e-3);
}

TEST_F(CueSheetTest, ChildSynthsAndElements) {
  CueSheet* sheet = Load(SampleSheet(true).Build());
  int32_t error = 0;
  EXPECT_EQ(sheet->HasChildSynths(2, error), 1);
  EXPECT_EQ(sheet->HasChildSynths(0, error), 0);
  EXPECT_EQ(sheet->GetChildSynthCount(2, error), 3u);
  // Chord's second child is low_synth, which is synth index 1.
  EXPECT_EQ(sheet->GetChildSynthIndex(2, 1, error), 1);
  // Chord has three children, so child index 3 is out of range.
  EXPECT_EQ(sheet->GetChildSynthIndex(2, 3, error), -1);
  EXPECT_TRUE(messages_.Has(
      "E2007120300A:Specified synth:index(2) has not child synth of index 3."));
  // A missing synth answers 0, the same as "no children", and can be told apart only by the
  // message.
  EXPECT_EQ(sheet->HasChildSynths(9, error), 0);
  EXPECT_TRUE(messages_.Has("E2007121400A:Can not find specified Synth. (index:9)"));
  // Play mode 0 adds the children up; 2 takes the largest.
  EXPECT_EQ(sheet->GetElementCountByCueName("chord", error), 3);
  EXPECT_EQ(sheet->GetElementCountByCueName("pick", error), 3);
  EXPECT_EQ(sheet->GetElementCountByCueName("coin", error), 1);

  CueSheet::ElementName names[4];
  // The test expects two names, so coin_wave, reached twice through chord, is listed once.
  const int32_t count = sheet->CollectElementNames("pick_synth", names, 4, 0, error);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[0], "coin_wave");
  EXPECT_STREQ(names[1], "low_wave");
  // Cue index 0 is coin, a leaf, so it has one element.
  EXPECT_EQ(sheet->GetElementNamesByCueIndex(0, names, 4, 0, error), 1);
  sheet->CollectElementNames("none", names, 4, 0, error);
  EXPECT_TRUE(messages_.Has("E2006060509A:Can not find specified Synth. (Name:none)"));

  SoundElementRecord element;
  ASSERT_TRUE(sheet->FindSoundElementByName("coin_wave", &element, error));
  ASSERT_EQ(element.dataSize, 3u);
  EXPECT_EQ(element.data[2], 3);
  EXPECT_EQ(element.format2, 7);
  ASSERT_TRUE(sheet->FindSoundElementByName("low_wave", &element, error));
  EXPECT_EQ(element.data, nullptr);
  EXPECT_EQ(element.kind, 1);
  EXPECT_FALSE(sheet->FindSoundElementByName("gone", &element, error));
  // This message is for a name that is not in the element table. The hand-written sheet, which has
  // no element table, gives E2006060507A instead.
  EXPECT_TRUE(messages_.Has("E07121000:Can't find Sound Element 'gone'"));
  uint8_t format = 0;
  uint32_t size1 = 0;
  uint32_t size2 = 0;
  ASSERT_TRUE(sheet->GetSoundElementFormat(0, &format, &size1, &size2, error));
  EXPECT_EQ(size1, 1234u);
  EXPECT_EQ(size2, 99u);
  Destroy(sheet);
}

// Synth a names b as its child and b names a, twice. The walk ends with count 0 and error -1
// instead of looping.
TEST_F(CueSheetTest, SynthsThatNameEachOtherEndTheWalk) {
  CueSheetWriter writer;
  datagen::SynthDef a;
  a.name = "a";
  a.kind = 1;
  a.children = {"b"};
  datagen::SynthDef b = a;
  b.name = "b";
  b.children = {"a", "a"};
  writer.synths = {a, b};
  writer.cues = {{"loop", 1, "a", "", 0}};
  CueSheet* sheet = Load(writer.Build());
  int32_t error = 0;
  EXPECT_EQ(sheet->GetElementCountByCueName("loop", error), 0);
  EXPECT_EQ(error, -1);
  CueSheet::ElementName names[2];
  sheet->CollectElementNames("a", names, 2, 0, error);
  EXPECT_EQ(error, -1);
  Destroy(sheet);
}

TEST_F(CueSheetTest, VoiceLimitGroupsAndAisac) {
  CueSheet* sheet = Load(SampleSheet(true).Build());
  int32_t error = 0;
  // A null name gives 0xFFFF. An unknown name gives 0.
  EXPECT_EQ(sheet->GetVoiceLimitGroup(nullptr, error), 0xFFFFu);
  EXPECT_EQ(sheet->GetVoiceLimitGroup("se", error), 4u);
  EXPECT_EQ(sheet->GetVoiceLimitGroup("other", error), 0u);
  ASSERT_EQ(sheet->GetNumAisacControls(), 1u);
  const CriAuAisacPatternStandard* pan = sheet->FindAisacByName("Pan");
  ASSERT_NE(pan, nullptr);
  // Name matching is case-sensitive.
  EXPECT_EQ(sheet->FindAisacByName("pan"), nullptr);
  EXPECT_STREQ(pan->GetSecondName(), "pan2");
  EXPECT_NEAR(pan->GetDefaultValue(), 128.0f / 255.0f, 1e-6);
  const CriAuAisacGraph* graph = pan->GetGraph(0);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->pointCount, 2u);
  EXPECT_FLOAT_EQ(graph->points[0].y, -1.0f);  // 0 is the bottom of the range
  EXPECT_FLOAT_EQ(graph->points[1].y, 1.0f);   // 10000 the top
  EXPECT_FLOAT_EQ(sheet->GetAisacValue(0, 0.75f, error), 0.5f);
  // There is only one control, so index 1 is past the end.
  EXPECT_EQ(sheet->GetAisacControl(1, error), nullptr);
  EXPECT_TRUE(messages_.Has("E2006060506A:Can not find specified AISAC. (NO.:1)"));
  Destroy(sheet);
}

// Clearing these lists leaves the tables out of the sheet, and lookups fall back to counts of 0
// and their "missing table" messages.
TEST_F(CueSheetTest, MissingTables) {
  CueSheetWriter writer = SampleSheet(true);
  writer.cues.clear();
  writer.aisacs.clear();
  writer.voiceLimitGroups.clear();
  CueSheet* sheet = Load(writer.Build());
  int32_t error = 0;
  EXPECT_EQ(sheet->GetNumCues(), 0u);
  EXPECT_EQ(sheet->GetNumAisacControls(), 0u);
  CueRecord cue;
  EXPECT_FALSE(sheet->FindCueByIndex(0, &cue, error));
  EXPECT_TRUE(messages_.Has("E2006060502A:Can not find specified cue. (NO.:0)"));
  EXPECT_EQ(sheet->GetVoiceLimitGroup("se", error), 0u);
  EXPECT_TRUE(messages_.Has("E2006073101A:No Voice Limit Group. (name:se)"));
  Destroy(sheet);
}

TEST_F(CueSheetTest, UnsupportedAisacTypeFailsTheLoad) {
  CueSheetWriter writer = SampleSheet(true);
  // Any AISAC type other than the default fails the whole load, not only the AISAC table.
  writer.aisacs[0].type = 1;
  const Bytes data = writer.Build();
  CueSheet* sheet = CueSheet::Create(heap_.get());
  int32_t error = 0;
  sheet->LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()), error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2006122508A:Unsupported AISAC type is specified."));
  EXPECT_TRUE(messages_.Has("E2006122505A:Failed to create tables."));
  // After the failed load the sheet has no tables, yet Destroy must still free everything.
  EXPECT_EQ(sheet->GetNumCues(), 0u);
  EXPECT_FALSE(sheet->HasTables());
  Destroy(sheet);
}

TEST_F(CueSheetTest, BrokenSubTableFailsTheLoad) {
  Bytes data = SampleSheet(true).Build();
  // Damage the magic of the first nested table (the cue table).
  const size_t nested = std::string(data.begin() + 4, data.end()).find("@UTF") + 4;
  data[nested] = '!';
  CueSheet* sheet = CueSheet::Create(heap_.get());
  int32_t error = 0;
  sheet->LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()), error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2006060202A:Failed to create CriAuTblCue."));
  Destroy(sheet);
}

// Every call is made in a state it refuses, and each refusal has its own code. A sheet loaded from
// memory is cleared with ReleaseData. One loaded with LoadCopy must be cleared with ReleaseFile.
TEST_F(CueSheetTest, LoadPathsAndTheirRefusals) {
  const Bytes data = SampleSheet(true).Build();
  const uint32_t size = static_cast<uint32_t>(data.size());
  CueSheet* sheet = CueSheet::Create(heap_.get());
  int32_t error = 0;
  sheet->LoadFromMemory(data.data(), size, error);
  sheet->LoadFromMemory(data.data(), size, error);
  // Loading twice from memory sets error to -1, but the first load stays in place.
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2006122504A:CSB File is already set."));
  sheet->ReleaseFile(error);
  EXPECT_TRUE(messages_.Has("E2006122502A:CSB File is not loaded."));
  sheet->ReleaseData(error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(sheet->GetNumCues(), 0u);

  sheet->LoadCopy(data.data(), size, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(sheet->GetNumCues(), 4u);
  sheet->LoadFromMemory(data.data(), size, error);
  EXPECT_TRUE(messages_.Has("E2006122503A:CSB File is already loaded."));
  sheet->ReleaseData(error);
  EXPECT_TRUE(messages_.Has("E2006122506A:CSB File is loaded."));
  sheet->LoadCopy(data.data(), size, error);
  EXPECT_TRUE(messages_.Has("E2006122500A:CSB File is already set."));
  sheet->ReleaseFile(error);
  EXPECT_EQ(error, 0);
  // Seven bytes are too few for the loader to read the sheet's size.
  sheet->LoadCopy(data.data(), 7, error);
  EXPECT_TRUE(messages_.Has("E2007020501A:Failed to get CSB size."));
  Destroy(sheet);
}

TEST_F(CueSheetTest, LoadsAFileThroughAManager) {
  const Bytes data = SampleSheet(true).Build();
  platform::MemoryReaderFactory files;
  // The path is registered with backslashes and capitals. The lookup at 359 uses lowercase and
  // forward slashes and still finds it.
  files.AddFile("Game\\Sound\\TEST.csb", data.data(), data.size());
  platform::CriFsManager manager(&files);
  CueSheet* sheet = CueSheet::Create(heap_.get());
  int32_t error = 0;
  sheet->LoadFile(nullptr, "Game\\Sound\\TEST.csb", error);
  // A missing manager sets error to -2, not -1.
  EXPECT_EQ(error, -2);
  EXPECT_TRUE(messages_.Has("E2007072601:Required to set a CriFsManager."));
  sheet->LoadFile(&manager, "game/sound/test.csb", error);
  EXPECT_EQ(error, 0);
  sheet->LoadFile(&manager, "game/sound/test.csb", error);
  EXPECT_TRUE(messages_.Has("E2007030206A:Already started loading csb file."));
  // The load is already complete when LoadFile returns.
  EXPECT_EQ(sheet->GetLoadStatus(error), CueSheet::kStateLoaded);
  EXPECT_EQ(sheet->GetNumCues(), 4u);
  // Every reader the load opened has been released.
  EXPECT_EQ(files.GetLiveReaders(), 0u);

  CueSheet* missing = CueSheet::Create(heap_.get());
  missing->LoadFile(&manager, "nothing.csb", error);
  // Has compares whole strings, so this message is exactly its code.
  EXPECT_TRUE(messages_.Has("E2007030208A"));
  missing->Destroy(error);
  Destroy(sheet);
}

TEST_F(CueSheetTest, StreamSourcePathLength) {
  CueSheet* sheet = CueSheet::Create(heap_.get());
  platform::CriFsManager manager(nullptr);
  int32_t error = 0;
  // 256 characters are refused. 255 is the longest path accepted.
  sheet->SetStreamSource(&manager, std::string(256, 'a').c_str(), error);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2007020600A:Specified path is too long."));
  sheet->SetStreamSource(&manager, std::string(255, 'b').c_str(), error);
  EXPECT_EQ(error, 0);
  platform::CriFsManager* got = nullptr;
  const char* path = nullptr;
  sheet->GetStreamSource(&got, &path);
  EXPECT_EQ(got, &manager);
  EXPECT_EQ(std::string(path), std::string(255, 'b'));
  sheet->SetStreamSource(&manager, nullptr, error);
  sheet->GetStreamSource(&got, &path);
  // A null path reads back as an empty string.
  EXPECT_STREQ(path, "");
  Destroy(sheet);
}

namespace {

// A cue sheet laid out by hand with unnamed columns (they are read by position):
// "CUE" rows {name, ID, synth, user text}: ("hit", 7, "s_hit", "u1") and ("all", 9, "s_all", none);
// "SYNTH" rows {name, kind}: ("s_hit", 0) and ("s_all", 0); "VOICE_LIMIT_GROUP" ("se", 4).
Bytes HandWrittenCueSheet() {
  // CUE: 4 columns, rows of 16 bytes at 28, pool at 60 (24 bytes), 84 bytes after the header.
  HandBytes cue;
  // Offsets count from the end of the 8-byte tag and size. The header fields take 24 bytes, plus 4
  // column bytes, which puts the rows at 28. Two rows of 16 bytes end at 60. The pool holds 1 + 4
  // + 6 + 3 + 4 + 6 = 24 bytes and ends at 84. With the 8 bytes added back, that makes 92.
  cue.Tag("@UTF").U32(84);
  cue.U16(1).U16(28).U32(60).U32(84).U32(0).U16(4).U16(16).U32(2);
  cue.U8(0x4A).U8(0x44).U8(0x4A).U8(0x4A);
  // String cells are offsets into the pool, which starts with one zero byte: "hit" is at 1,
  // "s_hit" at 5 and "u1" at 11.
  cue.U32(1).U32(7).U32(5).U32(11);
  // "all" is at 14 and "s_all" at 18. User text offset 0 points at the pool's leading zero byte,
  // and the test expects that cue's user text to be null.
  cue.U32(14).U32(9).U32(18).U32(0);
  cue.U8(0).Text("hit").Text("s_hit").Text("u1").Text("all").Text("s_all");
  EXPECT_EQ(cue.bytes.size(), 92u);
  // SYNTH: 2 columns, rows of 5 bytes at 26, pool at 36 (13 bytes).
  HandBytes synth;
  // 24 + 2 column bytes put the rows at 26. Two rows of 5 bytes end at 36. The pool holds 1 + 6 +
  // 6 = 13 bytes and ends at 49, so the whole table is 57 bytes.
  synth.Tag("@UTF").U32(49);
  synth.U16(1).U16(26).U32(36).U32(49).U32(0).U16(2).U16(5).U32(2);
  synth.U8(0x4A).U8(0x40);
  // "s_hit" is at pool offset 1 and "s_all" at 7. Both synths have kind 0.
  synth.U32(1).U8(0).U32(7).U8(0);
  synth.U8(0).Text("s_hit").Text("s_all");
  EXPECT_EQ(synth.bytes.size(), 57u);
  // VOICE_LIMIT_GROUP: 2 columns, a row of 8 bytes at 26, pool at 34 (4 bytes).
  HandBytes groups;
  groups.Tag("@UTF").U32(38);
  // One row of 8 bytes runs from 26 to 34. The pool holds 1 + 3 = 4 bytes and ends at 38, so the
  // whole table is 46 bytes.
  groups.U16(1).U16(26).U32(34).U32(38).U32(0).U16(2).U16(8).U32(1);
  groups.U8(0x4A).U8(0x44);
  groups.U32(1).U32(4);
  groups.U8(0).Text("se");
  EXPECT_EQ(groups.bytes.size(), 46u);
  // Top table {name, kind, blob}: rows of 13 bytes at 27, pool at 66 (29 bytes), data at 95.
  HandBytes top;
  // The size field is 95 bytes of header, rows and pool plus the three nested tables (92 + 57 +
  // 46). With the 8-byte tag and size, that makes 298.
  top.Tag("@UTF").U32(95 + 92 + 57 + 46);
  top.U16(1).U16(27).U32(66).U32(95).U32(0).U16(3).U16(13).U32(3);
  top.U8(0x4A).U8(0x40).U8(0x4B);
  // Each row holds a name offset, a kind, and the blob's offset and size. Blob offsets count from
  // the data area at 95. So SYNTH starts at 92 and VOICE_LIMIT_GROUP at 92 + 57 = 149.
  top.U32(1).U8(1).U32(0).U32(92);
  top.U32(5).U8(2).U32(92).U32(57);
  top.U32(11).U8(3).U32(149).U32(46);
  top.U8(0).Text("CUE").Text("SYNTH").Text("VOICE_LIMIT_GROUP");
  top.Raw(cue.bytes).Raw(synth.bytes).Raw(groups.bytes);
  EXPECT_EQ(top.bytes.size(), 298u);
  return top.bytes;
}

}  // namespace

TEST_F(CueSheetTest, HandWrittenSheetAnswersLookups) {
  CueSheet* sheet = Load(HandWrittenCueSheet());
  ASSERT_TRUE(sheet->HasTables());
  int32_t error = 0;
  EXPECT_EQ(sheet->GetNumCues(), 2u);
  EXPECT_EQ(sheet->GetNumAisacControls(), 0u);
  EXPECT_EQ(sheet->GetCueIdByName("hit", error), 7u);
  EXPECT_EQ(sheet->GetCueIdByName("all", error), 9u);
  EXPECT_EQ(sheet->GetCueIdByIndex(1, error), 9u);
  EXPECT_STREQ(sheet->GetCueNameById(7, error), "hit");
  EXPECT_STREQ(sheet->GetCueNameByIndex(1, error), "all");
  EXPECT_STREQ(sheet->GetCueUserTextByName("hit", error), "u1");
  EXPECT_EQ(sheet->GetCueUserTextById(9, error), nullptr);
  // This table has no flag column, so the flag reads as 0 rather than failing.
  EXPECT_EQ(sheet->GetCueFlagByName("hit", error), 0);  // no flag column
  EXPECT_STREQ(sheet->GetSynthNameByCueName("all", error), "s_all");
  EXPECT_EQ(sheet->GetSynthIndexByCueName("all", error), 1);
  EXPECT_EQ(sheet->GetSynthIndexByName("s_hit", error), 0);
  EXPECT_EQ(sheet->HasChildSynths(1, error), 0);
  // Hit's synth is a leaf, so it counts one element even though the sheet has no element table.
  EXPECT_EQ(sheet->GetElementCountByCueName("hit", error), 1);
  EXPECT_EQ(sheet->GetVoiceLimitGroup("se", error), 4u);
  EXPECT_EQ(sheet->GetVoiceLimitGroup("none", error), 0u);
  EXPECT_EQ(sheet->GetVoiceLimitGroup(nullptr, error), 0xFFFFu);
  // Unknown and null group names leave error at 0.
  EXPECT_EQ(error, 0);

  CueRecord cue;
  EXPECT_FALSE(sheet->FindCueById(8, &cue, error));
  EXPECT_EQ(sheet->GetCueNameById(8, error), nullptr);
  EXPECT_EQ(error, -1);
  EXPECT_TRUE(messages_.Has("E2006060504A:Can not find specified cue. (ID:8)"));
  EXPECT_FALSE(sheet->FindCueByIndex(2, &cue, error));
  EXPECT_TRUE(messages_.Has("E2006060503A:Can not find specified cue. (NO.:2)"));
  SoundElementRecord element;
  EXPECT_FALSE(sheet->FindSoundElementByName("w", &element, error));
  EXPECT_TRUE(messages_.Has("E2006060507A:Can not find specified Sound Element. (Name:w)"));
  Destroy(sheet);
}
