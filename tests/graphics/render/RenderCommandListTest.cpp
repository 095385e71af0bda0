#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CommandListFixture.h"
#include "graphics/render/RenderCommand.h"
#include "graphics/render/RenderCommandList.h"
#include "graphics/render/RenderCommandWriter.h"

namespace {

// Records one run per key; each run holds one render state whose value tags the run.
void RecordRuns(TestList& t, const std::vector<uint32_t>& keys, uint32_t firstTag) {
  for (size_t i = 0; i < keys.size(); ++i) {
    t.writer.SetCurrentKey(keys[i]);
    ASSERT_EQ(t.writer.BeginRun(), kOk);
    ASSERT_EQ(t.writer.SetRenderState(7, firstTag + static_cast<uint32_t>(i)), kOk);
  }
}

struct RunTag {
  uint32_t key;
  uint32_t tag;
  bool operator==(const RunTag&) const = default;
};

std::vector<RunTag> RunsOf(const RenderCommandList& list) {
  std::vector<RunTag> runs;
  for (uint32_t i = 0; i < list.EntryCount(); ++i) {
    const RenderSortEntry& e = list.Entries()[i];
    runs.push_back({e.key, e.run[0] == kEndOfRunWord ? 0xFFFFFFFFu : e.run[2]});
  }
  return runs;
}

}  // namespace

TEST(RenderCommandList, InitRejectsNullBufferAndZeroEntries) {
  alignas(16) uint8_t buffer[256];
  RenderCommandList list;
  EXPECT_EQ(list.Init(nullptr, 8, 2), kRenderListFailure);
  EXPECT_EQ(list.Init(buffer, 8, 0), kRenderListFailure);
  EXPECT_EQ(list.Init(buffer, 8, 2), kOk);
  EXPECT_EQ(list.WordCount(), 0u);
  EXPECT_EQ(list.EntryCount(), 0u);
  EXPECT_EQ(list.EntryCapacity(), 2u);
  EXPECT_EQ(list.FreeWords(), 8u);
}

TEST(RenderCommandList, BufferSizesFollowTheEntrySize) {
  EXPECT_EQ(sizeof(RenderSortEntry), 16u);
  // A render context: 0x200000 bytes of words and 4096 entries plus as much scratch.
  EXPECT_EQ(RenderCommandList::BufferBytes(524288, 4096), 0x200000u + 4096u * 32u);
}

TEST(RenderCommandList, OddWordCountKeepsEntriesAlignedInsideTheBuffer) {
  TestList t(7, 3);
  EXPECT_EQ(t.list.FreeWords(), 6u);
  const auto entries = reinterpret_cast<uintptr_t>(t.list.Entries());
  EXPECT_EQ(entries % alignof(RenderSortEntry), 0u);
  EXPECT_LE(t.Offset(t.list.Entries()) + 2 * 3 * sizeof(RenderSortEntry), t.Bytes());
}

TEST(RenderCommandList, EmptyRunSortsToOneEntry) {
  TestList t(16, 4);
  ASSERT_EQ(t.writer.Begin(), kOk);
  ASSERT_EQ(t.writer.End(), kOk);
  ASSERT_EQ(t.list.EntryCount(), 1u);
  EXPECT_EQ(t.list.Entries()[0].key, 0u);
  EXPECT_EQ(t.list.Entries()[0].run[0], kEndOfRunWord);
  // The list starts with an end-of-run word that belongs to no run.
  EXPECT_EQ(t.list.CommandStart()[0], kEndOfRunWord);
  EXPECT_EQ(t.list.WordCount(), 2u);
}

TEST(RenderCommandList, SortIsStableAndAscendingUnsigned) {
  TestList t(256, 16);
  ASSERT_EQ(t.writer.Begin(), kOk);
  RecordRuns(t, {0xE0000000u, 5, 3, 5, 0x80000000u, 3, 5}, 1);
  ASSERT_EQ(t.writer.End(), kOk);
  const std::vector<RunTag> expected = {
      {0, 0xFFFFFFFFu}, {3, 3}, {3, 6}, {5, 2}, {5, 4}, {5, 7}, {0x80000000u, 5}, {0xE0000000u, 1}};
  EXPECT_EQ(RunsOf(t.list), expected);
}

// Lists recorded without Begin, so that no run of key 0 comes first: the smallest lists and a
// first key that is not the smallest. Keys {0x100, 0, 0x100} share their second byte but for
// one key; that byte still has to be sorted.
TEST(RenderCommandList, ShortListsWithoutTheOpeningRunSortAscending) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<RunTag> expected;  // {key, recording position from 1}
  };
  const Case cases[] = {
      {"two runs, descending", {0x200, 0x100}, {{0x100, 2}, {0x200, 1}}},
      {"two runs, descending in the top byte", {0x80000000u, 7}, {{7, 2}, {0x80000000u, 1}}},
      {"a byte shared by all keys but one", {0x100, 0, 0x100}, {{0, 2}, {0x100, 1}, {0x100, 3}}},
  };
  for (const Case& c : cases) {
    TestList t(64, 8);
    RenderCommandWriter::ResetState(&t.state);
    RecordRuns(t, c.keys, 1);
    ASSERT_EQ(t.writer.End(), kOk);
    EXPECT_EQ(RunsOf(t.list), c.expected) << c.name;
  }
}

TEST(RenderCommandList, SortMatchesAStableSortForManySizes) {
  std::mt19937 random(7);
  for (uint32_t count = 1; count <= 130; ++count) {
    TestList t(count * 4 + 8, count + 1);
    std::vector<uint32_t> keys(count);
    for (uint32_t& k : keys) k = random() % 6 * 0x11111111u;
    ASSERT_EQ(t.writer.Begin(), kOk);
    RecordRuns(t, keys, 1);
    ASSERT_EQ(t.writer.End(), kOk);

    std::vector<RunTag> expected = {{0, 0xFFFFFFFFu}};
    for (uint32_t i = 0; i < count; ++i) expected.push_back({keys[i], i + 1});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const RunTag& a, const RunTag& b) { return a.key < b.key; });
    ASSERT_EQ(RunsOf(t.list), expected) << "count " << count;
  }
}

// Keys that differ in some bytes and share the others (the run Begin opens has key 0), up to a
// render context's 4095 runs after that one: the sort must order by every byte that differs, even
// one that few keys set, skip none that does, and keep recording order among equal keys whatever
// number of bytes differ.
TEST(RenderCommandList, SortMatchesAStableSortWhicheverKeyBytesDiffer) {
  struct Case {
    const char* name;
    uint32_t varyingBits;  // random bits of each key
    uint32_t rareBits;     // set in about one key in 16
  };
  const Case cases[] = {
      {"every byte", 0xFFFFFFFFu, 0},
      {"lowest byte", 0x000000FFu, 0},
      {"second byte", 0x0000FF00u, 0},
      {"third byte", 0x00FF0000u, 0},
      {"top byte", 0xFF000000u, 0},
      {"lowest and top bytes", 0xF00000F0u, 0},
      {"three low bytes, few values", 0x00030303u, 0},
      {"lowest byte, top bit now and then", 0x000000FFu, 0x80000000u},
      {"second byte now and then", 0, 0x00000400u},
      {"none", 0, 0},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    for (uint32_t count : {2u, 255u, 256u, 257u, 4095u}) {
      TestList t(count * 4 + 8, count + 1);
      std::vector<uint32_t> keys(count);
      for (uint32_t& k : keys)
        k = (random() & c.varyingBits) | (random() % 16 == 0 ? c.rareBits : 0);
      ASSERT_EQ(t.writer.Begin(), kOk);
      RecordRuns(t, keys, 1);
      ASSERT_EQ(t.writer.End(), kOk);

      std::vector<RunTag> expected = {{0, 0xFFFFFFFFu}};
      for (uint32_t i = 0; i < count; ++i) expected.push_back({keys[i], i + 1});
      std::stable_sort(expected.begin(), expected.end(),
                       [](const RunTag& a, const RunTag& b) { return a.key < b.key; });
      ASSERT_EQ(RunsOf(t.list), expected) << c.name << ", count " << count;
    }
  }
}

TEST(RenderCommandList, MergeIntoEmptyListCopiesEntriesInOrder) {
  TestList source(64, 8);
  TestList frame(16, 8);
  ASSERT_EQ(source.writer.Begin(), kOk);
  RecordRuns(source, {9, 2, 9}, 1);
  ASSERT_EQ(source.writer.End(), kOk);

  EXPECT_EQ(frame.list.MergeFrom(source.list), kOk);
  EXPECT_EQ(RunsOf(frame.list), RunsOf(source.list));
}

TEST(RenderCommandList, MergeTakesTheReceiversEntriesFirstOnEqualKeys) {
  TestList frame(64, 16);
  ASSERT_EQ(frame.writer.Begin(), kOk);
  RecordRuns(frame, {4, 8}, 100);
  ASSERT_EQ(frame.writer.End(), kOk);
  TestList source(64, 8);
  ASSERT_EQ(source.writer.Begin(), kOk);
  RecordRuns(source, {8, 4, 8, 1}, 200);
  ASSERT_EQ(source.writer.End(), kOk);

  EXPECT_EQ(frame.list.MergeFrom(source.list), kOk);
  const std::vector<RunTag> expected = {{0, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {1, 203}, {4, 100},
                                        {4, 201},         {8, 101},         {8, 200}, {8, 202}};
  EXPECT_EQ(RunsOf(frame.list), expected);
  // The merged entries point into the source's words, which are not copied.
  EXPECT_EQ(frame.list.WordCount(), 1u + 2 * 4u + 1u);
}

TEST(RenderCommandList, MergeOfAnEmptySourceChangesNothing) {
  TestList frame(64, 4);
  ASSERT_EQ(frame.writer.Begin(), kOk);
  ASSERT_EQ(frame.writer.End(), kOk);
  TestList source(16, 4);
  EXPECT_EQ(frame.list.MergeFrom(source.list), kOk);
  EXPECT_EQ(frame.list.EntryCount(), 1u);
}

TEST(RenderCommandList, MergeBeyondCapacityKeepsTheReceiverAndDropsTheSurplus) {
  TestList frame(64, 4);
  ASSERT_EQ(frame.writer.Begin(), kOk);
  RecordRuns(frame, {6}, 100);
  ASSERT_EQ(frame.writer.End(), kOk);  // entries: key 0 and key 6
  TestList source(64, 8);
  ASSERT_EQ(source.writer.Begin(), kOk);
  RecordRuns(source, {7, 5, 3}, 200);
  ASSERT_EQ(source.writer.End(), kOk);  // entries: 0, 3, 5, 7

  EXPECT_EQ(frame.list.MergeFrom(source.list), kRenderListFailure);
  const std::vector<RunTag> expected = {{0, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {3, 202}, {6, 100}};
  EXPECT_EQ(RunsOf(frame.list), expected);
  EXPECT_EQ(frame.list.MergeFrom(source.list), kRenderListFailure);
  EXPECT_EQ(frame.list.EntryCount(), 4u);
}

TEST(RenderCommandWriter, WritersReportAMissingList) {
  RenderWriterState state;
  RenderCommandWriter writer{&state, nullptr};
  EXPECT_EQ(writer.Begin(), kRenderListFailure);
  EXPECT_EQ(writer.BeginRun(), kRenderListFailure);
  EXPECT_EQ(writer.End(), kRenderListFailure);
  EXPECT_EQ(writer.AllocInlineData(16, 16), nullptr);
  EXPECT_EQ(writer.Clear(7, 0), kRenderListFailure);
  const float registers[4] = {};
  EXPECT_EQ(writer.SetVertexShaderConstantF(0, registers, 1), kRenderListFailure);
  EXPECT_EQ(writer.Reserve(1), nullptr);
  RenderCommandList unset;
  writer.list = &unset;
  EXPECT_EQ(writer.Begin(), kRenderListFailure);
}

TEST(RenderCommandWriter, BeginResetsTheKeyAndRunsTakeTheCurrentKey) {
  TestList t(64, 8);
  t.state.key = 0x12345;
  ASSERT_EQ(t.writer.Begin(), kOk);
  EXPECT_EQ(t.writer.CurrentKey(), 0u);
  t.writer.SetCurrentKey(0x20500000);
  ASSERT_EQ(t.writer.BeginRun(), kOk);
  ASSERT_EQ(t.list.EntryCount(), 2u);
  EXPECT_EQ(t.list.Entries()[0].key, 0u);
  EXPECT_EQ(t.list.Entries()[1].key, 0x20500000u);
  EXPECT_EQ(t.list.Entries()[1].run, t.list.CommandStart() + 2);
}

TEST(RenderCommandWriter, AllocWriterStateBlockIsAlignedAndFreeAndClearNullsIt) {
  RenderWriterState* block = nullptr;
  ASSERT_EQ(AllocWriterStateBlock(&block), kOk);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  EXPECT_EQ(block->key, 0u);
  FreeAndClear(&block);
  EXPECT_EQ(block, nullptr);
}

// Inline block placement: the payload starts on the first aligned address after the header.
TEST(RenderCommandWriter, InlineBlockPlacementAndPadding) {
  struct Case {
    uint32_t cursorWords;  // words recorded before the block (the buffer is 64-aligned)
    uint32_t alignment;
    uint32_t bytes;
    uint32_t padding;
    uint32_t payloadWords;
  };
  const Case cases[] = {
      {0, 16, 16, 3, 4},  // header at 0, payload at 16
      {3, 16, 16, 0, 4},  // the word after the header is already aligned: no padding
      {1, 16, 20, 2, 5}, {2, 16, 1, 1, 1}, {2, 4, 6, 0, 2},  // bytes round up to whole words
      {5, 8, 8, 0, 2},   {4, 8, 8, 1, 2},  {0, 64, 4, 15, 1}, {0, 16, 0, 3, 0},
  };
  for (const Case& c : cases) {
    TestList t(256, 2);
    for (uint32_t i = 0; i < c.cursorWords; ++i) ASSERT_NE(t.writer.Reserve(1), nullptr);
    uint32_t* header = t.list.Cursor();
    auto* payload = static_cast<uint8_t*>(t.writer.AllocInlineData(c.alignment, c.bytes));
    ASSERT_NE(payload, nullptr);
    SCOPED_TRACE(testing::Message()
                 << "cursor " << c.cursorWords << " align " << c.alignment << " bytes " << c.bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(payload) % c.alignment, 0u);
    EXPECT_EQ(payload, reinterpret_cast<uint8_t*>(header + 1 + c.padding));
    EXPECT_EQ(*header, kInlineDataWord | (c.padding + c.payloadWords));
    EXPECT_EQ(t.list.Cursor(), header + 1 + c.padding + c.payloadWords);
  }
}

TEST(RenderCommandWriter, InlineBlockOf65536WordsIsRefused) {
  TestList t(140000, 2);
  ASSERT_EQ(t.writer.Begin(), kOk);
  const uint32_t* before = t.list.Cursor();
  EXPECT_NE(t.writer.AllocInlineData(4, 0xFFFF * 4), nullptr);
  before = t.list.Cursor();
  EXPECT_EQ(t.writer.AllocInlineData(4, 0x10000 * 4), nullptr);
  EXPECT_EQ(t.writer.AllocInlineData(16, 0xFFFF * 4), nullptr);  // padding pushes it over
  EXPECT_EQ(t.list.Cursor(), before);
  EXPECT_EQ(t.writer.AllocInlineData(24, 4), nullptr);  // not a power of two
}

TEST(RenderCommandWriter, CommandsThatDoNotFitAreNotRecorded) {
  TestList t(12, 4);
  ASSERT_EQ(t.writer.Begin(), kOk);      // 1 word, run open at word 1
  ASSERT_EQ(t.writer.Clear(7, 0), kOk);  // words 1-7
  // Four words are left; one stays for the closing end-of-run word.
  EXPECT_EQ(t.writer.SetStreamSource(0, 1, 0, 16), kRenderListFailure);
  EXPECT_EQ(t.list.WordCount(), 8u);
  EXPECT_EQ(t.writer.SetRenderState(7, 1), kOk);
  EXPECT_EQ(t.list.FreeWords(), 1u);
  EXPECT_EQ(t.writer.BeginRun(), kRenderListFailure);
  EXPECT_EQ(t.writer.SetBlendState(kBlendOff), kRenderListFailure);
  EXPECT_EQ(t.writer.AllocInlineData(4, 0), nullptr);
  EXPECT_EQ(t.list.FreeWords(), 1u);
  EXPECT_EQ(t.writer.End(), kOk);
  EXPECT_EQ(t.list.FreeWords(), 0u);
  EXPECT_EQ(t.list.CommandStart()[11], kEndOfRunWord);
  EXPECT_EQ(t.writer.End(), kRenderListFailure);
}

TEST(RenderCommandWriter, RunsBeyondTheEntryCapacityAreNotOpened) {
  TestList t(64, 2);
  ASSERT_EQ(t.writer.Begin(), kOk);
  ASSERT_EQ(t.writer.BeginRun(), kOk);
  const uint32_t words = t.list.WordCount();
  EXPECT_EQ(t.writer.BeginRun(), kRenderListFailure);
  EXPECT_EQ(t.list.WordCount(), words);
  EXPECT_EQ(t.list.EntryCount(), 2u);
}

TEST(RenderCommandWriter, CopyingWriterTakesBackItsBlockWhenTheCommandDoesNotFit) {
  TestList t(34, 2);
  ASSERT_EQ(t.writer.Begin(), kOk);
  ASSERT_NE(t.writer.Reserve(23), nullptr);  // cursor at word 24 of a 64-aligned buffer
  const uint32_t* before = t.list.Cursor();
  // The float block takes words 24-31 (header, three padding words, payload); the 3-word
  // command and the reserved closing word do not fit in the two words left.
  const float registers[4] = {1, 2, 3, 4};
  EXPECT_EQ(t.writer.SetVertexShaderConstantF(0, registers, 1), kRenderListFailure);
  EXPECT_EQ(t.list.Cursor(), before);
  // A one-word bool block and its command still fit.
  const int32_t flag = 1;
  EXPECT_EQ(t.writer.SetVertexShaderConstantB(0, &flag, 1), kOk);
  EXPECT_EQ(t.list.WordCount(), 24u + 2u + 3u);
}

TEST(RenderCommandWriter, MemoryOperandsMustPointIntoTheList) {
  TestList t(64, 2);
  ASSERT_EQ(t.writer.Begin(), kOk);
  const float outside[16] = {};
  EXPECT_EQ(t.writer.DrawPrimitiveUP(6, 2, 16, outside), kErrInvalid);
  EXPECT_EQ(t.writer.SetVertexShaderConstants(kConstantFloat4, 0, 1, outside), kErrInvalid);
  void* inside = t.writer.AllocInlineData(16, 64);
  const uint32_t words = t.list.WordCount();
  EXPECT_EQ(t.writer.DrawPrimitiveUP(6, 2, 16, inside), kOk);
  EXPECT_EQ(t.list.WordCount(), words + kDrawPrimitiveUPWords);
  const uint32_t* command = t.list.Cursor() - kDrawPrimitiveUPWords;
  EXPECT_EQ(OperandData(command, command[3]), inside);
}
