#pragma once
// The sound test's lists of cues ("#SPL"): a 16-byte header, the entries' offsets, and per entry
// the offsets of its caption and its cue-sheet path (NUL-terminated, inside the list) and the cue
// index in that sheet. Two lists are built into the program: music and effects.
#include <cstdint>

struct SoundPlayEntry {
  const char* caption;
  const char* path;  // relative to the game directory
  uint32_t cue;
};

class SoundPlayList {
 public:
  static constexpr uint32_t kHeaderSize = 16;

  // Takes the list; false (and no entries) when the header or any offset is wrong.
  bool Bind(const uint8_t* data, uint32_t size);
  int32_t Count() const { return count_; }
  // False for an index outside the list.
  bool Entry(int32_t index, SoundPlayEntry* out) const;

  // The built-in lists.
  static const SoundPlayList& Music();
  static const SoundPlayList& Effects();

 private:
  const char* TextAt(uint32_t offset) const;

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  int32_t count_ = 0;
};

// Writes a list of the entries into out; the bytes written, or 0 when it does not fit.
uint32_t WriteSoundPlayList(const SoundPlayEntry* entries, int32_t count, uint8_t* out,
                            uint32_t capacity);
