/*
 * Tests File against game files written into a fresh temporary data root, so every path resolves
 * under a folder that each test creates and removes. Whole-file loads are checked first: lookup by
 * backslash paths that ignore case, and Close putting the object back to idle. Compressed files
 * must come back decompressed only when kFileDecompress is set, and damaged ones must be rejected.
 * Stepwise reading through Open and ReadStep is checked, and so is saving to the backup drive.
 * Data comes from a seeded mt19937, so the same seed always gives the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "io/File.h"
#include "io/TempDataRoot.h"
#include "tools/datagen/CompressWriters.h"

using datagen::Bytes;

namespace {

// Random letters a to h: text that compresses well.
Bytes LetterText(size_t size, uint32_t seed = 1) {
  std::mt19937 random(seed);
  Bytes data(size);
  // Taking the value modulo 8 leaves only eight byte values, so deflate shrinks the text well.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>('a' + random() % 8);
  return data;
}

// The fixed seed and the full byte range give repeatable data that deflate can barely shrink, so
// its stream stays about as long as the data.
Bytes Noise(size_t size) {
  std::mt19937 random(99);
  Bytes data(size);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

Bytes FileContents(const File& file) {
  const uint8_t* data = static_cast<const uint8_t*>(file.GetData());
  // A null buffer gives empty Bytes, so a failed or closed file can be compared without reading
  // through null.
  return data == nullptr ? Bytes() : Bytes(data, data + file.GetSize());
}

}  // namespace

TEST(File, LoadSyncReadsTheWholeFileByItsWindowsName) {
  TempDataRoot root;
  const Bytes data = LetterText(5000);
  root.Write("Game\\Data\\Sample.bin", data);

  File file;
  // The path differs in case from the one written, yet the load succeeds, while GetPath keeps the
  // caller's spelling.
  ASSERT_EQ(file.LoadSync("GAME\\data\\sample.BIN", 0), 1);
  EXPECT_EQ(file.GetStatus(), kFileDone);
  EXPECT_EQ(file.GetSize(), 5000);
  EXPECT_STREQ(file.GetPath(), "GAME\\data\\sample.BIN");
  EXPECT_EQ(FileContents(file), data);

  // Close clears the path and data, and resets the size to -1 rather than 0.
  file.Close();
  EXPECT_EQ(file.GetStatus(), kFileIdle);
  EXPECT_EQ(file.GetData(), nullptr);
  EXPECT_EQ(file.GetSize(), -1);
  EXPECT_STREQ(file.GetPath(), "");
}

TEST(File, LoadSyncOfAMissingFileOrWithoutABufferFails) {
  TempDataRoot root;
  root.Write("there.bin", LetterText(10));
  File file;
  EXPECT_EQ(file.LoadSync("missing.bin", 0), 0);
  // With kFileBufferNone the load fails even for an existing file, and the next call shows that
  // the same File object still loads afterwards.
  EXPECT_EQ(file.LoadSync("there.bin", kFileBufferNone), 0);
  EXPECT_EQ(file.GetData(), nullptr);
  EXPECT_EQ(file.LoadSync("there.bin", 0), 1);
}

TEST(File, AnEmptyFileLoads) {
  TempDataRoot root;
  root.Write("empty.bin", Bytes());
  File file;
  // A zero-length file yields size 0 but still a non-null buffer, even with decompression asked
  // for.
  ASSERT_EQ(file.LoadSync("empty.bin", kFileDecompress), 1);
  EXPECT_EQ(file.GetSize(), 0);
  EXPECT_NE(file.GetData(), nullptr);
}

TEST(File, DeliversCompressedFilesUncompressedOnlyWhenAsked) {
  TempDataRoot root;
  const Bytes data = LetterText(200000, 4);
  datagen::GzipFields named;
  named.name = "original-name.bin";
  const Bytes emz = datagen::WriteEmz(data);
  const Bytes gzip = datagen::WriteGzip(data, named);
  // The gzip magic is followed by method 9, not 8 (deflate), so the bytes must pass through
  // unchanged.
  const Bytes notDeflate = {0x1F, 0x8B, 0x09, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const Bytes tiny = {'#', 'E', 'M'};

  struct Case {
    const char* what;
    Bytes file;
    uint32_t flags;
    Bytes expected;
  };
  const Case cases[] = {
      {"emz", emz, kFileDecompress, data},
      {"gzip with a name field", gzip, kFileDecompress, data},
      {"emz without the flag", emz, 0, emz},
      {"1F 8B without 08", notDeflate, kFileDecompress, notDeflate},
      {"shorter than 4 bytes", tiny, kFileDecompress, tiny},
  };
  // Each case overwrites case.bin and uses a fresh File, so no state carries from one case to the
  // next.
  for (const Case& c : cases) {
    root.Write("case.bin", c.file);
    File file;
    ASSERT_EQ(file.LoadSync("case.bin", c.flags), 1) << c.what;
    EXPECT_EQ(file.GetSize(), static_cast<int32_t>(c.expected.size())) << c.what;
    EXPECT_TRUE(FileContents(file) == c.expected) << c.what;
  }
}

TEST(File, RejectsDamagedCompressedFiles) {
  TempDataRoot root;
  const Bytes data = LetterText(100000, 5);
  const Bytes emz = datagen::WriteEmz(data);
  // Works on a copy and writes four bytes in host order; offset 4 holds the emz CRC and offset 8
  // the declared size, which is 100000 here.
  auto patched = [](Bytes bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  datagen::GzipFields longName;
  longName.name = std::string(300, 'n');  // the header ends beyond the 256 bytes sniffed

  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"wrong crc", patched(emz, 4, 0x12345678)},
      {"stream cut short", Bytes(emz.begin(), emz.end() - 100)},
      {"declared size too large", patched(emz, 8, 100001)},
      {"declared size too small", patched(emz, 8, 99999)},
      {"emz header cut short", Bytes(emz.begin(), emz.begin() + 10)},
      {"gzip header beyond the sniffed bytes", datagen::WriteGzip(data, longName)},
      {"gzip without trailer", Bytes{0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 3}},
  };
  for (const Case& c : cases) {
    root.Write("bad.emz", c.file);
    File file;
    EXPECT_EQ(file.LoadSync("bad.emz", kFileDecompress), 0) << c.what;
  }
}

TEST(File, AWrongCrcFailsOnlyAfterTheLastByte) {
  TempDataRoot root;
  Bytes emz = datagen::WriteEmz(Noise(1500000));
  // Flipping one bit of the stored CRC leaves the stream intact, so the mismatch can only show
  // once all output is produced.
  emz[4] ^= 1;
  root.Write("noise.emz", emz);

  File file;
  // The first Open leaves the size unknown at -1, and passing the returned flags to a second Open
  // makes the size known.
  ASSERT_EQ(file.Open("noise.emz", kFileDecompress), 1);
  EXPECT_EQ(file.GetStatus(), kFileOpened);
  EXPECT_EQ(file.GetSize(), -1);  // not ready at the first open
  ASSERT_EQ(file.Open("noise.emz", file.GetFlags()), 1);
  EXPECT_EQ(file.GetStatus(), kFileReady);
  EXPECT_EQ(file.GetSize(), 1500000);

  uint32_t produced = 0;
  int steps = 0;
  int32_t status;
  do {
    // ReadStep takes the budget in and gives back the bytes it produced: 1048576 in the first
    // step, then the remaining 451424, for 1500000 in two steps, and the CRC check fails only at
    // the end.
    uint32_t budget = 0x100000;
    status = file.ReadStep(&budget);
    produced += budget;
    ++steps;
  } while (status == kFileTransferring);
  EXPECT_EQ(status, kFileFailed);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(produced, 1500000u);
}

TEST(File, SaveSyncWritesTheCallersDataUnderTheBackupDrive) {
  TempDataRoot root;
  const Bytes data = LetterText(3000, 8);
  File writer;
  // The d: drive maps to the backup folder under the data root, and the data is written from the
  // caller's buffer.
  ASSERT_EQ(writer.SaveSync("d:\\bookkeeping.bin", data.data(), 3000), 1);
  EXPECT_EQ(writer.GetData(), data.data());  // never copied

  Bytes written;
  ASSERT_TRUE(datagen::ReadHostFile((root.Root() / "backup" / "bookkeeping.bin").string(),
                                    &written));
  EXPECT_EQ(written, data);

  File reader;
  // Reading back through D: in capitals finds the same file, so drive letters also ignore case.
  ASSERT_EQ(reader.LoadSync("D:\\BOOKKEEPING.BIN", 0), 1);
  EXPECT_EQ(FileContents(reader), data);
  // q: maps to no folder, so the save fails.
  EXPECT_EQ(writer.SaveSync("q:\\nowhere.bin", data.data(), 3000), 0);
}
