/*
 * Tests for reading damage sets out of a character's script block. FindDamageSet follows the
 * header's table offset, then that table's entry for the set, and returns the set's rows, or null
 * when any step falls outside the block. A hand-laid block pins the byte layout. CheckDamageSets
 * checks that attack boxes name sets that exist. A writer round trip and the sample roster's files
 * check generated data through the same reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/CharacterDataManager.h"
#include "battle/chara/DamageData.h"
#include "core/Result.h"
#include "io/EmbContainer.h"
#include "tests/support/ByteFields.h"
#include "tools/datagen/ActionScriptWriter.h"
#include "tools/datagen/CharacterContent.h"

namespace {

// A hand-laid block: 24-byte header with the damage table at 24, a table of two offsets (the
// second out of the block), and one set at 32 whose row 0 deals 30 and row 3 is a guard row.
std::vector<uint8_t> HandLaidDamageBlock() {
  // The header takes 24 bytes and the two-entry table 8, so the set starts at 32. Rows are 64
  // bytes apart, so row 11 starts at 32 + 704.
  std::vector<uint8_t> b(32 + kDamageSetSize, 0);
  // The header word at 20 holds the damage table's offset.
  Put32(b, 20, 24);
  Put32(b, 24, 32);
  // Set 1's offset of 5000 points past the block's end, which the refusal test relies on.
  Put32(b, 28, 5000);
  Put16(b, 32 + 0, 30);           // damage
  Put16(b, 32 + 4, 1);            // reaction type
  Put16(b, 32 + 6, 27);           // reaction script
  Put16(b, 32 + 10, 11);          // defender stop
  Put16(b, 32 + 16, -1);          // first sound cue
  Put16(b, 32 + 30, 12);          // reaction frames
  const float height = 0.25f;
  // The float is copied byte for byte into the row's slot at 44, which is read back as arc[3].
  std::memcpy(&b[32 + 44], &height, 4);
  Put16(b, 32 + 3 * 64 + 4, 3);   // row 3: guard reaction
  Put16(b, 32 + 11 * 64 + 0, 99); // the last row's damage
  return b;
}

TEST(DamageData, ReadsTheHandLaidRows) {
  const std::vector<uint8_t> b = HandLaidDamageBlock();
  const DamageRow* rows = FindDamageSet(b.data(), static_cast<uint32_t>(b.size()), 0);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[0].damage, 30);
  EXPECT_EQ(rows[0].reactionType, 1);
  EXPECT_EQ(rows[0].reactionScript, 27);
  EXPECT_EQ(rows[0].defenderStop, 11);
  EXPECT_EQ(rows[0].soundCues[0], -1);
  EXPECT_EQ(rows[0].reactionFrames, 12);
  EXPECT_EQ(rows[0].arc[3], 0.25f);
  EXPECT_EQ(rows[3].reactionType, 3);
  EXPECT_EQ(rows[11].damage, 99);
}

TEST(DamageData, RefusesWhatDoesNotLieInsideTheBlock) {
  std::vector<uint8_t> b = HandLaidDamageBlock();
  const uint32_t size = static_cast<uint32_t>(b.size());
  struct Case {
    const char* what;
    uint32_t size;
    int32_t set;
  } cases[] = {
      {"the set's offset points out of the block", size, 1},
      {"the table entry lies beyond the block", size, 2000},
      {"a negative set", size, -1},
      {"the set's last row is cut off", size - 1, 0},
      {"the block is shorter than the header", 20, 0},
  };
  // Set 2000's table entry would sit at 24 + 4 × 2000, well past the block. A size one byte short
  // cuts off the last byte of row 11. A size of 20 leaves no room for the table-offset word
  // itself.
  for (const Case& c : cases) EXPECT_EQ(FindDamageSet(b.data(), c.size, c.set), nullptr) << c.what;
  EXPECT_EQ(FindDamageSet(nullptr, size, 0), nullptr);
  // A table offset of zero is read as no table at all.
  Put32(b, 20, 0);
  EXPECT_EQ(FindDamageSet(b.data(), size, 0), nullptr) << "no table";
  // Put32 stores -8 as raw bits, so the reader must treat the word as signed and refuse it.
  Put32(b, 20, -8);
  EXPECT_EQ(FindDamageSet(b.data(), size, 0), nullptr) << "negative table offset";
}

// Builds a script block with two entries. Entry 1 carries one box track, whose element uses the
// given pool and damage-set index. The block also gets `sets` default damage sets of 12 rows each.
datagen::Bytes BlockWithBox(uint8_t pool, int32_t set, int32_t sets) {
  datagen::BoxElementSpec box;
  box.pool = pool;
  box.damageSet = set;
  datagen::ScriptBlockSpec spec;
  spec.entries.resize(2);
  spec.entries[1].length = 8;
  spec.entries[1].tracks = {{7, {{2, 4, datagen::BoxElement(box)}}}};
  spec.damageSets.assign(static_cast<size_t>(sets), datagen::DamageSetSpec(12));
  return datagen::WriteActionScript(spec);
}

// Pool 0 boxes pass with any set index, even when no sets exist. Boxes from pools 1 to 3 pass only
// when their index is below the set count, for example set 1 with 1 set fails.
TEST(DamageData, EveryAttackBoxMustNameASet) {
  struct Case {
    uint8_t pool;
    int32_t set;
    int32_t sets;
    int32_t result;
  } cases[] = {
      {1, 0, 1, kOk},         {1, 1, 2, kOk},         {3, 0, 1, kOk},
      {1, 1, 1, kErrBadData}, {2, 0, 0, kErrBadData}, {1, 0, 0, kErrBadData},
      {0, 7, 0, kOk},  // contact boxes deal no damage
  };
  for (const Case& c : cases) {
    const datagen::Bytes block = BlockWithBox(c.pool, c.set, c.sets);
    // The block must first pass general validation, so a failure seen below comes from the
    // damage-set check alone.
    ASSERT_EQ(ValidateScriptBlock(block.data(), static_cast<int32_t>(block.size())), kOk);
    EXPECT_EQ(CheckDamageSets(block.data(), static_cast<uint32_t>(block.size())), c.result)
        << int(c.pool) << " " << c.set << " " << c.sets;
  }
}

TEST(DamageData, WriterRoundTrip) {
  datagen::DamageRowSpec row;
  row.damage = -70;
  row.reactionType = 5;
  row.reactionScript = 29;
  row.soundCues[1] = 12;
  row.effectGroups[0] = 3;
  row.superComboGain = 35;
  row.arc[1] = 0.125f;
  row.arcSecond[1] = -0.5f;
  datagen::ScriptBlockSpec spec;
  spec.entries.resize(1);
  // Set 0 keeps default rows, while every row of set 1 is a copy of `row`.
  spec.damageSets = {datagen::DamageSetSpec(12), datagen::DamageSetSpec(12, row)};
  const datagen::Bytes block = datagen::WriteActionScript(spec);
  const DamageRow* rows = FindDamageSet(block.data(), static_cast<uint32_t>(block.size()), 1);
  ASSERT_NE(rows, nullptr);
  for (int32_t r = 0; r < kDamageRowsPerSet; ++r) {
    EXPECT_EQ(rows[r].damage, -70);
    EXPECT_EQ(rows[r].reactionType, 5);
    EXPECT_EQ(rows[r].reactionScript, 29);
    EXPECT_EQ(rows[r].soundCues[1], 12);
    EXPECT_EQ(rows[r].effectGroups[0], 3);
    EXPECT_EQ(rows[r].superComboGain, 35);
    EXPECT_EQ(rows[r].arc[1], 0.125f);
    EXPECT_EQ(rows[r].arcSecond[1], -0.5f);
  }
  // A default-built row carries -1 as its reaction script.
  EXPECT_EQ(FindDamageSet(block.data(), static_cast<uint32_t>(block.size()), 0)[0].reactionScript, -1);
}

// The sample roster's moves hurt as a player expects: lights least, heavies more, specials more
// again, the super most; guard rows deal nothing of their own (chip comes from the option), the
// throw cannot be guarded, and low attacks must be guarded crouching.
TEST(DamageData, SampleRosterHurtsAsExpected) {
  // Runs the checks for each of the 19 sample characters, using item 5 of their common file as the
  // script block.
  for (int32_t id = 0; id < 19; ++id) {
    const datagen::Bytes common = datagen::BuildCharacterCommon(id);
    const EmbContainer file(common.data(), static_cast<uint32_t>(common.size()));
    ASSERT_TRUE(file.IsValid());
    const void* block = file.ItemData(5);
    const uint32_t size = file.ItemSize(5);
    ASSERT_TRUE(CheckCharacterScript(block, size)) << id;
    // Reads the damage set index at byte 40 of the entry's first box-track record and the height
    // byte at 27, then returns row r of that set. Only the first box track is looked at.
    auto row = [&](int32_t entry, int32_t r, uint8_t* height) -> const DamageRow* {
      const ScriptEntryHeader* header = GetScriptEntry(block, entry);
      if (header == nullptr) return nullptr;
      const auto* tracks = reinterpret_cast<const ScriptTrack*>(reinterpret_cast<const uint8_t*>(header) +
                                                                header->trackTableOffset);
      for (int32_t t = 0; t < header->trackCount; ++t) {
        if (tracks[t].kind != kTrackBox) continue;
        const uint8_t* record = reinterpret_cast<const uint8_t*>(&tracks[t]) + tracks[t].dataOffset;
        int32_t set;
        std::memcpy(&set, record + 40, 4);
        if (height != nullptr) *height = record[27];
        const DamageRow* rows = FindDamageSet(block, size, set);
        return rows != nullptr ? rows + r : nullptr;
      }
      return nullptr;
    };
    auto damage = [&](int32_t entry) { return row(entry, 0, nullptr)->damage; };
    using namespace datagen;
    EXPECT_LT(damage(kSampleLightPunch), damage(kSampleHeavyPunch)) << id;
    EXPECT_LT(damage(kSampleLightKick), damage(kSampleHeavyKick)) << id;
    EXPECT_LT(damage(kSampleHeavyPunch), damage(kSampleSpecial1)) << id;
    EXPECT_LT(damage(kSampleSpecial2), damage(kSampleSuper)) << id;
    EXPECT_LE(damage(kSampleLightPunch), 40) << id;
    EXPECT_GE(damage(kSampleSuper), 250) << id;
    // In these four moves the stand-guard row deals nothing, plays a guard reaction and lasts at
    // least one frame, and the counter-stand row deals more than row 0.
    for (int32_t entry : {kSampleLightPunch, kSampleHeavyKick, kSampleSpecial1, kSampleSuper}) {
      const DamageRow* guard = row(entry, kRowStandGuard, nullptr);
      EXPECT_EQ(guard->damage, 0) << id << " " << entry;
      EXPECT_EQ(guard->reactionType, kReactionGuardByHeight) << id << " " << entry;
      EXPECT_GT(guard->reactionFrames, 0) << id << " " << entry;
      EXPECT_GT(row(entry, kRowCounterStand, nullptr)->damage, damage(entry)) << id << " " << entry;
    }
    // The throw's guard row is an ordinary hit reaction that plays the thrown script, so guarding
    // does not stop it.
    EXPECT_EQ(row(kSampleThrow, kRowStandGuard, nullptr)->reactionType, kReactionHit) << id;
    EXPECT_EQ(row(kSampleThrow, kRowStandGuard, nullptr)->reactionScript, kSampleThrown) << id;
    uint8_t height = 0;
    row(kSampleCrouchLightKick, 0, &height);
    // The crouching light kick's box carries height 2 and the air heavy kick's carries height 1.
    EXPECT_EQ(height, 2) << id;
    row(kSampleAirHeavyKick, 0, &height);
    EXPECT_EQ(height, 1) << id;
  }
}

}  // namespace
