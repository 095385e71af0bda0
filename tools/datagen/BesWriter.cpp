/*
 * Serialises event battles. WriteBes lays out a 32-byte header and one fixed 360-byte record per
 * entry, then each entry's 48-byte battles. Once it knows where the battles land, it patches each
 * record's battle-offset word. WriteEventFile puts that record first in an EMB container with the
 * resources and compresses the container as EMZ. SampleEvents and SampleEventPictures supply one
 * event and a 512 x 256 texture whose text matches it.
 */
#include "tools/datagen/BesWriter.h"

#include <algorithm>

#include "tools/datagen/AttractContent.h"
#include "tools/datagen/CompressWriters.h"
#include "tools/datagen/EmbWriter.h"
#include "tools/datagen/HudArt.h"
#include "tools/datagen/LayoutSheet.h"

namespace datagen {
namespace {

void WriteRules(ByteWriter& out, const std::vector<EventRuleItem>& rules) {
  out.U32(static_cast<uint32_t>(rules.size()));
  // The count comes first, then always seven 16-byte slots, zero-filled past the given rules, so
  // the block is 4 + 7 * 16 = 116 bytes.
  for (size_t i = 0; i < 7; ++i) {
    const EventRuleItem item = i < rules.size() ? rules[i] : EventRuleItem{0, 0};
    out.U16(item.type);
    // The signed value is written as its 16-bit two's-complement pattern.
    out.U16(static_cast<uint16_t>(item.value));
    out.Zeros(12);
  }
}

constexpr int kPictureWidth = 512;
constexpr int kStripHeight = 64;

// One line centred in its strip, shrunk to the strip when the face draws it wider.
void DrawStrip(Image& picture, int strip, const std::string& text, const TextStyle& style) {
  Image line = RenderText(text, style);
  if (line.width == 0 || line.height == 0) return;
  // This leaves an 8-pixel margin on each side.
  const int room = kPictureWidth - 16;
  if (line.width > room || line.height > kStripHeight) {
    // The tighter ratio keeps the aspect: a 620 x 50 line scales by 0.8 to 496 x 40, and neither
    // side drops below 1 pixel.
    const float scale = std::min(static_cast<float>(room) / line.width, static_cast<float>(kStripHeight) / line.height);
    line = Resize(line, std::max(1, static_cast<int>(line.width * scale)), std::max(1, static_cast<int>(line.height * scale)));
  }
  // The line is centred horizontally and within its own 64-pixel strip.
  Blit(picture, line, (kPictureWidth - line.width) / 2, strip * kStripHeight + (kStripHeight - line.height) / 2);
}

}  // namespace

Bytes WriteBes(const std::vector<EventEntry>& entries) {
  ByteWriter out;
  out.Append("#BES", 4);
  out.U16(0xFFFE);
  out.Zeros(6);
  out.U32(static_cast<uint32_t>(entries.size()));
  // Entries start at 32, right after the header; an empty file stores 0 here.
  out.U32(entries.empty() ? 0 : 32);
  out.Zeros(12);  // the entries start at 32
  std::vector<size_t> battleOffsetAt;
  for (const EventEntry& entry : entries) {
    const size_t start = out.Size();
    // The record adds up to 64 + 20 + 12 + 116 + 116 + 12 + 4 + 4 + 4 + 4 + 4 = 360, which is
    // kBesEntrySize. The second pass relies on that size to find each entry's start.
    out.Zeros(64);
    out.U32(entry.conditionCode);
    out.U32(entry.threshold);
    out.U32(entry.conditionFlags);
    out.U32(static_cast<uint32_t>(entry.rewardAmount));
    out.U32(static_cast<uint32_t>(entry.rewardTitle));
    out.Zeros(12);
    WriteRules(out, entry.playerRules);
    WriteRules(out, entry.opponentRules);
    out.Zeros(12);
    out.U32(static_cast<uint32_t>(entry.rounds));
    out.U16(static_cast<uint16_t>(entry.roundTime));
    out.Zeros(2);
    out.U32(static_cast<uint32_t>(entry.battles.size()));
    // This remembers where the battle-offset word sits; it stays 0 until the battles are placed.
    battleOffsetAt.push_back(out.Size());
    out.U32(0);
    out.Zeros(4);
    (void)start;
  }
  // Battles follow all the records, and each offset counts from its own entry's start. For a
  // single entry, the battles begin at 392, so 360 is stored.
  for (size_t e = 0; e < entries.size(); ++e) {
    const size_t entryStart = 32 + e * kBesEntrySize;
    // An entry without battles keeps a battle offset of 0.
    if (entries[e].battles.empty()) continue;
    out.PatchU32(battleOffsetAt[e], static_cast<uint32_t>(out.Size() - entryStart));
    for (const EventBattle& battle : entries[e].battles) {
      // Each battle takes 4 + 4 + 8 + 6 * 4 + 8 = 48 bytes, which is kBesBattleSize.
      out.U32(static_cast<uint32_t>(battle.stage));
      out.U32(static_cast<uint32_t>(battle.music));
      out.Zeros(8);
      out.U32(static_cast<uint32_t>(battle.character));
      out.U32(static_cast<uint32_t>(battle.costume));
      out.U32(static_cast<uint32_t>(battle.colour));
      out.U32(static_cast<uint32_t>(battle.wordA));
      out.U32(static_cast<uint32_t>(battle.wordB));
      out.U32(static_cast<uint32_t>(battle.cpuLevel));
      out.Zeros(8);
    }
  }
  return out.Take();
}

Bytes WriteEventFile(const std::vector<EventEntry>& entries, const std::vector<Bytes>& resources) {
  EmbWriter container;
  // The BES record must be item 0, before every resource.
  container.Add(WriteBes(entries));
  for (const Bytes& resource : resources) container.Add(resource);
  return WriteEmz(container.Build());
}

// One weekend event: three battles at 60-second rounds against rising opponents; clearing it
// with at least 2 perfect rounds pays 500 in currency and a title.
std::vector<EventEntry> SampleEvents() {
  EventEntry entry{};
  // This packs select 3, group 16 and comparison 1 into the bit fields described for
  // conditionCode.
  entry.conditionCode = (3u << 16) | (16u << 4) | 1u;
  entry.threshold = 2;
  // This sets both flag bits, so the reward amount and the title are both passed on.
  entry.conditionFlags = 0x2 | 0x4;
  entry.rewardAmount = 500;
  entry.rewardTitle = 12;
  entry.playerRules = {{100, 0}, {202, 1}};
  entry.opponentRules = {{300, 2}, {404, 1}};
  entry.rounds = 2;
  entry.roundTime = 60;
  // The third battle draws its stage and character at random, uses music 12 and raises the CPU
  // level to 7.
  entry.battles = {
      {3, -1, 5, 0, 2, 0, 0, 2},
      {7, -1, 11, 1, 4, 0, 0, 4},
      {-1, 12, -1, 0, 0, 0, 0, 7},
  };
  return {entry};
}

// The texts say what SampleEvents sets: three battles, at least two perfect rounds, 500 in
// currency and a title.
Bytes SampleEventPictures() {
  // This is a 512-pixel-wide, fully transparent canvas holding four 64-pixel strips, which
  // DrawStrip indexes from 0 at the top.
  Image picture = Blank(kPictureWidth, 4 * kStripHeight, 0x00000000u);
  DrawStrip(picture, 0, "WEEKEND EVENT", Style(48, 0xFFFFF0A0u, 0xFFFFA020u, 3));
  DrawStrip(picture, 1, "CLEAR: 2 PERFECT ROUNDS", Style(36, 0xFFFFFFFFu, 0xFFB0D8FFu, 3));
  DrawStrip(picture, 2, "REWARD: 500 COINS + TITLE", Style(36, 0xFFFFFFFFu, 0xFFFFD060u, 3));
  DrawStrip(picture, 3, kSampleEventLine, Style(30, 0xFFFFFFFFu, 0xFFE0E0E0u, 2));
  return PicturePack("event.dds", picture, false);
}

}  // namespace datagen
