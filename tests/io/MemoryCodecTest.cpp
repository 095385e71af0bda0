/*
 * Tests MemoryCodec, which compresses to and decompresses from memory in two formats: emz, with a
 * 16-byte header of magic, CRC, size and data offset, and standard gzip. Codec owns one codec from
 * Create and releases it when it goes out of scope. The Compress and Decompress helpers each run a
 * one-shot job and copy out the result. Gunzip decodes with zlib directly, as an independent check
 * that the gzip output is standard. The malformed-input cases must each fail with kErrFailure and
 * leave the state at kErrBadData.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "io/CompressedForms.h"
#include "io/MemoryCodec.h"
#include "io/Zlib.h"
#include "tools/datagen/CompressWriters.h"

using datagen::Bytes;

namespace {

// Text-like data that compresses well but not trivially.
Bytes SampleData(size_t size, uint32_t seed = 1) {
  std::mt19937 random(seed);
  Bytes data(size);
  // Six letters make data that deflate shrinks, but not to almost nothing.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>('a' + random() % 6);
  return data;
}

Bytes NoiseData(size_t size) {
  // A fixed seed makes the noise the same on every run.
  std::mt19937 random(7);
  Bytes data(size);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

// Wraps a codec created by MemoryCodec::Create and calls Release on it in the destructor, so every
// test path frees it.
class Codec {
 public:
  Codec() : codec_(MemoryCodec::Create()) {}
  ~Codec() { codec_->Release(); }
  MemoryCodec* operator->() { return codec_; }
  // Copies GetOutputSize bytes starting at GetOutput, so it must be called only once a job has
  // produced output.
  Bytes Output() const {
    const uint8_t* out = static_cast<const uint8_t*>(codec_->GetOutput());
    return Bytes(out, out + codec_->GetOutputSize());
  }

 private:
  MemoryCodec* codec_;
};

// Fills *out only when the job returns kOk, so a failed job leaves the caller's buffer untouched;
// the state is read whatever the result.
Result Decompress(const Bytes& data, Bytes* out = nullptr, int32_t* state = nullptr) {
  Codec codec;
  const Result result = codec->Decompress(data.data(), static_cast<uint32_t>(data.size()), 0);
  if (state != nullptr) *state = codec->GetState();
  if (out != nullptr && result == kOk) *out = codec.Output();
  return result;
}

Bytes Compress(const Bytes& data, uint32_t flags) {
  Codec codec;
  EXPECT_EQ(codec->Compress(data.data(), static_cast<uint32_t>(data.size()), flags), kOk);
  EXPECT_EQ(codec->GetState(), MemoryCodec::kDone);
  return codec.Output();
}

// Standard gzip decoding by zlib, as any other tool would read our output.
Bytes Gunzip(const Bytes& data, size_t size) {
  Bytes out(size);
  z_stream stream{};
  // A window size of 15 plus 16 makes zlib accept only the gzip wrapper, so raw or zlib-wrapped
  // output would fail here.
  inflateInit2(&stream, 15 + 16);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH into a buffer of exactly the expected size requires the whole stream to end within
  // it.
  EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
  inflateEnd(&stream);
  return out;
}

}  // namespace

TEST(MemoryCodec, EmzRoundTripKeepsTheData) {
  const Bytes input = SampleData(100000);
  // The level goes into its own bit field: 9 is shifted by kLevelShift and OR-ed with kEmzOutput.
  const Bytes emz = Compress(input, MemoryCodec::kEmzOutput | 9 << MemoryCodec::kLevelShift);
  ASSERT_GE(emz.size(), 16u);
  EXPECT_EQ(std::memcmp(emz.data(), "#EMZ", 4), 0);
  // The emz header fields are little-endian: the CRC32 of the uncompressed data at 4, its size at
  // 8, and the data offset, 16, at 12.
  EXPECT_EQ(LoadLittleU32(emz.data() + 4), crc32(0, input.data(), 100000));
  EXPECT_EQ(LoadLittleU32(emz.data() + 8), 100000u);
  EXPECT_EQ(LoadLittleU32(emz.data() + 12), 16u);
  EXPECT_LT(emz.size(), input.size() / 2);

  Bytes output;
  ASSERT_EQ(Decompress(emz, &output), kOk);
  EXPECT_EQ(output, input);
}

TEST(MemoryCodec, GzipOutputIsStandardGzip) {
  const Bytes input = SampleData(70000);
  const Bytes gz = Compress(input, 0);
  // These ten bytes are the gzip magic, method 8, no flags, zero time, no extra flags and OS 0xFF;
  // the last four bytes of the file hold the uncompressed size.
  const uint8_t header[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF};
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(std::memcmp(gz.data(), header, 10), 0);
  EXPECT_EQ(LoadLittleU32(gz.data() + gz.size() - 4), 70000u);
  EXPECT_EQ(Gunzip(gz, input.size()), input);

  Bytes output;
  ASSERT_EQ(Decompress(gz, &output), kOk);
  EXPECT_EQ(output, input);
}

TEST(MemoryCodec, ReadsGzipWithEveryOptionalHeaderField) {
  const Bytes input = SampleData(5000, 3);
  datagen::GzipFields fields;
  fields.name = "event.bin";
  fields.comment = "made elsewhere";
  fields.extra = Bytes{1, 2, 3, 4, 5};
  // headerCrc asks for the gzip header CRC field (FHCRC) as well.
  fields.headerCrc = true;
  Bytes output;
  ASSERT_EQ(Decompress(datagen::WriteGzip(input, fields), &output), kOk);
  EXPECT_EQ(output, input);
}

TEST(MemoryCodec, RoundTripsEmptyAndIncompressibleData) {
  for (const Bytes& input : {Bytes(), NoiseData(1 << 20)}) {
    for (uint32_t flags : {0u, MemoryCodec::kEmzOutput}) {
      // The output starts with one byte, so an empty result must replace it rather than leave it
      // as it was.
      Bytes output{1};
      ASSERT_EQ(Decompress(Compress(input, flags), &output), kOk) << input.size() << " " << flags;
      EXPECT_EQ(output, input);
    }
  }
}

TEST(MemoryCodec, LevelsAboveNineCompressAtLevelSix) {
  const Bytes input = SampleData(50000, 5);
  // Levels 10 to 15 must produce exactly the level 6 bytes, and level 1 must differ, which shows
  // the level field is honoured.
  const Bytes six = Compress(input, 6 << MemoryCodec::kLevelShift);
  for (uint32_t level = 10; level <= 15; ++level) {
    EXPECT_EQ(Compress(input, level << MemoryCodec::kLevelShift), six) << level;
  }
  EXPECT_NE(Compress(input, 1 << MemoryCodec::kLevelShift), six);
}

TEST(MemoryCodec, OutputByHandleFallsBackToAPlainBlockBeforeTheHeapIsSetUp) {
  const Bytes input = SampleData(1000);
  Codec codec;
  // No heap is configured in this binary, so a by-handle output falls back to a plain block.
  ASSERT_EQ(codec->Compress(input.data(), 1000, MemoryCodec::kOutputByHandle), kOk);
  EXPECT_EQ(codec->GetMode(), MemoryCodec::kCompress);
  EXPECT_EQ(codec->GetInputSize(), 1000u);
  EXPECT_EQ(codec->GetInputConsumed(), 1000u);
  EXPECT_NE(codec->GetOutput(), nullptr);
  // A finished codec takes no further steps and no second job.
  EXPECT_EQ(codec->Continue(100), 0u);
  EXPECT_EQ(codec->Decompress(input.data(), 1000, 0), kErrFailure);
  EXPECT_EQ(codec->GetState(), MemoryCodec::kDone);
}

TEST(MemoryCodec, RejectsMalformedInputWithBadData) {
  const Bytes input = SampleData(20000, 9);
  const Bytes emz = datagen::WriteEmz(input);
  const Bytes gz = datagen::WriteGzip(input);
  datagen::GzipFields named;
  named.name = "name";

  struct Case {
    const char* what;
    Bytes data;
  };
  std::vector<Case> cases;
  // Works on a copy and stores the value little-endian at the given offset.
  auto with = [](Bytes data, size_t at, uint32_t value) {
    StoreLittleU32(data.data() + at, value);
    return data;
  };
  cases.push_back({"empty", Bytes()});
  cases.push_back({"emz header only partly there", Bytes(emz.begin(), emz.begin() + 10)});
  cases.push_back({"emz data offset past the end", with(emz, 12, 0xFF)});
  // A data offset of 4 points into the 16-byte header.
  cases.push_back({"emz data offset inside the header", with(emz, 12, 4)});
  cases.push_back({"emz wrong crc", with(emz, 4, LoadLittleU32(emz.data() + 4) ^ 1)});
  cases.push_back({"emz declared size too small", with(emz, 8, 19999)});
  cases.push_back({"emz declared size too large", with(emz, 8, 20001)});
  // 0x80000000 is negative when read as a signed 32-bit size.
  cases.push_back({"emz declared size negative", with(emz, 8, 0x80000000u)});
  cases.push_back({"emz stream cut short", Bytes(emz.begin(), emz.end() - 20)});
  cases.push_back({"not deflate", Bytes{0x1F, 0x8B, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  cases.push_back({"gzip without trailer", Bytes(gz.begin(), gz.begin() + 12)});
  // Flag 0x08 declares a name field, but the name has no terminating zero byte.
  cases.push_back({"gzip name without end", Bytes{0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}});
  // Flag 0x04 declares an extra field whose length bytes FF 7F give 32767, far beyond the bytes
  // present.
  cases.push_back({"gzip extra longer than the data", Bytes{0x1F, 0x8B, 0x08, 0x04, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}});
  cases.push_back({"gzip wrong size", with(gz, gz.size() - 4, 20001)});
  cases.push_back({"gzip garbage stream", with(gz, 12, 0xFFFFFFFF)});
  Bytes cutGz = datagen::WriteGzip(input, named);
  // The gzip trailer is eight bytes, so end minus 9 is the last byte of the deflate stream.
  cutGz.erase(cutGz.end() - 9);  // one byte of the deflate data
  cases.push_back({"gzip cut by one deflate byte", cutGz});

  for (const Case& c : cases) {
    int32_t state = 0;
    EXPECT_EQ(Decompress(c.data, nullptr, &state), kErrFailure) << c.what;
    EXPECT_EQ(state, kErrBadData) << c.what;
  }
  Codec codec;
  // Null input with a nonzero size is bad data, not a crash.
  EXPECT_EQ(codec->Decompress(nullptr, 100, 0), kErrFailure);
  EXPECT_EQ(codec->GetState(), kErrBadData);
}

TEST(ZlibResultToCode, MapsZlibResults) {
  EXPECT_EQ(ZlibResultToCode(Z_BUF_ERROR), kErrOpenFailure);
  EXPECT_EQ(ZlibResultToCode(Z_MEM_ERROR), kErrOutOfMemory);
  EXPECT_EQ(ZlibResultToCode(Z_DATA_ERROR), kErrBadData);
  EXPECT_EQ(ZlibResultToCode(Z_STREAM_ERROR), kErrFailure);
  EXPECT_EQ(ZlibResultToCode(Z_VERSION_ERROR), kErrFailure);
}
