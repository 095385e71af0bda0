#pragma once
// A list of command words grouped into runs, each run keyed for sorting, laid over one buffer
// supplied by the owner: n command words, then m sort entries, then m entries of sort and merge
// scratch. Runs are sorted by key (stable), merged into the frame list and played by the player.
#include <cstdint>

#include "core/Result.h"
#include "graphics/render/DrawSortKey.h"

struct RenderSortEntry {
  const uint32_t* run;  // first word of the run
  DrawSortKey key;
};

// Writers report an overflow or a missing list with this code.
constexpr Result kRenderListFailure = -2;

class RenderCommandList {
 public:
  // Bytes a buffer needs for `words` command words and `entries` sort entries.
  static constexpr uint32_t BufferBytes(uint32_t words, uint32_t entries) {
    return words * 4 + entries * 2 * static_cast<uint32_t>(sizeof(RenderSortEntry));
  }

  // Lays the list over `buffer` (BufferBytes(words, entries) bytes, aligned for pointers) and
  // empties it. -2 for a null buffer or no entries.
  Result Init(void* buffer, uint32_t words, uint32_t entries);
  // Cursors back to the start; the words stay in the buffer.
  void Rewind();
  // Stable sort of the entries by ascending key: equal keys keep their recording order. The
  // scratch entries serve as the sort's second area; the cost per entry does not grow with the
  // count.
  void Sort();
  // Merges the sorted `source` entries into this sorted list; on equal keys this list's entries
  // come first. The source's words are not copied: they must stay untouched until this list has
  // been played. Source entries beyond this list's free entries are dropped (-2), else 0.
  Result MergeFrom(const RenderCommandList& source);

  bool HasBuffer() const { return commands_ != nullptr; }
  uint32_t* CommandStart() const { return commands_; }
  uint32_t* Cursor() const { return cursor_; }
  uint32_t* CommandEnd() const { return commands_ + commandBytes_ / 4; }
  uint32_t WordCount() const { return static_cast<uint32_t>(cursor_ - commands_); }
  uint32_t FreeWords() const { return static_cast<uint32_t>(CommandEnd() - cursor_); }
  const RenderSortEntry* Entries() const { return entries_; }
  uint32_t EntryCount() const { return static_cast<uint32_t>(entryCursor_ - entries_); }
  uint32_t EntryCapacity() const { return entryBytes_ / sizeof(RenderSortEntry); }
  uint32_t FreeEntries() const { return EntryCapacity() - EntryCount(); }

  // Recording primitives for the writer, which checks capacity first.
  void AdvanceCursor(uint32_t words) { cursor_ += words; }
  void SetCursor(uint32_t* cursor) { cursor_ = cursor; }
  void AppendEntry(const uint32_t* run, DrawSortKey key) { *entryCursor_++ = {run, key}; }

 private:
  uint32_t commandBytes_ = 0;
  uint32_t entryBytes_ = 0;
  uint32_t* commands_ = nullptr;
  uint32_t* cursor_ = nullptr;
  RenderSortEntry* entries_ = nullptr;
  RenderSortEntry* scratch_ = nullptr;
  RenderSortEntry* entryCursor_ = nullptr;
};
