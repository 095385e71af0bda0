/*
 * Tests the ADX header parser, the ADX block decoder, the segment streams and the AHX header
 * checks, using streams built by the datagen encoder and UTF writer as well as byte buffers
 * written by hand. Every decode follows one order: parse the header with AdxParseHeaderInfo, then
 * Reset, SetChannelCount, SetCoefficients and LoadHistory on an AdxDecoder, and finally
 * DecodeFrames from the header's data offset. The segment tests drive AdxMemoryStream and
 * AdxFileStream against small queue and source doubles that record what is pushed or consumed.
 * Other cases check the return codes for short or wrong input, and compare coefficients, offsets
 * and filter output with numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sound/AdxDecoder.h"
#include "sound/AdxHeader.h"
#include "sound/AdxStream.h"
#include "sound/AhxHeader.h"
#include "core/ByteOrder.h"
#include "sound/KitTestSupport.h"
#include "tools/datagen/AdxEncoder.h"
#include "tools/datagen/UtfWriter.h"

using datagen::AdxEncodeOptions;
using datagen::Bytes;

namespace {

// Decodes a whole stream as a voice would: header, coefficients, history, frames.
std::vector<std::vector<float>> DecodeAll(const Bytes& adx, AdxHeaderInfo* info) {
  // The parse must succeed before anything else, because every later step reads the channels,
  // cutoff, rate, history and data offset from info.
  EXPECT_EQ(AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), info), 0);
  AdxDecoder decoder;
  decoder.Reset();
  decoder.SetChannelCount(info->channels);
  decoder.SetCoefficients(info->cutoff, info->sampleRate);
  for (uint32_t c = 0; c < info->channels; ++c) {
    // Each channel's filter starts from the two past samples stored in the header instead of from
    // zero.
    decoder.LoadHistory(c, info->history[c][0], info->history[c][1]);
  }
  // DecodeFrames writes whole 32-sample blocks, so the last block can run past totalSamples. The
  // 64 spare samples per channel leave room for that, and the tail is trimmed at the end.
  std::vector<std::vector<float>> out(info->channels,
                                      std::vector<float>(info->totalSamples + 64));
  std::vector<float*> pointers;
  for (auto& channel : out) pointers.push_back(channel.data());
  uint32_t used = 0;
  const uint32_t produced = AdxDecoder::DecodeFrames(
      &decoder, info->totalSamples, adx.data() + info->dataOffset,
      static_cast<uint32_t>(adx.size() - info->dataOffset), &used, info->channels,
      pointers.data(), static_cast<uint32_t>(out[0].size()));
  // The count is only checked as at least totalSamples, because whole frames can overshoot it.
  EXPECT_GE(produced, info->totalSamples);
  for (auto& channel : out) channel.resize(info->totalSamples);
  return out;
}

// Largest error per block, measured against half the block's step.
void ExpectWithinBound(const Bytes& adx, const AdxHeaderInfo& info,
                       const std::vector<std::vector<float>>& input,
                       const std::vector<std::vector<float>>& output) {
  // A frame holds one 18-byte block for each channel, one after another. For stereo that makes 36
  // bytes.
  const uint32_t frameSize = info.channels * 18u;
  for (uint32_t c = 0; c < info.channels; ++c) {
    for (uint32_t i = 0; i < info.totalSamples; ++i) {
      // Sample i lies in frame i / 32, and channel c's block starts c * 18 bytes into that frame.
      // For example, stereo sample 70 on channel 1 is read from the block at dataOffset + 2 * 36 +
      // 18 = dataOffset + 90.
      const uint8_t* block = adx.data() + info.dataOffset + (i / 32) * frameSize + c * 18;
      // The step is the low 13 bits of the block's first big-endian word, plus one, over 32768. A
      // word of 0x0FFF gives 0.125, so errors up to 0.0625 are allowed, with 1e-5 extra for float
      // rounding.
      const float step = ((ReadBe16(block) & 0x1FFF) + 1) / 32768.0f;
      ASSERT_LE(std::fabs(input[c][i] - output[c][i]), step / 2 + 1e-5f)
          << "channel " << c << " sample " << i;
    }
  }
}

}  // namespace

TEST(Adx, EncoderOutputDecodesWithinTheCodecsBound) {
  struct Case {
    uint32_t channels;
    uint32_t rate;
    uint8_t version;
  };
  // The cases cover mono, stereo, a version-3 header at 44100 Hz, and four channels at 24000 Hz.
  for (const Case& c : {Case{1, 48000, 4}, Case{2, 48000, 4}, Case{2, 44100, 3}, Case{4, 24000, 4}}) {
    std::vector<std::vector<float>> input;
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      // Each channel gets its own frequency (440, 880, ...), so channels that were swapped or
      // mixed would fail the bound.
      input.push_back(datagen::MakeTone(440.0f * (ch + 1), 0.2f, 0.6f, c.rate));
    }
    AdxEncodeOptions options;
    options.sampleRate = c.rate;
    options.version = c.version;
    const Bytes adx = datagen::EncodeAdx(input, options);
    AdxHeaderInfo info;
    const auto output = DecodeAll(adx, &info);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.totalSamples, input[0].size());
    EXPECT_FALSE(info.HasLoop());
    ExpectWithinBound(adx, info, input, output);
  }
}

TEST(Adx, LoopRecordAndSegments) {
  const std::vector<float> tone = datagen::MakeTone(500.0f, 0.1f, 0.5f, 48000);
  AdxEncodeOptions options;
  options.loop = true;
  options.loopStart = 1000;  // rounded down to 992
  options.loopEnd = 4000;    // rounded up to 4000
  const Bytes adx = datagen::EncodeAdx({tone, tone}, options);
  AdxHeaderInfo info;
  ASSERT_EQ(AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), &info), 0);
  ASSERT_TRUE(info.HasLoop());
  EXPECT_EQ(info.loop.startSample, 992u);
  EXPECT_EQ(info.loop.endSample, 4000u);
  // Stereo frames are 36 bytes. The loop start of 992 samples is 31 frames in, which is 1116 bytes
  // after dataOffset, and the loop end of 4000 is 125 frames in, which is 4500 bytes.
  EXPECT_EQ(info.loop.startByte, info.dataOffset + 992u / 32 * 36);
  EXPECT_EQ(info.loop.endByte, info.dataOffset + 4000u / 32 * 36);

  // This queue double reports a free-entry count the test can set, records every push, and lets
  // the test choose what IsEmpty answers.
  class Queue : public AdxSegmentQueue {
   public:
    uint32_t GetFreeEntries() const override { return free; }
    void Push(uint64_t offset, uint32_t size) override { pushed.push_back({offset, size}); }
    bool IsEmpty() const override { return empty; }
    uint32_t free = 8;
    bool empty = false;
    std::vector<AdxSegment> pushed;
  } queue;
  AdxMemoryStream stream;
  stream.SetData(nullptr, adx.data(), static_cast<uint32_t>(adx.size()));
  // With eight free entries the first pass pushes two segments: the head from offset 0 up to the
  // loop start byte, then the loop segment starting there. The stream still reports three
  // segments.
  EXPECT_EQ(stream.Execute(queue), AdxSegmentFeeder::kRunning);
  ASSERT_EQ(stream.GetSegmentCount(), 3u);
  EXPECT_TRUE(stream.IsLooping());
  ASSERT_EQ(queue.pushed.size(), 2u);
  EXPECT_EQ(queue.pushed[0].offset, 0u);
  EXPECT_EQ(queue.pushed[0].size, info.loop.startByte);
  EXPECT_EQ(queue.pushed[1].offset, info.loop.startByte);
  // The loop segment comes again and again; the stream never ends.
  queue.free = 4;
  stream.Execute(queue);
  EXPECT_EQ(queue.pushed.size(), 2u);
  queue.free = 5;
  stream.Execute(queue);
  ASSERT_EQ(queue.pushed.size(), 4u);
  EXPECT_EQ(queue.pushed[3].offset, info.loop.startByte);
  EXPECT_FALSE(stream.IsEnded());
}

TEST(Adx, StreamWithoutLoopEndsWhenTheQueueEmpties) {
  const Bytes adx = datagen::EncodeAdx({datagen::MakeTone(300.0f, 0.05f, 0.5f, 48000)}, {});
  class Queue : public AdxSegmentQueue {
   public:
    uint32_t GetFreeEntries() const override { return 8; }
    void Push(uint64_t, uint32_t size) override { pushed += size; }
    bool IsEmpty() const override { return empty; }
    uint32_t pushed = 0;
    bool empty = false;
  } queue;
  AdxMemoryStream stream;
  stream.SetData(nullptr, adx.data(), static_cast<uint32_t>(adx.size()));
  // Without a loop, one Execute pushes every byte of the file, since the pushed sizes add up to
  // adx.size(). The stream is already ended but keeps reporting kRunning until the queue says it
  // is empty.
  EXPECT_EQ(stream.Execute(queue), AdxSegmentFeeder::kRunning);
  EXPECT_EQ(queue.pushed, adx.size());
  EXPECT_TRUE(stream.IsEnded());
  queue.empty = true;
  EXPECT_EQ(stream.Execute(queue), AdxSegmentFeeder::kFinished);
}

TEST(Adx, SegmentTablesUseAtMostThreeRows) {
  TestHeap heap;
  datagen::UtfWriter table("Segments");
  table.AddColumn("Data", datagen::kUtfData);
  table.AddColumn("Loop", datagen::kUtfU8);
  // The table has five rows. Their Data blobs hold 10 to 14 bytes, all equal to 1, and only row 1
  // has its Loop flag set.
  for (int i = 0; i < 5; ++i) {
    table.AddRow({datagen::UtfValue::Blob(Bytes(static_cast<size_t>(10 + i), 1)),
                  datagen::UtfValue::Number(i == 1 ? 1 : 0)});
  }
  const Bytes data = table.Build();
  AdxMemoryStream stream;
  stream.SetData(heap.get(), data.data(), static_cast<uint32_t>(data.size()));
  // Only the first three rows become segments. Segment 2 is the 12-byte blob, and segment offsets
  // point into the table's own bytes, where the blob bytes equal 1.
  ASSERT_EQ(stream.LoadSegmentTable(), 3u);
  EXPECT_EQ(stream.GetSegment(2).size, 12u);
  EXPECT_EQ(data[stream.GetSegment(0).offset], 1);
  EXPECT_TRUE(stream.IsLooping());
  EXPECT_EQ(stream.GetLoopSegment(), 1u);

  // From a file: forced looping keeps only segment 0; the table's bytes are consumed.
  class Source : public AdxStreamSource {
   public:
    // Peek hands out everything not yet consumed, and Consume moves past it. bytes_ is a
    // reference, so the table's bytes must outlive the source.
    explicit Source(const Bytes& bytes) : bytes_(bytes) {}
    uint32_t Peek(const uint8_t** data) override {
      *data = bytes_.data() + consumed;
      return static_cast<uint32_t>(bytes_.size() - consumed);
    }
    void Consume(uint32_t bytes) override { consumed += bytes; }
    uint32_t consumed = 0;

   private:
    const Bytes& bytes_;
  } source(data);
  AdxFileStream file;
  file.SetForcedLoop(true);
  // With forced looping, the file stream keeps a single segment, makes it the loop segment, and
  // consumes the whole table from the source.
  ASSERT_EQ(file.LoadSegmentTable(heap.get(), source), 1u);
  EXPECT_EQ(file.GetLoopSegment(), 0u);
  EXPECT_EQ(source.consumed, data.size());
}

TEST(Adx, HeaderReadersRefuseShortAndWrongData) {
  const Bytes adx = datagen::EncodeAdx({datagen::MakeTone(300.0f, 0.05f, 0.5f, 48000)}, {});
  AdxHeaderInfo info;
  // A 19-byte header still parses, returning 0 with the channel count filled in, while the version
  // part reports -1. At 15 bytes the whole parse fails with -1.
  EXPECT_EQ(AdxParseHeaderInfo(adx.data(), 19, &info), 0);
  EXPECT_EQ(info.versionResult, -1);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(AdxParseHeaderInfo(adx.data(), 15, &info), -1);
  Bytes wrong = adx;
  // Byte 1 belongs to the 0x80 0x00 signature seen in the hand-written stream below. Changing it
  // makes the parse return -2.
  wrong[1] = 0x01;
  EXPECT_EQ(AdxParseHeaderInfo(wrong.data(), static_cast<uint32_t>(wrong.size()), &info), -2);

  // The encoder writes a loop flag of 0 without a loop: refused, and "AINF" is looked for 4
  // bytes after the loop record's place.
  ASSERT_EQ(AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), &info), 0);
  EXPECT_EQ(info.loopResult, -2);
  EXPECT_EQ(info.ainfResult, -2);
  Bytes ainf = adx;
  // An AINF tag is placed at offset 36, and the big-endian word 24 bytes after the tag becomes
  // values[0], here 0x1234.
  std::memcpy(&ainf[36], "AINF", 4);
  ainf[36 + 24] = 0x12;
  ainf[36 + 25] = 0x34;
  ASSERT_EQ(AdxParseHeaderInfo(ainf.data(), static_cast<uint32_t>(ainf.size()), &info), 0);
  EXPECT_EQ(info.ainfResult, 0);
  EXPECT_EQ(info.ainf.values[0], 0x1234);
  // Cut to 64 bytes, the AINF record is reported short with -1, yet the main header still parses
  // and the cutoff stays 500.
  EXPECT_EQ(AdxParseHeaderInfo(ainf.data(), 64, &info), 0);
  EXPECT_EQ(info.ainfResult, -1);
  EXPECT_EQ(info.cutoff, 500);
}

// The data-offset field is 16 bits, its sum with 4 is not: 0xFFFD puts the frames at 65537,
// not at 1 (which would decode the header's bytes as audio).
TEST(Adx, TheDataOffsetIsWorkedOutBeyondSixteenBits) {
  // The 16 bytes use the same layout as the hand-written stream below: a 0x80 signature, the
  // 16-bit offset field in bytes 2 and 3, then encoding 3, 18-byte blocks, 4 bits per sample and
  // one channel.
  Bytes header(16, 0);
  header[0] = 0x80;
  header[2] = 0xFF;
  header[3] = 0xFD;
  header[4] = 3;
  header[5] = 18;
  header[6] = 4;
  header[7] = 1;
  AdxHeaderInfo info;
  // The parse succeeds on 16 bytes even though the offset of 65537 (0xFFFD + 4) points far past
  // the buffer.
  ASSERT_EQ(AdxParseHeaderInfo(header.data(), 16, &info), 0);
  EXPECT_EQ(info.dataOffset, 65537u);
  header[2] = 0x00;
  header[3] = 0x1C;
  // An offset field of 0x1C gives 0x1C + 4 = 32.
  ASSERT_EQ(AdxParseHeaderInfo(header.data(), 16, &info), 0);
  EXPECT_EQ(info.dataOffset, 32u);
}

TEST(Adx, FooterAndCoefficients) {
  Bytes footer(18, 0);
  footer[0] = 0x80;
  footer[1] = 0x01;
  footer[3] = 14;
  // The full 18-byte footer parses to 18. Fifteen bytes are too short and give -1, and clearing
  // byte 1 gives -2.
  EXPECT_EQ(AdxParseFooter(footer.data(), 18), 18);
  EXPECT_EQ(AdxParseFooter(footer.data(), 15), -1);
  footer[1] = 0;
  EXPECT_EQ(AdxParseFooter(footer.data(), 18), -2);

  AdxDecoder decoder;
  decoder.SetCoefficients(500, 48000);
  // The coefficients follow a = sqrt(2) - cos(2*pi*cutoff/rate), b = sqrt(2) - 1 and c = (a -
  // sqrt((a+b)(a-b))) / b. Coefficient 1 is trunc(8192c) and coefficient 2 is trunc(-4096c^2),
  // which for 500 Hz at 48000 Hz come to 7400 and -3342.
  const double a = std::sqrt(2.0) - std::cos(2.0 * M_PI * 500.0 / 48000.0);
  const double b = std::sqrt(2.0) - 1.0;
  const double c = (a - std::sqrt((a + b) * (a - b))) / b;
  EXPECT_EQ(decoder.GetCoefficient1(), static_cast<int16_t>(std::trunc(8192.0 * c)));
  EXPECT_EQ(decoder.GetCoefficient2(), static_cast<int16_t>(std::trunc(-4096.0 * c * c)));
  // A sample rate of 0 leaves coefficient 1 at 0.
  decoder.SetCoefficients(500, 0);
  EXPECT_EQ(decoder.GetCoefficient1(), 0);
}

TEST(Adx, BlocksNibblesAndEndMarks) {
  KitMessages messages;
  AdxDecoder decoder;
  decoder.Reset();
  decoder.SetChannelCount(1);
  // Two frames: scale 0x0FFF + 1 = 4096 / 32768 = 0.125, every nibble 8 (= -8); then an end block.
  Bytes blocks(36, 0x88);
  blocks[0] = 0x0F;
  blocks[1] = 0xFF;
  // The second block's header starts with 0x80, which marks the end. Decoding stops there after
  // one block: 32 samples and 18 bytes used.
  blocks[18] = 0x80;
  float samples[64] = {};
  float* out[1] = {samples};
  uint32_t used = 0;
  EXPECT_EQ(AdxDecoder::DecodeFrames(&decoder, 64, blocks.data(), 36, &used, 1, out, 64), 32u);
  EXPECT_EQ(used, 18u);
  // With zero history, each nibble of 8 reads as -8, and -8 * 0.125 gives -1.0.
  EXPECT_FLOAT_EQ(samples[0], -1.0f);
  EXPECT_FLOAT_EQ(samples[31], -1.0f);
  // Capacity and wanted samples limit the frames.
  decoder.Reset();
  decoder.SetChannelCount(1);
  Bytes plain(72, 0);
  float more[96] = {};
  float* moreOut[1] = {more};
  // Asking for 33 samples still decodes two whole frames, 64 samples.
  EXPECT_EQ(AdxDecoder::DecodeFrames(&decoder, 33, plain.data(), 72, &used, 1, moreOut, 96), 64u);
  // A capacity of 40 leaves room for only one 32-sample frame.
  EXPECT_EQ(AdxDecoder::DecodeFrames(&decoder, 96, plain.data(), 72, &used, 1, moreOut, 40), 32u);
  // Passing two channels to a decoder set up for one decodes nothing, and the message checked
  // below is recorded.
  EXPECT_EQ(AdxDecoder::DecodeFrames(&decoder, 96, plain.data(), 72, &used, 2, moreOut, 96), 0u);
  EXPECT_TRUE(messages.Has("E05122201A"));
}

TEST(Ahx, HeaderValidation) {
  KitMessages messages;
  auto header = [](uint8_t version, uint8_t channels, uint32_t rate) {
    // Byte 3 gives the header length after the first four bytes, bytes 8 to 11 hold the big-endian
    // rate, byte 15 sets the 100 samples that Decode returns, byte 18 is the version and byte 21
    // the record count.
    Bytes data(4 + 80, 0);
    data[0] = 0x80;
    data[3] = 80;
    data[4] = 0x11;
    data[7] = channels;
    data[8] = static_cast<uint8_t>(rate >> 24);
    data[9] = static_cast<uint8_t>(rate >> 16);
    data[10] = static_cast<uint8_t>(rate >> 8);
    data[11] = static_cast<uint8_t>(rate);
    data[15] = 100;
    data[18] = version;
    data[21] = 1;  // one 20-byte record
    return data;
  };
  uint32_t size = 0;
  AhxHeader parsed;
  Bytes good = header(6, 1, 22050);
  ASSERT_EQ(AhxParseHeader(good.data(), static_cast<uint32_t>(good.size()), &size, &parsed), 0);
  // The reported size is 4 + 80 = 84.
  EXPECT_EQ(size, 84u);
  EXPECT_EQ(parsed.recordCount, 1u);
  EXPECT_EQ(AhxParseHeader(good.data(), 83, &size, &parsed), -1);
  Bytes manyRecords = good;
  manyRecords[21] = 3;
  // Three records do not fit in the 84 bytes, so the parse fails with -1.
  EXPECT_EQ(AhxParseHeader(manyRecords.data(), 84, &size, &parsed), -1);

  AhxDecoder decoder;
  Bytes old = header(5, 1, 22050);
  // Start refuses version 5, two channels and a rate of 0, each with its own message.
  EXPECT_FALSE(decoder.Start(old.data(), static_cast<uint32_t>(old.size())));
  EXPECT_TRUE(messages.Has("E2008011105:Unsupported codec version. (AHX Decoder)"));
  Bytes stereo = header(6, 2, 22050);
  EXPECT_FALSE(decoder.Start(stereo.data(), static_cast<uint32_t>(stereo.size())));
  EXPECT_TRUE(messages.Has("E2008011107:Can not decode multichannel AHX data."));
  Bytes noRate = header(6, 1, 0);
  EXPECT_FALSE(decoder.Start(noRate.data(), static_cast<uint32_t>(noRate.size())));
  EXPECT_TRUE(messages.Has("E2008011106:Invalid AHX data."));

  ASSERT_TRUE(decoder.Start(good.data(), static_cast<uint32_t>(good.size())));
  float out[200];
  // out[0] is set to 1.0 first, so the zero checked below proves that Decode wrote silence.
  out[0] = 1.0f;
  // The decoder hands out the header's 100 samples as zeros, then reports that it is finished and
  // returns nothing more.
  EXPECT_EQ(decoder.Decode(0, out, 200), 100u);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_TRUE(decoder.IsFinished());
  EXPECT_EQ(decoder.Decode(0, out, 200), 0u);
}

// A version-4 mono header and one block written byte by byte, decoded with the history the header
// carries. The expected samples follow the prediction filter by hand: scale 4096 / 32768,
// k1 = 7400 / 4096 and k2 = -3342 / 4096 (500 Hz at 48000 Hz), history 16384 and -16384 read as
// +-16384 x 32769 x 2^-30.
TEST(Adx, HandWrittenStreamWithHistoryDecodesToTheFiltersSamples) {
  const Bytes adx = {
      0x80, 0x00, 0x00, 0x1C,              // signature; frames at 0x1C + 4 = 32
      0x03, 0x12, 0x04, 0x01,              // encoding 3, 18-byte blocks, 4 bits, 1 channel
      0x00, 0x00, 0xBB, 0x80,              // 48000 Hz
      0x00, 0x00, 0x00, 0x20,              // 32 samples
      0x01, 0xF4, 0x04, 0x00,              // cutoff 500 Hz, version 4, no scrambling
      0x00, 0x00, 0x00, 0x00,              // not read
      0x40, 0x00, 0xC0, 0x00,              // history: 16384, -16384
      0x00, 0x00, 0x00, 0x00,              // padding up to the frames
      0x0F, 0xFF, 0x1F, 0x78, 0x00, 0x00,  // scale 0x0FFF; nibbles 1, -1, 7, -8, then zeros
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  AdxHeaderInfo info;
  ASSERT_EQ(AdxParseHeaderInfo(adx.data(), static_cast<uint32_t>(adx.size()), &info), 0);
  EXPECT_EQ(info.dataOffset, 32);
  EXPECT_EQ(info.encoding, 3);
  EXPECT_EQ(info.blockSize, 18);
  EXPECT_EQ(info.bitsPerSample, 4);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sampleRate, 48000u);
  EXPECT_EQ(info.totalSamples, 32u);
  EXPECT_EQ(info.cutoff, 500);
  EXPECT_EQ(info.version, 4);
  EXPECT_EQ(info.flags, 0);
  ASSERT_EQ(info.historyResult, 0);
  EXPECT_EQ(info.history[0][0], 16384);
  EXPECT_EQ(info.history[0][1], -16384);
  EXPECT_FALSE(info.HasLoop());  // a data offset of 32 leaves no room for a loop record

  AdxDecoder decoder;
  decoder.Reset();
  decoder.SetChannelCount(1);
  decoder.SetCoefficients(info.cutoff, info.sampleRate);
  // These are the formula's values for 500 Hz at 48000 Hz.
  EXPECT_EQ(decoder.GetCoefficient1(), 7400);
  EXPECT_EQ(decoder.GetCoefficient2(), -3342);
  decoder.LoadHistory(0, info.history[0][0], info.history[0][1]);
  float s1 = 0;
  float s2 = 0;
  decoder.GetHistory(0, &s1, &s2);
  // The stored history value 16384 becomes 16384 * 32769 * 2^-30 = 0.50001526.
  EXPECT_FLOAT_EQ(s1, 0.50001526f);
  EXPECT_FLOAT_EQ(s2, -0.50001526f);

  float samples[32] = {};
  float* out[1] = {samples};
  uint32_t used = 0;
  ASSERT_EQ(AdxDecoder::DecodeFrames(&decoder, 32, adx.data() + info.dataOffset,
                                     static_cast<uint32_t>(adx.size()) - info.dataOffset, &used,
                                     1, out, 32),
            32u);
  EXPECT_EQ(used, 18u);
  // The first sample is nibble 1 * 0.125 + (7400/4096)(0.50001526) + (-3342/4096)(-0.50001526) =
  // 0.125 + 0.9033479 + 0.4079714 = 1.4363193.
  const float expected[] = {1.4363193f, 2.0619414f, 3.4282683f, 3.5112738f, 3.5464242f,
                            3.5422026f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(samples[i], expected[i], 2e-6f) << i;
  EXPECT_NEAR(samples[31], 0.8907779f, 2e-6f);
  // The history kept for the next block carries 32769 x 2^-34 on top of the last two samples.
  decoder.GetHistory(0, &s1, &s2);
  // The extra amount is 32769 * 2^-34, about 1.9074e-6, so the history is not exactly the last two
  // samples.
  EXPECT_NEAR(s1 - samples[31], 1.9074e-6f, 1.5e-7f);
  EXPECT_NEAR(s2 - samples[30], 1.9074e-6f, 1.5e-7f);
}
