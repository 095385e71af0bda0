/*
 * Compresses a block into raw deflate data framed by either a "#EMZ" header or a gzip header and
 * trailer, and unpacks either form back into a buffer of exactly the declared size. Compress and
 * Decompress read or write the framing, size and allocate the output block, set up a zlib stream
 * with the codec's own allocators and run one step with no input limit. The step functions feed
 * zlib, keep a running CRC-32 of the uncompressed bytes and, at stream end, hand over to the
 * finish functions, which end the stream and write or check the CRC and size. state_ goes from
 * idle through set-up and running to done or to a negative result code, and streamLive_ records
 * whether zlib's state still has to be ended.
 */
#include "io/MemoryCodec.h"

#include <cstring>
#include <new>

#include "io/CompressedForms.h"
#include "io/Crc32.h"
#include "io/Zlib.h"

namespace {

// Passed negated to the init calls, so zlib reads and writes raw deflate with a 32 KiB window and
// no wrapper, leaving header and trailer to this codec.
constexpr int kWindowBits = 15;
// Used as the step limit by Compress and Decompress, so their first step may offer the whole
// input.
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
// Upper bound on the output room StepDecompress gives inflate in one call.
constexpr uint32_t kOutputSlice = 0x40000;
// Written verbatim in front of every gzip output; nothing in it depends on the input.
constexpr uint8_t kGzipHeader[kGzipFixedHeaderSize] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};

// Example: flags 0x0B give (0x0B >> 1) & 15 = 5; flags 0x1E give 15, which falls back to 6.
int LevelOf(uint32_t flags) {
  const int level = static_cast<int>((flags >> MemoryCodec::kLevelShift) & 15);
  return level > 9 ? 6 : level;
}

// Room for header, trailer and deflate's worst case, rounded down to 64 bytes. The formula keeps
// the original sizing; deflateBound covers large incompressible inputs, where deflate's stored
// blocks need more than the formula's 0.01 %.
uint32_t CompressCapacity(uint32_t size) {
  const float scaled = static_cast<float>(size + 12) * -1.0001f;
  // Example: size 1000 gives scaled -1012.1012, truncated to -1012, so 81 + 1012 = 1093, rounded
  // down to 1088.
  const uint64_t formula = static_cast<uint64_t>(81 - static_cast<int64_t>(scaled)) & ~uint64_t{63};
  // Adds the container's header and trailer to deflate's own worst case for this size.
  const uint64_t bound = deflateBound(nullptr, size) + kEmzHeaderSize + kGzipTrailerSize + 64;
  const uint64_t capacity = formula > bound ? formula : bound;
  // Clamped rather than truncated, so a bound beyond 32 bits never narrows into a small capacity.
  return capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(capacity);
}

}  // namespace

// With nothrow new, a failed allocation gives null instead of throwing; the private constructor
// makes this the only way to get a codec.
MemoryCodec* MemoryCodec::Create() { return new (std::nothrow) MemoryCodec(); }

// Only for codecs from Create; the output pointer from GetOutput is gone afterwards.
void MemoryCodec::Release() { delete this; }

// Ends a stream left open by an unfinished step before freeing the output it was writing into.
MemoryCodec::~MemoryCodec() {
  EndStream();
  FreeOutput();
}

void* MemoryCodec::GetOutput() const { return DataBlockPointer(output_); }

// Kind 1 only when the caller asked for a handle block and the data heap is configured; otherwise
// the flag is cleared, so flags_ tells which kind the output really is.
bool MemoryCodec::AllocateOutput(uint32_t size) {
  const int kind = (flags_ & kOutputByHandle) && DataHeapConfigured() ? 1 : 0;
  if (kind == 0) flags_ &= ~kOutputByHandle;
  return AllocDataBlock("MemoryCodec", size, kind, &output_);
}

void MemoryCodec::FreeOutput() { FreeDataBlock(&output_); }

// The finish functions end the stream themselves and clear streamLive_, so this guard keeps a zlib
// state from being ended twice.
void MemoryCodec::EndStream() {
  if (!streamLive_) return;
  if (mode_ == kCompress) {
    deflateEnd(&stream_);
  } else {
    inflateEnd(&stream_);
  }
  streamLive_ = false;
}

Result MemoryCodec::Compress(const void* data, uint32_t size, uint32_t flags) {
  // A codec runs one job: after any outcome the state is no longer idle, so neither entry point
  // starts again on the same codec.
  if (state_ != kIdle) return kErrFailure;
  mode_ = kCompress;
  input_ = static_cast<const uint8_t*>(data);
  inputSize_ = size;
  consumed_ = 0;
  flags_ = flags;
  // Null with size 0 is allowed and compresses an empty input; the fields above are already set,
  // so the getters report this call's input even on failure.
  if (input_ == nullptr && size != 0) return Fail(kErrInvalid);

  capacity_ = CompressCapacity(size);
  if (!AllocateOutput(capacity_)) return Fail(kErrOutOfMemory);
  uint8_t* out = static_cast<uint8_t*>(GetOutput());
  uint32_t headerSize;
  uint32_t room;
  if (flags_ & kEmzOutput) {
    // The CRC field starts at 0 and is filled in by FinishCompress once all input has been hashed.
    EmzHeader header{{'#', 'E', 'M', 'Z'}, 0, size, kEmzHeaderSize};
    std::memcpy(out, &header, sizeof(header));
    headerSize = kEmzHeaderSize;
    room = capacity_ - kEmzHeaderSize;
  } else {
    std::memcpy(out, kGzipHeader, sizeof(kGzipHeader));
    headerSize = kGzipFixedHeaderSize;
    // gzip keeps the trailer's room back for the CRC and size that FinishCompress appends; "#EMZ"
    // has no trailer.
    room = capacity_ - kGzipFixedHeaderSize - kGzipTrailerSize;
  }

  // Zeroed so opaque is null and no leftover field reaches deflateInit2, which reads the allocator
  // fields set below.
  stream_ = z_stream{};
  stream_.zalloc = ZlibAlloc;
  stream_.zfree = ZlibFree;
  const int started = deflateInit2(&stream_, LevelOf(flags_), Z_DEFLATED, -kWindowBits, 8,
                                   Z_DEFAULT_STRATEGY);
  if (started != Z_OK) {
    // No stream exists yet for EndStream, so only the output is freed; state_ takes the mapped
    // zlib code.
    FreeOutput();
    return Fail(ZlibResultToCode(started));
  }
  streamLive_ = true;
  stream_.next_out = out + headerSize;
  stream_.avail_out = room;
  // Start value for Crc32 over the consumed input, extended in StepCompress.
  runningCrc_ = 0;
  state_ = kSetUp;
  StepCompress(kNoLimit);
  // Any state but 3 after the step reports the generic failure; GetState gives the specific code.
  return state_ == kDone ? kOk : kErrFailure;
}

// Keeps the specific code in state_ for GetState and returns the generic failure.
Result MemoryCodec::Fail(int32_t state) {
  state_ = state;
  return kErrFailure;
}

uint32_t MemoryCodec::StepCompress(uint32_t limit) {
  state_ = kRunning;
  uint32_t taken = 0;
  for (;;) {
    const uint32_t left = inputSize_ - consumed_;
    int result;
    if (left != 0) {
      // The smaller of the input left and the unused limit: limit 4096 with 10000 bytes left and
      // nothing taken offers 4096.
      const uint32_t offered = left < limit - taken ? left : limit - taken;
      if (offered == 0) return taken;  // the limit is used up; Continue goes on
      stream_.next_in = const_cast<Bytef*>(input_ + consumed_);
      stream_.avail_in = offered;
      result = deflate(&stream_, Z_NO_FLUSH);
      // deflate may stop short when its output room fills, so only the bytes it took are hashed
      // and counted.
      const uint32_t took = offered - stream_.avail_in;
      runningCrc_ = Crc32(runningCrc_, input_ + consumed_, took);
      consumed_ += took;
      taken += took;
    } else {
      // Once all input is consumed, each pass asks for Z_FINISH until deflate reports the stream
      // end.
      stream_.next_in = nullptr;
      stream_.avail_in = 0;
      result = deflate(&stream_, Z_FINISH);
    }
    if (result == Z_STREAM_END) {
      FinishCompress();
      return taken;
    }
    if (result != Z_OK) {
      // Any other result ends the stream and leaves the mapped code in state_.
      EndStream();
      state_ = ZlibResultToCode(result);
      return taken;
    }
  }
}

void MemoryCodec::FinishCompress() {
  // total_out counts only deflate's bytes, not the header written in front of them, and is read
  // before deflateEnd.
  const uint32_t produced = static_cast<uint32_t>(stream_.total_out);
  const int ended = deflateEnd(&stream_);
  streamLive_ = false;
  if (ended != Z_OK) {
    state_ = ZlibResultToCode(ended);
    return;
  }
  uint8_t* out = static_cast<uint8_t*>(GetOutput());
  if (flags_ & kEmzOutput) {
    outputSize_ = produced + kEmzHeaderSize;
    // "#EMZ" keeps its CRC in the header; the data size was written at setup.
    StoreLittleU32(out + offsetof(EmzHeader, crc), runningCrc_);
  } else {
    // The trailer follows the deflate data directly: CRC, then input size, both little-endian.
    uint8_t* trailer = out + kGzipFixedHeaderSize + produced;
    StoreLittleU32(trailer, runningCrc_);
    StoreLittleU32(trailer + 4, inputSize_);
    outputSize_ = produced + kGzipFixedHeaderSize + kGzipTrailerSize;
  }
  state_ = kDone;
}

Result MemoryCodec::Decompress(const void* data, uint32_t size, uint32_t flags) {
  if (state_ != kIdle) return kErrFailure;
  mode_ = kDecompress;
  flags_ = flags;
  consumed_ = 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Null data is read as empty, which fails the header checks below as bad data.
  if (bytes == nullptr) size = 0;

  uint32_t expectedSize;
  if (IsEmzData(bytes, size)) {
    if (size < kEmzHeaderSize) return Fail(kErrBadData);
    // Only the low byte of the offset field counts, and it must point past the header and not
    // beyond the data: a field of 0x120 reads as 0x20.
    const uint32_t offset = LoadLittleU32(bytes + offsetof(EmzHeader, dataOffset)) & 0xFF;
    if (offset < kEmzHeaderSize || offset > size) return Fail(kErrBadData);
    expectedSize = LoadLittleU32(bytes + offsetof(EmzHeader, size));
    expectedCrc_ = LoadLittleU32(bytes + offsetof(EmzHeader, crc));
    input_ = bytes + offset;
    // No trailer here, so everything from the offset to the end is deflate input.
    inputSize_ = size - offset;
  } else {
    const uint32_t header = GzipHeaderSize(bytes, size);
    // Widened to 64 bits so header plus trailer cannot wrap around past size.
    if (header == 0 || uint64_t{header} + kGzipTrailerSize > size) {
      return Fail(kErrBadData);
    }
    input_ = bytes + header;
    inputSize_ = size - header - kGzipTrailerSize;
    // The trailer is the last 8 bytes: CRC-32, then the uncompressed size.
    expectedCrc_ = LoadLittleU32(bytes + size - 8);
    expectedSize = LoadLittleU32(bytes + size - 4);
  }

  stream_ = z_stream{};
  stream_.zalloc = ZlibAlloc;
  stream_.zfree = ZlibFree;
  const int started = inflateInit2(&stream_, -kWindowBits);
  if (started != Z_OK) return Fail(ZlibResultToCode(started));
  streamLive_ = true;
  // Declared sizes of 2^31 and above are refused before any allocation is made for them.
  if (static_cast<int32_t>(expectedSize) < 0) {
    EndStream();
    return Fail(kErrBadData);
  }
  // The output is exactly the declared size; FinishDecompress requires every byte of it to be
  // written.
  capacity_ = expectedSize;
  if (!AllocateOutput(expectedSize)) {
    EndStream();
    return Fail(kErrOutOfMemory);
  }
  stream_.next_out = static_cast<Bytef*>(GetOutput());
  stream_.avail_out = expectedSize;
  runningCrc_ = 0;
  state_ = kSetUp;
  StepDecompress(kNoLimit);
  return state_ == kDone ? kOk : kErrFailure;
}

uint32_t MemoryCodec::StepDecompress(uint32_t limit) {
  state_ = kRunning;
  uint32_t taken = 0;
  for (;;) {
    const uint32_t left = inputSize_ - consumed_;
    const uint32_t offered = left < limit - taken ? left : limit - taken;
    // With no input left, inflate is still called with nothing offered, so it can flush output it
    // holds and report the stream end.
    if (offered == 0 && left != 0) return taken;  // the limit is used up; Continue goes on
    // The output goes in slices, so that the CRC-32 reads bytes that are still in the cache.
    Bytef* before = stream_.next_out;
    // Room left in the declared size: capacity 0x50000 with 0x40000 written leaves 0x10000, less
    // than a slice.
    const uint32_t room = capacity_ - static_cast<uint32_t>(stream_.total_out);
    stream_.avail_out = room < kOutputSlice ? room : kOutputSlice;
    stream_.next_in = const_cast<Bytef*>(input_ + consumed_);
    stream_.avail_in = offered;
    const int result = inflate(&stream_, Z_NO_FLUSH);
    const uint32_t took = offered - stream_.avail_in;
    // Measured from next_out so the CRC covers exactly the bytes this call wrote.
    const uint32_t produced = static_cast<uint32_t>(stream_.next_out - before);
    runningCrc_ = Crc32(runningCrc_, before, produced);
    consumed_ += took;
    taken += took;
    if (result == Z_STREAM_END) {
      FinishDecompress();
      return taken;
    }
    if (result != Z_OK) {
      FailDecompress(result);
      return taken;
    }
    // With input left beyond this step's limit the codec waits for Continue; otherwise zlib is
    // asked again, and a stream that cannot end with what it has reports no progress.
    if (inputSize_ - consumed_ != 0 && taken >= limit) return taken;
  }
}

void MemoryCodec::FinishDecompress() {
  // total_out is read before inflateEnd frees zlib's state.
  outputSize_ = static_cast<uint32_t>(stream_.total_out);
  const int ended = inflateEnd(&stream_);
  streamLive_ = false;
  if (ended != Z_OK) {
    state_ = ZlibResultToCode(ended);
    return;
  }
  // Done needs both the matching CRC and exactly the declared size; a short output with the right
  // CRC is still bad data.
  state_ = (runningCrc_ == expectedCrc_ && outputSize_ == capacity_) ? kDone : kErrBadData;
}

void MemoryCodec::FailDecompress(int zlibResult) {
  EndStream();
  // A preset dictionary, data cut short (no progress with all input used) and data that does not
  // fit the declared size (no progress with the output full) are all malformed input.
  if (zlibResult == Z_NEED_DICT || zlibResult == Z_BUF_ERROR) {
    state_ = kErrBadData;
  } else {
    state_ = ZlibResultToCode(zlibResult);
  }
}

uint32_t MemoryCodec::Continue(uint32_t limit) {
  // Idle, done and failed codecs are left as they are and report 0 bytes.
  if (state_ != kSetUp && state_ != kRunning) return 0;
  // mode_ of the job set up last chooses the step.
  return mode_ == kCompress ? StepCompress(limit) : StepDecompress(limit);
}
