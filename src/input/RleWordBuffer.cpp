#include "input/RleWordBuffer.h"

#include "core/AlignedAlloc.h"
#include "core/GlobalNew.h"

namespace {

constexpr uint32_t kValueMask = 0x3FFFFFFFu;
constexpr uint32_t kRunTag = 1;

}  // namespace

RleWordBuffer::~RleWordBuffer() { Free(); }

Result RleWordBuffer::Allocate(int capacity) {
  if (words_ != nullptr) return kErrInvalid;
  if (capacity <= 0) return kErrOutOfMemory;
  words_ = static_cast<uint32_t*>(AllocAligned64(static_cast<size_t>(capacity) * 4));
  if (words_ == nullptr) return kErrOutOfMemory;
  capacity_ = capacity;
  runLength_ = 1;
  Rewind();
  return kOk;
}

// Blocks go back by the rule of operator delete, which knows system blocks.
void RleWordBuffer::Free() {
  ReleaseMemory(words_);
  words_ = nullptr;
  capacity_ = 0;
  Rewind();
}

// Before the first literal the value in force is 0 (what GetAt gives), so a start of zeros
// codes as a run of that value.
void RleWordBuffer::Rewind() {
  wordsWritten_ = 0;
  framesPushed_ = 0;
  lastLiteral_ = kRunTag;
  pendingRun_ = 0;
}

bool RleWordBuffer::Write(uint32_t word) {
  if (wordsWritten_ >= capacity_) return false;
  words_[wordsWritten_++] = word;
  return true;
}

void RleWordBuffer::FlushRun() {
  if (pendingRun_ == 0) return;
  Write(static_cast<uint32_t>(pendingRun_) << 2 | kRunTag);
  pendingRun_ = 0;
}

void RleWordBuffer::Push(uint32_t value) {
  if (words_ == nullptr || wordsWritten_ >= capacity_) return;
  const uint32_t literal = (value & kValueMask) << 2;
  if (runLength_ != 0 && (literal | kRunTag) == lastLiteral_ && pendingRun_ < static_cast<int32_t>(kValueMask)) {
    ++pendingRun_;
    ++framesPushed_;
    return;
  }
  if (runLength_ != 0) FlushRun();
  // A value that no longer fits is not counted: playback ends with the frames the buffer holds.
  if (!Write(literal)) return;
  lastLiteral_ = literal | kRunTag;
  ++framesPushed_;
}

uint32_t RleWordBuffer::GetAt(int frame) const {
  uint32_t value = 0;
  int64_t counted = 0;
  for (int i = 0; i < wordsWritten_; ++i) {
    const uint32_t word = words_[i];
    if ((word & 3) == kRunTag) {
      counted += word >> 2;
    } else {
      value = word >> 2;
      ++counted;
    }
    if (counted >= frame) return value;
  }
  return value;
}
