#pragma once
// Which element of the "title_effect" layout animates each title id: a count and that many
// signed 16-bit element indices (-1: the title has no effect), stored as one wide-string record
// of the byte stream.
#include <cstdint>

class BinaryStream;

class TitleEffectTable {
 public:
  TitleEffectTable() = default;
  virtual ~TitleEffectTable();
  TitleEffectTable(const TitleEffectTable&) = delete;
  TitleEffectTable& operator=(const TitleEffectTable&) = delete;

  // Writes the record; 1 on success, 0 when the stream refused it.
  virtual int32_t Write(BinaryStream& stream) const;
  // Reads a record into an owned copy; 0 (nothing kept) when the table already holds one, the
  // record does not fit the stream or memory runs out.
  virtual int32_t Read(BinaryStream& stream);

  // Read from entry 0 of an "#EMB" container; 0 when the entry is absent or empty.
  int32_t ReadContainer(const void* data, uint32_t size);
  void Clear();
  int32_t Count() const { return count_; }
  // The element of title id, or -1 outside the table.
  int32_t ElementOf(int32_t id) const;

 private:
  int16_t* values_ = nullptr;
  int32_t count_ = 0;
};
