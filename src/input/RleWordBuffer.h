#pragma once
// A buffer of 30-bit values, one per frame, stored run-length coded: a word's bits 0-1 are its
// tag, 0 a literal (value in bits 2-31), 1 a run (count in bits 2-31: the previous literal goes on
// for that many more frames).
#include <cstdint>

#include "core/Result.h"

class RleWordBuffer {
 public:
  RleWordBuffer() = default;
  virtual ~RleWordBuffer();
  RleWordBuffer(const RleWordBuffer&) = delete;
  RleWordBuffer& operator=(const RleWordBuffer&) = delete;

  // 0, 0x80000001 when already allocated, 0x80000003 without memory.
  Result Allocate(int capacity);
  void Free();
  // Forgets what was pushed, keeping the storage.
  void Rewind();
  // Appends one frame's value; nothing without storage or when the words are full.
  void Push(uint32_t value);
  // The value in force at a frame counted from 1 (0 and 1 both give the first value); past the
  // end, the last literal.
  uint32_t GetAt(int frame) const;
  // Writes a pending run of equal values out as a run word (a recording that ends).
  void FlushRun();

  int GetFramesPushed() const { return framesPushed_; }
  int GetWordsWritten() const { return wordsWritten_; }
  const uint32_t* GetWords() const { return words_; }

 private:
  bool Write(uint32_t word);

  uint32_t* words_ = nullptr;
  int32_t runLength_ = 0;  // 1 after allocation: runs are coded
  int32_t capacity_ = 0;
  int32_t wordsWritten_ = 0;
  int32_t framesPushed_ = 0;
  uint32_t lastLiteral_ = 1;  // value << 2 | 1; value 0 before the first literal
  int32_t pendingRun_ = 0;
};
