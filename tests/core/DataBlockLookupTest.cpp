/*
 * Checks FindActionScriptTrack and GetEffectEntry against byte blocks built by hand. Put writes a
 * raw value at any offset. ScriptBlock lays out a header with a 16-bit track count at byte 22 and
 * a 32-bit table offset of 32 at byte 24, followed by 12-byte entries whose first 16 bits are the
 * track type. Each test then changes a count, an offset or the block length, and expects a null
 * result wherever the table would reach outside the block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/DataBlockLookup.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& block, size_t offset, T value) {
  // memcpy writes the value in host byte order and needs no alignment, so odd header offsets such
  // as 22 work as they are.
  std::memcpy(block.data() + offset, &value, sizeof(T));
}

// A script block with its track table at byte 32 holding the given track types.
std::vector<uint8_t> ScriptBlock(std::initializer_list<uint16_t> types) {
  std::vector<uint8_t> block(32 + types.size() * 12);
  Put<uint16_t>(block, 22, static_cast<uint16_t>(types.size()));
  Put<uint32_t>(block, 24, 32);
  size_t at = 32;
  for (uint16_t type : types) {
    Put<uint16_t>(block, at, type);
    // The entry's own offset goes into its second field, so each entry can be told apart even when
    // two share a type.
    Put<uint16_t>(block, at + 2, static_cast<uint16_t>(at));  // marks which entry it is
    at += 12;
  }
  return block;
}

}  // namespace

TEST(DataBlockLookup, FindsTheFirstTrackOfAType) {
  const std::vector<uint8_t> block = ScriptBlock({4, 7, 9, 7});
  const uint8_t* track = FindActionScriptTrack(block.data(), block.size(), 7);
  // Type 7 first appears in the second entry, at 32 + 12 = 44. The later 7 at 68 must not be
  // returned.
  ASSERT_EQ(track, block.data() + 44);
  EXPECT_EQ(FindActionScriptTrack(block.data(), block.size(), 5), nullptr);
}

TEST(DataBlockLookup, TrackTableMissingEmptyOrPastTheEndGivesNull) {
  std::vector<uint8_t> block = ScriptBlock({4, 7});
  std::vector<uint8_t> noTable = block;
  Put<uint32_t>(noTable, 24, 0);
  EXPECT_EQ(FindActionScriptTrack(noTable.data(), noTable.size(), 4), nullptr);
  std::vector<uint8_t> empty = block;
  Put<uint16_t>(empty, 22, 0);
  EXPECT_EQ(FindActionScriptTrack(empty.data(), empty.size(), 4), nullptr);
  std::vector<uint8_t> tooMany = block;
  // Three entries need 32 + 36 = 68 bytes, but the block holds only 56.
  Put<uint16_t>(tooMany, 22, 3);
  EXPECT_EQ(FindActionScriptTrack(tooMany.data(), tooMany.size(), 4), nullptr);
  std::vector<uint8_t> farOffset = block;
  Put<uint32_t>(farOffset, 24, 0xFFFFFFF0u);
  EXPECT_EQ(FindActionScriptTrack(farOffset.data(), farOffset.size(), 4), nullptr);
  // Twenty bytes end before the header fields at bytes 22 to 27.
  EXPECT_EQ(FindActionScriptTrack(block.data(), 20, 4), nullptr);
}

TEST(DataBlockLookup, EffectEntriesByIndexWithinTheCount) {
  // The effect header keeps a signed count at byte 36 and a table offset at byte 40, and the
  // entries are 48 bytes each.
  std::vector<uint8_t> block(64 + 3 * 48);
  Put<int32_t>(block, 36, 3);
  Put<uint32_t>(block, 40, 64);
  EXPECT_EQ(GetEffectEntry(0, block.data(), block.size()), block.data() + 64);
  // Index 2 lies at 64 + 2 * 48 = 160.
  EXPECT_EQ(GetEffectEntry(2, block.data(), block.size()), block.data() + 160);
  EXPECT_EQ(GetEffectEntry(3, block.data(), block.size()), nullptr);
  EXPECT_EQ(GetEffectEntry(-1, block.data(), block.size()), nullptr);

  // Four entries would need 64 + 192 = 256 bytes, but the block has 208, so even an index inside
  // the count gives null.
  Put<int32_t>(block, 36, 4);  // a count beyond the block's end
  EXPECT_EQ(GetEffectEntry(3, block.data(), block.size()), nullptr);
  Put<uint32_t>(block, 40, 0);
  EXPECT_EQ(GetEffectEntry(0, block.data(), block.size()), nullptr);
}
