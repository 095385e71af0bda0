#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/system/Thread.h"
#include "sound/CriFsDecompressor.h"
#include "sound/CriLosslessDecompLayla.h"
#include "sound/KitTestSupport.h"
#include "sound/LaylaDecode.h"
#include "tools/datagen/LaylaCompressor.h"

using datagen::Bytes;

namespace {

// Writes codes as the decoder reads them: a big-endian bit string that is then laid out
// backwards in the stream.
class CodeWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
  }
  void Literal(uint8_t byte) {
    Bits(0, 1);
    Bits(byte, 8);
  }
  // The stream bytes, last byte read first.
  Bytes Stream() const {
    Bytes bytes((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i) {
      if (bits_[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return Bytes(bytes.rbegin(), bytes.rend());
  }

 private:
  std::vector<int> bits_;
};

Bytes Sample(const char* kind, size_t size) {
  std::mt19937 random(7);
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) {
    if (std::strcmp(kind, "noise") == 0) data[i] = static_cast<uint8_t>(random());
    if (std::strcmp(kind, "zeros") == 0) data[i] = 0;
    if (std::strcmp(kind, "text") == 0) data[i] = "the quick brown fox jumps "[random() % 26];
    if (std::strcmp(kind, "pattern") == 0) data[i] = static_cast<uint8_t>((i * 7) % 13);
    if (std::strcmp(kind, "ramp") == 0) data[i] = static_cast<uint8_t>(i / 300);
  }
  return data;
}

// Decodes an entry the way the archive reader does: in place in a buffer of the full size.
Bytes DecodeInPlace(const Bytes& entry, size_t size) {
  TestHeap heap;
  Bytes buffer(size, 0xEE);
  std::memcpy(buffer.data(), entry.data(), entry.size());
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(heap.get());
  const int64_t result = decoder->Decompress(buffer.data(), static_cast<uint32_t>(entry.size()),
                                             buffer.data(), static_cast<uint32_t>(size));
  decoder->Destroy();
  if (result != static_cast<int64_t>(size)) return {};
  return buffer;
}

}  // namespace

TEST(Layla, RoundTripsThroughOurCompressor) {
  struct Case {
    const char* kind;
    size_t size;
  };
  const Case cases[] = {{"zeros", 5000},   {"text", 20000},  {"pattern", 9000},
                        {"ramp", 70000},   {"zeros", 1000},  {"pattern", 700}};
  for (const Case& c : cases) {
    const Bytes data = Sample(c.kind, c.size);
    const Bytes entry = datagen::LaylaCompress(data);
    ASSERT_FALSE(entry.empty()) << c.kind << " " << c.size;
    EXPECT_LT(entry.size(), data.size());
    EXPECT_EQ(CriLosslessDecompLayla::GetDecompressedSize(entry.data(), 16), data.size());
    EXPECT_EQ(DecodeInPlace(entry, data.size()), data) << c.kind << " " << c.size;
  }
}

TEST(Layla, IncompressibleDataIsLeftAlone) {
  EXPECT_TRUE(datagen::LaylaCompress(Sample("noise", 4000)).empty());
  EXPECT_TRUE(datagen::LaylaCompress(Sample("zeros", 256)).empty());
}

TEST(Layla, VerifyComparesLiteralsWithTheDestination) {
  const Bytes data = Sample("text", 3000);
  const Bytes entry = datagen::LaylaCompress(data);
  ASSERT_FALSE(entry.empty());
  TestHeap heap;
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(heap.get());
  Bytes same = data;
  EXPECT_EQ(decoder->Verify(entry.data(), static_cast<uint32_t>(entry.size()), same.data(),
                            static_cast<uint32_t>(same.size())),
            static_cast<int64_t>(data.size()));
  Bytes changed = data;
  changed[2999] ^= 0x55;  // the first literal decoded is the last byte
  EXPECT_EQ(decoder->Verify(entry.data(), static_cast<uint32_t>(entry.size()), changed.data(),
                            static_cast<uint32_t>(changed.size())),
            -1);
  decoder->Destroy();
}

TEST(Layla, CodedSizeZeroWritesNothing) {
  Bytes entry(16 + 256, 0x11);
  std::memset(entry.data() + 8, 0, 8);
  Bytes out(512, 0x22);
  TestHeap heap;
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(heap.get());
  EXPECT_EQ(decoder->Decompress(entry.data(), static_cast<uint32_t>(entry.size()), out.data(),
                                static_cast<uint32_t>(out.size())),
            0);
  EXPECT_EQ(out, Bytes(512, 0x22));
  decoder->Destroy();
}

TEST(Layla, BackReferencesAndLengthCodes) {
  // Three literals, then offset 0 length 3: the three bytes just above repeat.
  CodeWriter codes;
  codes.Literal('c');
  codes.Literal('b');
  codes.Literal('a');
  codes.Bits(1, 1);
  codes.Bits(0, 13);
  codes.Bits(0, 2);
  Bytes stream = codes.Stream();
  Bytes out(6, 0);
  ASSERT_EQ(LaylaDecode(stream.data(), stream.data() + stream.size(), out.data(), 6), 6);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abcabc");

  // Length code 3, 7, 31, 255, 10 copies 309 bytes.
  CodeWriter longCopy;
  longCopy.Literal('z');
  longCopy.Literal('y');
  longCopy.Literal('x');
  longCopy.Bits(1, 1);
  longCopy.Bits(0, 13);
  longCopy.Bits(3, 2);
  longCopy.Bits(7, 3);
  longCopy.Bits(31, 5);
  longCopy.Bits(255, 8);
  longCopy.Bits(10, 8);
  stream = longCopy.Stream();
  Bytes longOut(312, 0);
  ASSERT_EQ(LaylaDecode(stream.data(), stream.data() + stream.size(), longOut.data(), 312), 312);
  EXPECT_EQ(longOut[0], 'x');
  EXPECT_EQ(longOut[1], 'y');
  EXPECT_EQ(longOut[2], 'z');
  EXPECT_EQ(longOut[3], 'x');

  // One byte short of output: the copy would run below the output's start.
  Bytes shortOut(311, 0);
  EXPECT_EQ(LaylaDecode(stream.data(), stream.data() + stream.size(), shortOut.data(), 311), 0);
}

TEST(Layla, MalformedStreamsStopWithZero) {
  // A copy from above the output's end.
  CodeWriter far;
  far.Literal('a');
  far.Bits(1, 1);
  far.Bits(100, 13);
  far.Bits(0, 2);
  Bytes stream = far.Stream();
  Bytes out(4, 0);
  EXPECT_EQ(LaylaDecode(stream.data(), stream.data() + stream.size(), out.data(), 4), 0);
  // A stream that runs out before the output is complete.
  CodeWriter shortStream;
  shortStream.Literal('a');
  stream = shortStream.Stream();
  Bytes more(8, 0);
  EXPECT_EQ(LaylaDecode(stream.data(), stream.data() + stream.size(), more.data(), 8), 0);
}

TEST(Layla, OutputOvertakingTheInputStops) {
  // Three literals and a copy of 309 bytes: nine bytes of stream make 312 bytes of output.
  CodeWriter codes;
  codes.Literal('z');
  codes.Literal('y');
  codes.Literal('x');
  codes.Bits(1, 1);
  codes.Bits(0, 13);
  codes.Bits(3, 2);
  codes.Bits(7, 3);
  codes.Bits(31, 5);
  codes.Bits(255, 8);
  codes.Bits(10, 8);
  const Bytes stream = codes.Stream();
  Bytes buffer(450, 0);
  std::memcpy(buffer.data() + 100, stream.data(), stream.size());
  const uint8_t* end = buffer.data() + 100 + stream.size();
  // In place, the copy would write below the stream's unread start: the guard stops it.
  EXPECT_EQ(LaylaDecode(buffer.data(), end, buffer.data() + 50, 312), 0);
  // With the output above everything read there is no conflict.
  EXPECT_EQ(LaylaDecode(buffer.data(), end, buffer.data() + 120, 312), 312);
  EXPECT_EQ(buffer[120], 'x');
}

TEST(Layla, DecompressorJobRunsInPlaceOnItsWorker) {
  KitMessages messages;
  TestHeap heap;
  int32_t error = 0;
  CriFsDecompressor* job = CriFsDecompressor::Create(heap.get(), error);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->IsBusy(), 0);
  const Bytes data = Sample("text", 50000);
  const Bytes entry = datagen::LaylaCompress(data);
  Bytes buffer(data.size());
  std::memcpy(buffer.data(), entry.data(), entry.size());
  ASSERT_EQ(job->Start(buffer.data(), static_cast<uint32_t>(entry.size()),
                       static_cast<uint32_t>(buffer.size())),
            0);
  EXPECT_EQ(job->Start(buffer.data(), 1, 1), -1);
  while (job->IsBusy() == 1) platform::Sleep(1);
  int64_t result = 0;
  EXPECT_FALSE(job->TakeResult(nullptr, &result));
  ASSERT_TRUE(job->TakeResult(buffer.data(), &result));
  EXPECT_EQ(result, static_cast<int64_t>(data.size()));
  EXPECT_EQ(buffer, data);
  job->Destroy();
  EXPECT_EQ(heap->GetUsedBlockCount(), 0u);
}

// A decode whose decoder cannot be allocated fails once; taking that result clears the error,
// so the next entry of the same archive decodes.
TEST(Layla, ADecoderThatCannotBeAllocatedFailsOnlyItsOwnDecode) {
  KitMessages messages;
  TestHeap heap(1u << 20);
  int32_t error = 0;
  CriFsDecompressor* job = CriFsDecompressor::Create(heap.get(), error);
  ASSERT_NE(job, nullptr);
  const Bytes data = Sample("text", 5000);
  const Bytes entry = datagen::LaylaCompress(data);
  Bytes buffer(data.size());
  std::memcpy(buffer.data(), entry.data(), entry.size());

  std::vector<void*> hoard;
  while (void* block = heap->Alloc(64, "hoard")) hoard.push_back(block);
  ASSERT_EQ(job->Start(buffer.data(), static_cast<uint32_t>(entry.size()),
                       static_cast<uint32_t>(buffer.size())),
            0);
  while (job->IsBusy() == 1) platform::Sleep(1);
  int64_t result = 1;
  ASSERT_TRUE(job->TakeResult(buffer.data(), &result));
  EXPECT_LE(result, 0);
  for (void* block : hoard) heap->Free(block);

  EXPECT_EQ(job->IsBusy(), 0);
  ASSERT_EQ(job->Start(buffer.data(), static_cast<uint32_t>(entry.size()),
                       static_cast<uint32_t>(buffer.size())),
            0);
  while (job->IsBusy() == 1) platform::Sleep(1);
  ASSERT_TRUE(job->TakeResult(buffer.data(), &result));
  EXPECT_EQ(result, static_cast<int64_t>(data.size()));
  EXPECT_EQ(buffer, data);
  job->Destroy();
}

// A whole compressed entry written byte by byte: the 16-byte header (coded size 6 and stream size
// 6, little-endian), six stream bytes and the 256 raw bytes. The stream, read from its last byte
// as one bit string, is 0 01100011, 0 01100010, 0 01100001 (literals 'c', 'b', 'a' from the top
// down), 1 0000000000000 00 (offset 0, length code 0: 3 bytes), then five bits of padding:
// 0x31 0x98 0x8C 0x30 0x00 0x00, stored backwards.
TEST(Layla, HandWrittenEntryDecodes) {
  Bytes entry = {'V', 'X', 0, 0, 0, 0, 0, 0,  // magic, not checked
                 6, 0, 0, 0, 6, 0, 0, 0,      // coded size, stream size
                 0x00, 0x00, 0x30, 0x8C, 0x98, 0x31};
  for (int i = 0; i < 256; ++i) entry.push_back(static_cast<uint8_t>(255 - i));
  ASSERT_EQ(entry.size(), 278u);
  TestHeap heap;
  CriLosslessDecompLayla* decoder = CriLosslessDecompLayla::Create(heap.get());
  EXPECT_EQ(decoder->GetDecompressedSize(entry.data(), 16), 262u);
  Bytes out(262, 0xEE);
  ASSERT_EQ(decoder->Decompress(entry.data(), static_cast<uint32_t>(entry.size()), out.data(),
                                static_cast<uint32_t>(out.size())),
            262);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], 255 - i) << i;
  EXPECT_EQ(std::string(out.begin() + 256, out.end()), "abcabc");
  // Verifying against the same result succeeds; one literal changed is a mismatch.
  EXPECT_EQ(decoder->Verify(entry.data(), static_cast<uint32_t>(entry.size()), out.data(),
                            static_cast<uint32_t>(out.size())),
            262);
  out[259] = 'x';
  EXPECT_EQ(decoder->Verify(entry.data(), static_cast<uint32_t>(entry.size()), out.data(),
                            static_cast<uint32_t>(out.size())),
            -1);
  decoder->Destroy();
}
