/*
 * Tests EmbContainer, which reads a container in place from a pointer and a size. It answers by
 * entry index with data, size and name, or by name through a case-insensitive FindItem; the free
 * functions EmbFindItem and EmbHasMagic are tested as well. Most containers are built with
 * datagen::EmbWriter, and one is written byte by byte to pin down the layout. The cases are
 * duplicate names, entries without data or names, nesting, and header or entry fields that point
 * past the end of the data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/EmbContainer.h"
#include "tools/datagen/EmbWriter.h"

using datagen::Bytes;
using datagen::EmbWriter;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Copies ItemSize(index) bytes starting at ItemData(index) into a string.
std::string ItemText(const EmbContainer& emb, int32_t index) {
  return std::string(reinterpret_cast<const char*>(emb.ItemData(index)), emb.ItemSize(index));
}

uint32_t Size(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

// Overwrites the four bytes at offset at with value in host byte order; memcpy allows any
// alignment.
void PutU32(Bytes* bytes, size_t at, uint32_t value) { std::memcpy(bytes->data() + at, &value, 4); }

}  // namespace

// Two names differ only in case, so FindItem returns the first of them, index 1, and the entry
// named shadowed can be reached only by index. A prefix such as cockpit does not match.
TEST(EmbContainer, ReadsNamedEntriesAndFindsThemIgnoringCase) {
  EmbWriter writer;
  writer.Add("cockpit.tex.emb", Text("first"));
  writer.Add("Cockpit.ems", Text("second entry"));
  writer.Add("cockpit.ems", Text("shadowed"));
  const Bytes data = writer.Build();

  const EmbContainer emb(data.data(), Size(data));
  ASSERT_TRUE(emb.IsValid());
  EXPECT_EQ(emb.Count(), 3u);
  EXPECT_EQ(ItemText(emb, 0), "first");
  EXPECT_EQ(ItemText(emb, 1), "second entry");
  EXPECT_STREQ(emb.ItemName(1), "Cockpit.ems");
  EXPECT_EQ(emb.FindItem("COCKPIT.TEX.EMB"), 0);
  EXPECT_EQ(emb.FindItem("cockpit.ems"), 1);  // the first match wins
  EXPECT_EQ(emb.FindItem("cockpit"), -1);
  EXPECT_EQ(EmbFindItem(data.data(), Size(data), "cockpit.EMS"), 1);
}

// AddAbsent gives entry 1 a name but no data, so its data and size answer like an out-of-range
// index while its name is still there.
TEST(EmbContainer, IndicesOutsideTheTableAndAbsentEntriesHaveNoData) {
  EmbWriter writer;
  writer.Add("a", Text("x"));
  writer.AddAbsent("b");
  const Bytes data = writer.Build();
  const EmbContainer emb(data.data(), Size(data));

  for (int32_t index : {-1, 1, 2, 1000}) {
    EXPECT_EQ(emb.ItemData(index), nullptr) << index;
    EXPECT_EQ(emb.ItemSize(index), 0u) << index;
  }
  EXPECT_STREQ(emb.ItemName(1), "b");
  EXPECT_EQ(emb.ItemName(2), nullptr);
  EXPECT_EQ(emb.ItemName(-1), nullptr);
}

// An entry added without a name leaves the container with no name table: every name is null and
// any lookup, even of the empty string, gives -1.
TEST(EmbContainer, WithoutANameTableLookupsFail) {
  EmbWriter writer;
  writer.Add(Text("only data"));
  const Bytes data = writer.Build();
  const EmbContainer emb(data.data(), Size(data));
  ASSERT_TRUE(emb.IsValid());
  EXPECT_FALSE(emb.HasNames());
  EXPECT_EQ(emb.ItemName(0), nullptr);
  EXPECT_EQ(emb.FindItem(""), -1);
  EXPECT_EQ(ItemText(emb, 0), "only data");
}

// An entry whose data is itself a container is opened by building a second EmbContainer over that
// entry's bytes.
TEST(EmbContainer, NestedContainersAreReadThroughTheirEntries) {
  EmbWriter inner;
  inner.Add("LENSFLARE.emb", Text("flare"));
  EmbWriter outer;
  outer.Add("stage", inner.Build());
  const Bytes data = outer.Build();

  const EmbContainer emb(data.data(), Size(data));
  const int32_t stage = emb.FindItem("STAGE");
  ASSERT_EQ(stage, 0);
  ASSERT_EQ(EmbHasMagic(emb.ItemData(stage), emb.ItemSize(stage)), 1);
  const EmbContainer nested(emb.ItemData(stage), emb.ItemSize(stage));
  EXPECT_EQ(ItemText(nested, nested.FindItem("lensflare.emb")), "flare");
}

TEST(EmbContainer, RejectsDataThatDoesNotFit) {
  EmbWriter writer;
  writer.Add("a", Text("abc"));
  writer.Add("b", Text("defg"));
  const Bytes good = writer.Build();

  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool valid;
  };
  // Each case overwrites one field of the good container: the count at 12, the table offsets at 24
  // and 28, and entry 0's data offset and size at 32 and 36. A bad header field makes the whole
  // container invalid, while a bad entry 0 only leaves that entry without data and entry 1 still
  // reads.
  const Case cases[] = {
      {"wrong magic", 0, 0x424D4524, false},
      {"entry count beyond the data", 12, 0x10000000, false},
      {"entry table beyond the data", 24, 0xFFFFFFF0, false},
      {"name table beyond the data", 28, 0xFFFFFFF0, false},
      {"entry data beyond the data", 32, 0x7FFFFFFF, true},
      {"entry size beyond the data", 36, 0xFFFFFFFF, true},
  };
  for (const Case& c : cases) {
    Bytes data = good;
    PutU32(&data, c.at, c.value);
    const EmbContainer emb(data.data(), Size(data));
    EXPECT_EQ(emb.IsValid(), c.valid) << c.what;
    if (c.valid) {
      EXPECT_EQ(emb.ItemData(0), nullptr) << c.what;
      EXPECT_EQ(ItemText(emb, 1), "defg") << c.what;
    }
  }
  // Cut short: the header alone is too small, and a name without its end is no name.
  EXPECT_FALSE(EmbContainer(good.data(), 31).IsValid());
  const EmbContainer cut(good.data(), Size(good) - 1);
  EXPECT_STREQ(cut.ItemName(0), "a");
  EXPECT_EQ(cut.ItemName(1), nullptr);
  // Three bytes are too few to hold the four-byte magic.
  EXPECT_EQ(EmbHasMagic(good.data(), 3), 0);
}

// A container written by hand: entry data offsets count from each entry's own record (record 0
// at 32, record 1 at 40), names from the container start; entry 2 has no data.
TEST(EmbContainer, HandWrittenContainerWithRecordRelativeOffsets) {
  const Bytes data = {
      0x23, 0x45, 0x4D, 0x42, 0, 0, 0, 0, 0, 0, 0, 0,  // "#EMB", 8 bytes not read
      3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 3 entries, 8 bytes not read
      32, 0, 0, 0, 56, 0, 0, 0,                        // entry table at 32, names at 56
      50, 0, 0, 0, 3, 0, 0, 0,                         // entry 0: 32 + 50 = 82, 3 bytes
      45, 0, 0, 0, 5, 0, 0, 0,                         // entry 1: 40 + 45 = 85, 5 bytes
      0, 0, 0, 0, 0, 0, 0, 0,                          // entry 2: no data
      68, 0, 0, 0, 72, 0, 0, 0, 76, 0, 0, 0,           // name offsets
      'o', 'n', 'e', 0, 'T', 'w', 'o', 0, 't', 'h', 'r', 'e', 'e', 0,
      'a', 'b', 'c', 'h', 'e', 'l', 'l', 'o'};
  // The 90 bytes are 32 of header, 24 of entry records, 12 of name offsets, 14 of names and 8 of
  // data, so entry 1's five bytes end exactly at the last byte.
  ASSERT_EQ(data.size(), 90u);
  const EmbContainer emb(data.data(), Size(data));
  ASSERT_TRUE(emb.IsValid());
  ASSERT_TRUE(emb.HasNames());
  EXPECT_EQ(emb.Count(), 3u);
  EXPECT_EQ(emb.ItemData(0), data.data() + 82);
  EXPECT_EQ(ItemText(emb, 0), "abc");
  EXPECT_EQ(emb.ItemData(1), data.data() + 85);
  EXPECT_EQ(ItemText(emb, 1), "hello");
  EXPECT_EQ(emb.ItemData(2), nullptr);
  EXPECT_EQ(emb.ItemSize(2), 0u);
  EXPECT_STREQ(emb.ItemName(0), "one");
  EXPECT_STREQ(emb.ItemName(1), "Two");
  EXPECT_STREQ(emb.ItemName(2), "three");
  // Lookup ignores case: two finds Two, and THREE finds three.
  EXPECT_EQ(emb.FindItem("two"), 1);
  EXPECT_EQ(emb.FindItem("THREE"), 2);
  EXPECT_EQ(EmbFindItem(data.data(), Size(data), "One"), 0);
}
