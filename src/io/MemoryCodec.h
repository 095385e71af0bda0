#pragma once
// Compression and decompression of whole blocks in memory, into the "#EMZ" container or gzip, and
// back. Used for downloaded data, so decompression trusts nothing in its input: offsets and sizes
// are checked against the buffer and every malformed input ends in state 0x80000002.
#include <zlib.h>

#include <cstdint>

#include "core/Result.h"
#include "io/DataBlocks.h"

class MemoryCodec {
 public:
  // States besides the negative result codes.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kSetUp = 1;
  static constexpr int32_t kRunning = 2;
  static constexpr int32_t kDone = 3;
  // Modes.
  static constexpr int32_t kCompress = 1;
  static constexpr int32_t kDecompress = 2;
  // Flags: bit 0 output kind (1: a kind-1 heap block kept by handle), bits 1-4 compression level
  // (above 9: zlib's default, 6), bit 5 "#EMZ" output instead of gzip.
  static constexpr uint32_t kOutputByHandle = 0x1;
  static constexpr uint32_t kLevelShift = 1;
  static constexpr uint32_t kEmzOutput = 0x20;

  // A zeroed codec, or null when no memory is left.
  static MemoryCodec* Create();
  // Deletes the codec: an unfinished stream is ended and the output freed, so copy it out first.
  void Release();
  ~MemoryCodec();

  // Both run the whole input in one go; 0 when the state reached 3, else 0x80000000. Nothing
  // happens unless the codec is idle.
  Result Compress(const void* data, uint32_t size, uint32_t flags);
  Result Decompress(const void* data, uint32_t size, uint32_t flags);
  // One further step of a codec in state 1 or 2 that offers at most `limit` input bytes; returns
  // the input bytes consumed in this step.
  uint32_t Continue(uint32_t limit);

  int32_t GetState() const { return state_; }
  int32_t GetMode() const { return mode_; }
  void* GetOutput() const;
  // After compression the whole container (header and trailer included); after decompression
  // the data size.
  uint32_t GetOutputSize() const { return outputSize_; }
  uint32_t GetInputSize() const { return inputSize_; }
  uint32_t GetInputConsumed() const { return consumed_; }

 private:
  MemoryCodec() = default;
  Result Fail(int32_t state);
  bool AllocateOutput(uint32_t size);
  void FreeOutput();
  void EndStream();
  uint32_t StepCompress(uint32_t limit);
  uint32_t StepDecompress(uint32_t limit);
  void FinishCompress();
  void FinishDecompress();
  void FailDecompress(int zlibResult);

  int32_t state_ = kIdle;
  int32_t mode_ = 0;
  const uint8_t* input_ = nullptr;
  DataBlock output_;
  uint32_t inputSize_ = 0;
  uint32_t consumed_ = 0;
  uint32_t capacity_ = 0;  // output room (compress) or expected size (decompress)
  uint32_t outputSize_ = 0;
  z_stream stream_{};
  bool streamLive_ = false;
  uint32_t expectedCrc_ = 0;
  uint32_t runningCrc_ = 0;
  uint32_t flags_ = 0;
};
