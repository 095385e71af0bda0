/*
 * Reads, writes and builds the sound test's cue lists. Bind checks a list's bytes once and keeps
 * only a pointer to them. Entry and TextAt then read offsets that Bind has already checked.
 * WriteSoundPlayList lays out the same format. Music and Effects each fill a static ListBuilder on
 * their first call, write it into a static buffer and bind a static list to that buffer.
 */
#include "arcade/test/SoundPlayList.h"

#include <cstdio>
#include <cstring>

#include "battle/stage/StageTable.h"
#include "core/ByteOrder.h"

namespace {

constexpr char kMagic[4] = {'#', 'S', 'P', 'L'};
constexpr uint32_t kEntrySize = 12;

// Reads a little-endian 32-bit word at a byte offset; each caller has already checked that the
// offset is in range.
uint32_t Word(const uint8_t* data, uint32_t offset) { return ReadLe32(data + offset); }

}  // namespace

// Everything is cleared first, so any failure leaves an empty list. data_ and size_ are set before
// the entry loop because TextAt reads them. A bad entry clears them again.
bool SoundPlayList::Bind(const uint8_t* data, uint32_t size) {
  data_ = nullptr;
  size_ = 0;
  count_ = 0;
  if (data == nullptr || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0) return false;
  if (Word(data, 4) != kHeaderSize) return false;
  const uint32_t count = Word(data, 12);
  // The offset table must fit after the header: with size 40, at most (40 - 16) / 4 = 6 entries.
  // Dividing size, instead of multiplying count by 4, keeps a huge count from wrapping.
  if (count > (size - kHeaderSize) / 4) return false;
  data_ = data;
  size_ = size;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = Word(data, kHeaderSize + 4 * i);
    // entry > size is tested first so that size - entry cannot wrap. The 12-byte record is then
    // checked without computing entry + 12. Both texts must end inside the list.
    if (entry > size || size - entry < kEntrySize || TextAt(Word(data, entry)) == nullptr ||
        TextAt(Word(data, entry + 4)) == nullptr) {
      data_ = nullptr;
      size_ = 0;
      return false;
    }
  }
  count_ = static_cast<int32_t>(count);
  return true;
}

// A text must end inside the list.
const char* SoundPlayList::TextAt(uint32_t offset) const {
  if (offset >= size_) return nullptr;
  // Searches only the bytes left in the list, so a text whose NUL would lie past size_ is refused.
  const void* end = std::memchr(data_ + offset, 0, size_ - offset);
  return end != nullptr ? reinterpret_cast<const char*>(data_ + offset) : nullptr;
}

bool SoundPlayList::Entry(int32_t index, SoundPlayEntry* out) const {
  if (index < 0 || index >= count_) return false;
  // Only the index is checked here, since Bind has already verified each entry's offset, its 12
  // bytes and both texts.
  const uint32_t entry = Word(data_, kHeaderSize + 4 * static_cast<uint32_t>(index));
  out->caption = TextAt(Word(data_, entry));
  out->path = TextAt(Word(data_, entry + 4));
  out->cue = Word(data_, entry + 8);
  return true;
}

uint32_t WriteSoundPlayList(const SoundPlayEntry* entries, int32_t count, uint8_t* out,
                            uint32_t capacity) {
  // A negative count writes an empty list. The size is the 16-byte header, plus 4 offset bytes and
  // a 12-byte record per entry, plus each caption and path with its NUL. One entry with caption
  // "0" and path "a.csb" needs 16 + 16 + 2 + 6 = 40 bytes.
  const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
  uint32_t size = SoundPlayList::kHeaderSize + n * (4 + kEntrySize);
  for (uint32_t i = 0; i < n; ++i) {
    size += static_cast<uint32_t>(std::strlen(entries[i].caption) + std::strlen(entries[i].path) + 2);
  }
  // Nothing at all is written when the list would not fit.
  if (size > capacity) return 0;
  std::memcpy(out, kMagic, 4);
  WriteLe32(out + 4, SoundPlayList::kHeaderSize);
  WriteLe32(out + 8, 0);
  WriteLe32(out + 12, n);
  // The offset table starts at 16, the records follow it and the texts follow the records. In the
  // one-entry example the record is at 20, the caption at 32 and the path at 34.
  uint32_t entry = SoundPlayList::kHeaderSize + 4 * n;
  uint32_t text = entry + kEntrySize * n;
  for (uint32_t i = 0; i < n; ++i) {
    WriteLe32(out + SoundPlayList::kHeaderSize + 4 * i, entry);
    const size_t captionLength = std::strlen(entries[i].caption) + 1;
    const size_t pathLength = std::strlen(entries[i].path) + 1;
    WriteLe32(out + entry, text);
    std::memcpy(out + text, entries[i].caption, captionLength);
    text += static_cast<uint32_t>(captionLength);
    WriteLe32(out + entry + 4, text);
    std::memcpy(out + text, entries[i].path, pathLength);
    text += static_cast<uint32_t>(pathLength);
    WriteLe32(out + entry + 8, entries[i].cue);
    entry += kEntrySize;
  }
  return size;
}

namespace {

constexpr int32_t kMaxEntries = 128;
constexpr uint32_t kListCapacity = 16384;
constexpr int32_t kCharacters = 19;
constexpr uint32_t kGameSeCues = 8;
constexpr uint32_t kBattleCommonCues = 2;
constexpr uint32_t kCharacterVoiceCues = 4;
// Each stage's ambience sheet has a longer entrance bed and a round-end bed.
constexpr uint32_t kStageMusicCues[] = {10, 11};

// Captions and paths of a list being built; the list copies them.
struct ListBuilder {
  SoundPlayEntry entries[kMaxEntries];
  char captions[kMaxEntries][12];  // room for any int, so the number is never cut
  char paths[kMaxEntries][48];
  int32_t count = 0;

  // The caption is the entry's index in decimal. snprintf cuts paths longer than 47 characters,
  // and entries past 128 are dropped without notice.
  void Add(const char* path, uint32_t cue) {
    if (count >= kMaxEntries) return;
    std::snprintf(captions[count], sizeof captions[count], "%d", count);
    std::snprintf(paths[count], sizeof paths[count], "%s", path);
    entries[count] = {captions[count], paths[count], cue};
    ++count;
  }

  void Finish(uint8_t* buffer, SoundPlayList* list) {
    // When the list exceeds 16384 bytes, WriteSoundPlayList returns 0. Bind with size 0 then
    // fails, leaving an empty list.
    const uint32_t size = WriteSoundPlayList(entries, count, buffer, kListCapacity);
    list->Bind(buffer, size);
  }
};

void BuildMusic(uint8_t* buffer, SoundPlayList* list) {
  // Static, so its large arrays stay off the stack; Music calls this only on its first call, so
  // the builder is filled once.
  static ListBuilder builder;
  const StageTable* table = BuiltInStageTable();
  const char* previous = "";
  for (int32_t id = 0; id < table->stageCount; ++id) {
    const char* path = table->rows[id].files[kStageFileAmbienceCues].path;
    // Compares only with the path just added. A sheet shared by consecutive stages is listed once,
    // but one that reappears after another sheet is listed again. Each kept sheet adds cues 10 and
    // 11.
    if (path == nullptr || std::strcmp(path, previous) == 0) continue;
    previous = path;
    for (uint32_t cue : kStageMusicCues) builder.Add(path, cue);
  }
  builder.Finish(buffer, list);
}

void BuildEffects(uint8_t* buffer, SoundPlayList* list) {
  static ListBuilder builder;
  // 8 + 2 + 19 × 4 = 86 entries, within the 128 the builder holds.
  for (uint32_t cue = 0; cue < kGameSeCues; ++cue) builder.Add("Game\\Sound\\GAME_SE.csb", cue);
  for (uint32_t cue = 0; cue < kBattleCommonCues; ++cue) {
    builder.Add("Battle\\System\\BTL_CMN.csb", cue);
  }
  char path[48];
  for (int32_t character = 0; character < kCharacters; ++character) {
    // Character 7 gives Battle\Chara\F07\F07_J.csb.
    std::snprintf(path, sizeof path, "Battle\\Chara\\F%02d\\F%02d_J.csb", character, character);
    for (uint32_t cue = 0; cue < kCharacterVoiceCues; ++cue) builder.Add(path, cue);
  }
  builder.Finish(buffer, list);
}

}  // namespace

const SoundPlayList& SoundPlayList::Music() {
  // Static, because the bound list keeps a pointer into this buffer.
  static uint8_t buffer[kListCapacity];
  static SoundPlayList list;
  static bool built = false;
  if (!built) {
    BuildMusic(buffer, &list);
    built = true;
  }
  return list;
}

const SoundPlayList& SoundPlayList::Effects() {
  static uint8_t buffer[kListCapacity];
  static SoundPlayList list;
  static bool built = false;
  if (!built) {
    BuildEffects(buffer, &list);
    built = true;
  }
  return list;
}
