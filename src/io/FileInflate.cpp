// Decompression while a file is read: the sniff at open and the inflate steps, all through the
// shared staging block under its lock.
#include <zlib.h>

#include <cstddef>
#include <new>

#include "io/CompressedForms.h"
#include "io/Crc32.h"
#include "io/File.h"
#include "io/StagingBuffer.h"
#include "io/Zlib.h"
#include "platform/system/HostFile.h"

// The decompression state a compressed File owns.
struct FileInflate {
  z_stream stream;
  uint32_t expectedCrc;
  uint32_t runningCrc;
  uint64_t endOffset;   // end of the compressed data in the file
  uint64_t nextOffset;  // file offset of the next compressed byte
  bool refused;         // a header this reader cannot take: the transfer fails
};

namespace {

constexpr uint32_t kSniffSize = 256;

}  // namespace

int32_t File::DetectCompression() {
  platform::ScopedLock lock(StagingLock());
  uint8_t* staging = StagingBlock();
  const int64_t read = platform::ReadHostFileAt(handle_, staging, kSniffSize, 0);
  if (read < 4) return 0;
  const size_t sniffed = static_cast<size_t>(read);
  const bool emz = IsEmzData(staging, sniffed);
  if (!emz && !IsGzipData(staging, sniffed)) return 0;

  FileInflate* state = new (std::nothrow) FileInflate{};
  if (state == nullptr) return 0;
  state->stream.zalloc = ZlibAlloc;
  state->stream.zfree = ZlibFree;
  if (inflateInit2(&state->stream, -15) != Z_OK) {
    inflateEnd(&state->stream);
    delete state;
    return 0;
  }
  const int64_t fileSize = platform::HostFileSize(handle_);
  state->endOffset = fileSize < 0 ? 0 : static_cast<uint64_t>(fileSize);
  state->runningCrc = 0;
  totalSize_ = 0;
  if (emz) {
    if (sniffed < kEmzHeaderSize) {
      state->refused = true;
    } else {
      state->nextOffset = kEmzHeaderSize;
      state->expectedCrc = LoadLittleU32(staging + offsetof(EmzHeader, crc));
      totalSize_ = LoadLittleU32(staging + offsetof(EmzHeader, size));
    }
  } else {
    // The header must end inside the bytes read, and the trailer must follow it.
    const uint32_t header = GzipHeaderSize(staging, sniffed);
    uint8_t trailer[kGzipTrailerSize];
    if (header == 0 || state->endOffset < uint64_t{header} + kGzipTrailerSize ||
        platform::ReadHostFileAt(handle_, trailer, kGzipTrailerSize,
                                 state->endOffset - kGzipTrailerSize) != kGzipTrailerSize) {
      state->refused = true;
    } else {
      state->nextOffset = header;
      state->expectedCrc = LoadLittleU32(trailer);
      totalSize_ = LoadLittleU32(trailer + 4);
      state->endOffset -= kGzipTrailerSize;
    }
  }
  // Sizes are reported as signed words, so a larger declared size cannot be delivered.
  if (totalSize_ > 0x7FFFFFFFu) {
    state->refused = true;
    totalSize_ = 0;
  }
  inflate_ = state;
  return 1;
}

void File::EndInflate() {
  if (inflate_ == nullptr) return;
  inflateEnd(&inflate_->stream);
  delete inflate_;
  inflate_ = nullptr;
}

int32_t File::InflateStep(uint32_t* budget) {
  platform::ScopedLock lock(StagingLock());
  FileInflate& state = *inflate_;
  uint64_t limit = state.endOffset > state.nextOffset ? state.endOffset - state.nextOffset : 0;
  if (limit > *budget) limit = *budget;
  *budget = 0;
  if (state.refused) {
    EndInflate();
    return FailTransfer();
  }

  uint8_t* staging = StagingBlock();
  uint8_t* output = static_cast<uint8_t*>(DataBlockPointer(buffer_));
  state.stream.next_out = output + bytesDone_;
  state.stream.avail_out = totalSize_ - bytesDone_;
  uint64_t read = 0;
  while (read < limit) {
    const uint64_t rest = limit - read;
    const uint32_t piece = rest < kStagingSize ? static_cast<uint32_t>(rest) : kStagingSize;
    if (platform::ReadHostFileAt(handle_, staging, piece, state.nextOffset) != piece) {
      EndInflate();
      return FailTransfer();
    }
    state.nextOffset += piece;
    read += piece;
    state.stream.next_in = staging;
    state.stream.avail_in = piece;
    int result;
    do {
      Bytef* before = state.stream.next_out;
      result = inflate(&state.stream, Z_NO_FLUSH);
      const uint32_t made = static_cast<uint32_t>(state.stream.next_out - before);
      state.runningCrc = Crc32(state.runningCrc, before, made);
      bytesDone_ += made;
      *budget += made;
    } while (result == Z_OK && state.stream.avail_in != 0);

    if (result == Z_STREAM_END) {
      // The data must match its CRC-32 and fill the size the header declared.
      const bool whole = state.runningCrc == state.expectedCrc && bytesDone_ == totalSize_;
      EndInflate();
      if (!whole) return FailTransfer();
      SetStatus(kFileDone);
      return kFileDone;
    }
    if (result != Z_OK) {
      EndInflate();
      return FailTransfer();
    }
  }
  // Every compressed byte read and still no end of stream: the data is cut short.
  if (state.nextOffset >= state.endOffset) {
    EndInflate();
    return FailTransfer();
  }
  SetStatus(kFileTransferring);
  return kFileTransferring;
}
