/*
 * Mounts CPK archives through CriCpkCore and reads their entries through CpkFileReader, checking
 * name and ID lookup, stored and compressed reads, and the failures along the way. Each archive is
 * built in memory, either with CpkWriter or byte by byte, handed to a memory reader factory by
 * path, and mounted by stepping ExecuteMount until the core is ready or in error. Entries are then
 * looked up by name through the TOC or by ID through the ITOC, and read whole by a reader whose
 * status is polled until it completes. The core, the decompressor and a block-counting heap are
 * shared by each test; TearDown destroys the decompressor before the core, then expects no heap
 * block and no reader left alive. Error paths are checked by the text of the messages the kit
 * records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/audio/CriFsMemory.h"
#include "platform/system/Thread.h"
#include "sound/CpkFileReader.h"
#include "sound/CriCpkCore.h"
#include "sound/CriFsDecompressor.h"
#include "sound/HandBytes.h"
#include "sound/KitTestSupport.h"
#include "tools/datagen/CpkWriter.h"
#include "tools/datagen/UtfWriter.h"

using datagen::Bytes;
using datagen::CpkFileDef;
using datagen::CpkWriter;

namespace {

// Every seventh byte (indexes 0, 7, 14, ...) is one above the fill, so a read from a wrong offset
// shows: Content('a', 3000) holds 'b' at byte 7, which the restricted read below expects.
Bytes Content(char fill, size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(fill + (i % 7 == 0 ? 1 : 0));
  return data;
}

CpkWriter SampleArchive(bool itoc, bool sorted) {
  CpkWriter writer;
  writer.itoc = itoc;
  writer.sorted = sorted;
  writer.Add({"Sound", "Tone.adx", 42, Content('a', 3000), false, 7, "user"});
  writer.Add({"Sound", "Big.adx", 3, Content('b', 70000), false, 0, ""});
  writer.Add({"", "Packed.bin", 9, Content('c', 20000), true, 0, ""});
  writer.Add({"Voice/Deep", "line.adx", 100, Content('d', 500), false, 0, ""});
  return writer;
}

class CpkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The decompressor's error code is not checked; a failed creation would show up as a crash in
    // TearDown.
    core_ = CriCpkCore::Create(heap_.get());
    int32_t error = 0;
    decompressor_ = CriFsDecompressor::Create(heap_.get(), error);
  }
  void TearDown() override {
    decompressor_->Destroy();
    core_->Destroy();
    EXPECT_EQ(heap_->GetUsedBlockCount(), 0u);
    EXPECT_EQ(files_.GetLiveReaders(), 0u);
  }

  // Registers the archive and runs the mount to its end; returns the final state.
  int32_t Mount(const Bytes& archive, const char* path = "Battle\\System\\TEST.cpk") {
    // The factory reads from the bytes kept in archives_, which is why CorruptCompressedEntryFails
    // can flip a byte there after mounting and see it in the next read.
    archives_.push_back(archive);
    files_.AddFile(path, archives_.back().data(), archives_.back().size());
    int32_t error = 0;
    EXPECT_EQ(core_->Mount(&files_, path, 0, 0, error), 1);
    // At most 20 steps, so a mount that never settles returns its intermediate state instead of
    // hanging the test.
    for (int step = 0; step < 20 && !core_->IsReady() && !core_->IsError(); ++step) {
      core_->ExecuteMount(error);
    }
    return core_->GetState();
  }

  CpkArchiveRef Ref() { return {core_, decompressor_, "", heap_.get()}; }

  // Opens an entry and reads it whole; empty when that fails.
  Bytes ReadEntry(const char* path) {
    CpkFileReader reader(Ref());
    // A return of 0 alone is not a failure: an empty entry opens with size 0, so only the
    // kOpenError state ends the read here.
    if (reader.OpenEntry(path) <= 0 && reader.GetOpenState() == CpkFileReader::kOpenError) {
      return {};
    }
    platform::CriFsReader::Status status = reader.GetStatus();
    // Up to 5000 polls 1 ms apart, about five seconds, for a compressed entry to finish decoding.
    for (int i = 0; i < 5000 && status == platform::CriFsReader::kBusy; ++i) {
      platform::Sleep(1);
      status = reader.GetStatus();
    }
    if (status != platform::CriFsReader::kComplete) return {};
    Bytes data(reader.GetFileSize());
    reader.Read(data.data(), data.size());
    // The status after Read decides, so a read that fails part way returns an empty vector rather
    // than partial data.
    return reader.GetStatus() == platform::CriFsReader::kComplete ? data : Bytes();
  }

  KitMessages messages_;
  TestHeap heap_;
  platform::MemoryReaderFactory files_;
  std::vector<Bytes> archives_;
  CriCpkCore* core_ = nullptr;
  CriFsDecompressor* decompressor_ = nullptr;
};

}  // namespace

TEST_F(CpkTest, MountsAndFindsFilesByName) {
  // Both TOC orders must give the same lookups; Unmount at the end of each round lets the next
  // Mount start fresh.
  for (bool sorted : {true, false}) {
    SCOPED_TRACE(sorted);
    CpkWriter writer = SampleArchive(false, sorted);
    const Bytes archive = writer.Build();
    ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
    EXPECT_EQ(core_->GetFileCount(), 4u);
    EXPECT_FALSE(core_->HasItoc());
    CpkFileInfo info;
    ASSERT_TRUE(core_->FindFileByName(&info, "Sound/Tone.adx"));
    EXPECT_EQ(info.storedSize, 3000u);
    EXPECT_EQ(info.extractedSize, 3000u);
    EXPECT_EQ(info.position, writer.Layout()[0].position);
    // Lookup ignores letter case, takes backslash as slash and skips a leading separator.
    ASSERT_TRUE(core_->FindFileByName(&info, "\\sound\\big.ADX"));
    EXPECT_EQ(info.storedSize, 70000u);
    ASSERT_TRUE(core_->FindFileByName(&info, "/Packed.bin"));
    EXPECT_LT(info.storedSize, info.extractedSize);
    EXPECT_TRUE(core_->FindFileByName(&info, "voice/deep/LINE.adx"));
    EXPECT_FALSE(core_->FindFileByName(&info, "Sound/None.adx"));
    // A name without its directory does not match, and the failed lookup leaves storedSize at 0.
    EXPECT_FALSE(core_->FindFileByName(&info, "Tone.adx"));
    EXPECT_EQ(info.storedSize, 0u);
    CpkEntry entry;
    ASSERT_TRUE(core_->GetFileByIndex(&entry, 0));
    EXPECT_FALSE(core_->GetFileByIndex(&entry, 4));
    core_->Unmount();
  }
}

TEST_F(CpkTest, FindsFilesByIdThroughTheItoc) {
  CpkWriter writer = SampleArchive(true, true);
  const Bytes archive = writer.Build();
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  EXPECT_TRUE(core_->HasItoc());
  CpkFileInfo info;
  // IDs 3 (big: stored sizes in "DataH"), 9, 42 and 100 are laid out in ID order.
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t ids[] = {42, 3, 9, 100};
    ASSERT_TRUE(core_->FindFileById(&info, ids[i])) << ids[i];
    EXPECT_EQ(info.position, writer.Layout()[i].position) << ids[i];
    EXPECT_EQ(info.storedSize, writer.Layout()[i].storedSize) << ids[i];
  }
  EXPECT_FALSE(core_->FindFileById(&info, 10));
  // "CPKID:" followed by a decimal ID reads by ID; ID 43 is absent, so its read is empty and
  // reports an invalid file ID.
  EXPECT_EQ(ReadEntry("CPKID:000000042"), Content('a', 3000));
  EXPECT_TRUE(ReadEntry("CPKID:000000043").empty());
  EXPECT_TRUE(messages_.Has("E2007061101:Invalidate file ID."));
}

TEST_F(CpkTest, ItocOnlyArchive) {
  CpkWriter writer = SampleArchive(true, true);
  writer.toc = false;
  const Bytes archive = writer.Build();
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  CpkFileInfo info;
  // With the TOC left out, names find nothing while IDs still resolve.
  EXPECT_FALSE(core_->FindFileByName(&info, "Sound/Tone.adx"));
  EXPECT_TRUE(core_->FindFileById(&info, 100));
  EXPECT_EQ(ReadEntry("CPKID:000000009"), Content('c', 20000));
}

TEST_F(CpkTest, ReadsStoredAndCompressedEntries) {
  const Bytes archive = SampleArchive(false, true).Build();
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  EXPECT_EQ(ReadEntry("Sound/Big.adx"), Content('b', 70000));
  EXPECT_EQ(ReadEntry("Packed.bin"), Content('c', 20000));
  CpkFileReader reader(Ref());
  EXPECT_EQ(reader.OpenEntry("Sound/Tone.adx"), 3000);
  // Part of an entry through a restriction.
  reader.Restrict(7, 8);
  uint8_t part[8];
  reader.Read(part, 8);
  EXPECT_EQ(reader.GetStatus(), platform::CriFsReader::kComplete);
  EXPECT_EQ(part[0], 'b');  // byte 7 of the entry
  reader.Read(part, 1);
  EXPECT_EQ(reader.GetStatus(), platform::CriFsReader::kError);
  const void* image = nullptr;
  uint64_t size = 0;
  EXPECT_FALSE(reader.GetMemoryImage(&image, &size));
  EXPECT_TRUE(messages_.Has("E2007030550:This interface is available only on memory file system."));
}

TEST_F(CpkTest, OpenFailures) {
  {
    CpkFileReader reader(Ref());
    // Opening before any mount returns 0 and records the message, which the existing comment below
    // relies on.
    EXPECT_EQ(reader.OpenEntry("Sound/Tone.adx"), 0);
    EXPECT_TRUE(messages_.Has("E2007111510:Inside file is opened before CPK file is mounted."));
    // The second failure reports the error recorded by the first.
    EXPECT_EQ(reader.OpenEntry("Sound/Tone.adx"), -1);
  }
  const Bytes archive = SampleArchive(false, true).Build();
  ASSERT_EQ(Mount(archive, "Battle\\X.cpk"), CriCpkCore::kStateReady);
  CpkFileReader reader(Ref());
  EXPECT_EQ(reader.OpenEntry("Sound/Gone.adx"), 0);
  EXPECT_TRUE(messages_.Has("E2007021501:\"Sound/Gone.adx\" not found in CPK file \"Battle\\X.cpk\"."));
  // An over-long name returns -1 here, while a name that is simply absent returns 0.
  EXPECT_EQ(reader.OpenEntry(std::string(300, 'a').c_str()), -1);
}

TEST_F(CpkTest, CompressedEntriesNeedVersion2) {
  CpkWriter writer = SampleArchive(false, true);
  writer.version = 1;
  const Bytes archive = writer.Build();
  // Version 1 still mounts; only the compressed entry is refused, and stored entries read as
  // before.
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  EXPECT_TRUE(ReadEntry("Packed.bin").empty());
  EXPECT_TRUE(messages_.Has("E200706270:This CPK file is not supported."));
  EXPECT_EQ(ReadEntry("Sound/Tone.adx"), Content('a', 3000));
}

TEST_F(CpkTest, CorruptCompressedEntryFails) {
  Bytes archive = SampleArchive(false, true).Build();
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  CpkFileInfo info;
  ASSERT_TRUE(core_->FindFileByName(&info, "Packed.bin"));
  // Claim more coded bytes than the entry can produce.
  archives_.back()[info.position + 8] ^= 0x40;
  // The failed decode leaves the status short of complete, so ReadEntry returns an empty vector.
  EXPECT_TRUE(ReadEntry("Packed.bin").empty());
}

TEST_F(CpkTest, BadHeadersEndTheMountInError) {
  const Bytes good = SampleArchive(false, true).Build();
  Bytes noBlank = good;
  // Each bad archive gets its own path because the factory keys files by path; byte 4 set to 0
  // fails the mount and set to 1 mounts.
  noBlank[3] = 'X';
  EXPECT_EQ(Mount(noBlank, "a.cpk"), CriCpkCore::kStateError);
  core_->Unmount();
  Bytes scrambled = good;
  scrambled[4] = 0;
  EXPECT_EQ(Mount(scrambled, "b.cpk"), CriCpkCore::kStateError);
  core_->Unmount();
  Bytes plain = good;
  plain[4] = 1;
  EXPECT_EQ(Mount(plain, "c.cpk"), CriCpkCore::kStateReady);
  core_->Unmount();
  // Cutting the file at 2100 bytes leaves the header but drops the tables it points to.
  Bytes truncated(good.begin(), good.begin() + 2100);
  EXPECT_EQ(Mount(truncated, "d.cpk"), CriCpkCore::kStateError);
  core_->Unmount();
  int32_t error = 0;
  // Mount accepts a path with no file behind it; the first ExecuteMount is what turns it into an
  // error.
  EXPECT_EQ(core_->Mount(&files_, "missing.cpk", 0, 0, error), 1);
  core_->ExecuteMount(error);
  EXPECT_TRUE(core_->IsError());
}

TEST_F(CpkTest, ArchiveWithoutTablesIsAnError) {
  CpkWriter writer;
  writer.toc = false;
  writer.Add({"", "a", 1, Content('a', 10), false, 0, ""});
  // With the TOC turned off and no ITOC asked for, there is no table to find files by.
  EXPECT_EQ(Mount(writer.Build()), CriCpkCore::kStateError);
}

TEST_F(CpkTest, MountingWhileMountingIsRefused) {
  const Bytes archive = SampleArchive(false, true).Build();
  files_.AddFile("a.cpk", archive.data(), archive.size());
  int32_t error = 0;
  ASSERT_EQ(core_->Mount(&files_, "a.cpk", 0, 0, error), 1);
  core_->ExecuteMount(error);
  // A Mount during a running mount returns 0 and leaves the running one to finish.
  EXPECT_EQ(core_->Mount(&files_, "a.cpk", 0, 0, error), 0);
  EXPECT_TRUE(messages_.Has("E2007030220:Previous mount process is still working."));
  while (!core_->IsReady()) core_->ExecuteMount(error);
  // Once ready, mounting again unmounts first.
  EXPECT_EQ(core_->Mount(&files_, "a.cpk", 0, 0, error), 1);
  EXPECT_EQ(core_->GetState(), 1);
  while (!core_->IsReady() && !core_->IsError()) core_->ExecuteMount(error);
  EXPECT_TRUE(core_->IsReady());
}

TEST_F(CpkTest, ArchiveInsideALargerFile) {
  const Bytes archive = SampleArchive(false, true).Build();
  Bytes file(1000, 0xAB);
  file.insert(file.end(), archive.begin(), archive.end());
  archives_.push_back(file);
  files_.AddFile("pack.bin", archives_.back().data(), archives_.back().size());
  int32_t error = 0;
  // The archive is given as 1000 bytes in with its own size, so only that span is parsed.
  ASSERT_EQ(core_->Mount(&files_, "pack.bin", 1000, archive.size(), error), 1);
  while (!core_->IsReady() && !core_->IsError()) core_->ExecuteMount(error);
  ASSERT_TRUE(core_->IsReady());
  CpkFileInfo info;
  ASSERT_TRUE(core_->FindFileByName(&info, "Sound/Tone.adx"));
  // Positions count from the start of the whole file, past the 1000 padding bytes.
  EXPECT_GT(info.position, 1000u);
}

TEST_F(CpkTest, FirstOfTwoEqualPathsWinsUnsorted) {
  CpkWriter writer;
  writer.sorted = false;
  writer.Add({"S", "same", 1, Content('x', 100), false, 0, ""});
  writer.Add({"S", "same", 2, Content('y', 200), false, 0, ""});
  ASSERT_EQ(Mount(writer.Build()), CriCpkCore::kStateReady);
  CpkFileInfo info;
  ASSERT_TRUE(core_->FindFileByName(&info, "S/same"));
  // In an unsorted TOC the first row with the path wins, the 100-byte one.
  EXPECT_EQ(info.storedSize, 100u);
}

TEST_F(CpkTest, ZeroExtractSizeMeansStoredAndZeroFilesFindNothing) {
  // A hand-made archive: TOC row with "ExtractSize" 0, header "Files" taken from a parameter.
  auto build = [](uint32_t files) {
    datagen::UtfWriter toc("Toc");
    toc.AddColumn("DirName", datagen::kUtfString);
    toc.AddColumn("FileName", datagen::kUtfString);
    toc.AddColumn("FileSize", datagen::kUtfU32);
    toc.AddColumn("ExtractSize", datagen::kUtfU32);
    toc.AddColumn("FileOffset", datagen::kUtfU64);
    toc.AddRow({datagen::UtfValue::Text(""), datagen::UtfValue::Text("f"),
                datagen::UtfValue::Number(100), datagen::UtfValue::Number(0),
                datagen::UtfValue::Number(0x100000000ull + 512)});
    // The TOC section has a 16-byte head, "TOC " and a 1 at byte 4, before its table, as the
    // archive head does below.
    Bytes tocSection(16, 0);
    std::memcpy(tocSection.data(), "TOC ", 4);
    tocSection[4] = 1;
    const Bytes tocTable = toc.Build();
    tocSection.insert(tocSection.end(), tocTable.begin(), tocTable.end());
    datagen::UtfWriter header("Header");
    header.AddColumn("TocOffset", datagen::kUtfU64);
    header.AddColumn("TocSize", datagen::kUtfU64);
    header.AddColumn("Files", datagen::kUtfU32);
    header.AddColumn("Sorted", datagen::kUtfU16);
    header.AddRow({datagen::UtfValue::Number(2048), datagen::UtfValue::Number(tocSection.size()),
                   datagen::UtfValue::Number(files), datagen::UtfValue::Number(1)});
    Bytes archive(16, 0);
    std::memcpy(archive.data(), "CPK ", 4);
    archive[4] = 1;
    const Bytes headerTable = header.Build();
    archive.insert(archive.end(), headerTable.begin(), headerTable.end());
    archive.resize(2048, 0);
    archive.insert(archive.end(), tocSection.begin(), tocSection.end());
    archive.resize(4096, 0);
    return archive;
  };
  ASSERT_EQ(Mount(build(1), "one.cpk"), CriCpkCore::kStateReady);
  CpkFileInfo info;
  ASSERT_TRUE(core_->FindFileByName(&info, "f"));
  EXPECT_EQ(info.extractedSize, 100u);
  // FileOffset 0x100000000 + 512 loses its high word, leaving 512, counted from the TOC at 2048:
  // 2560, and the 100 bytes end at 2660, inside the 4096-byte file.
  EXPECT_EQ(info.position, 512u + 2048u);  // the offset's high word is dropped
  core_->Unmount();
  // The same row with "Files" 0 is not searched at all.
  ASSERT_EQ(Mount(build(0), "none.cpk"), CriCpkCore::kStateReady);
  EXPECT_FALSE(core_->FindFileByName(&info, "f"));
}

TEST(CpkPaths, CpkIdsAndNormalisedPaths) {
  EXPECT_EQ(ParseCpkId("CPKID:000000042"), 42);
  // Any number of digits is taken after the prefix, but the prefix must be upper case.
  EXPECT_EQ(ParseCpkId("CPKID:123"), 123);
  EXPECT_EQ(ParseCpkId("cpkid:000000042"), -1);
  EXPECT_EQ(ParseCpkId("Sound/a.adx"), -1);
  char out[32];
  ASSERT_TRUE(NormaliseCpkPath("\\Sound\\tone.adx", out, sizeof out));
  // Letters go to upper case, backslashes become slashes and the leading separator is dropped.
  EXPECT_STREQ(out, "SOUND/TONE.ADX");
  // The byte after a lead byte of 0x80 or more is kept as it stands.
  ASSERT_TRUE(NormaliseCpkPath("a\x82" "a" "b", out, sizeof out));
  EXPECT_STREQ(out, "A\x82" "aB");
  // Forty characters do not fit the 32-byte buffer, so normalising fails instead of cutting the
  // path.
  EXPECT_FALSE(NormaliseCpkPath(std::string(40, 'x').c_str(), out, sizeof out));
}

namespace {


// Files by ID: "DataL" holds IDs 1 (100 bytes) and 5 (40 stored, 300 extracted) with 16-bit
// sizes, "DataH" ID 3 (70000 bytes) with 32-bit sizes. With content at 4096 and an alignment of
// 32, ID 1 lies at 4096, ID 3 at 4096 + 128 = 4224 and ID 5 at 4224 + 70016 = 74240.
Bytes HandWrittenItocArchive() {
  // "DataL": 3 unnamed per-row u16 columns, 2 rows of 6 bytes at 27, pool "\0L\0" at 39.
  HandBytes low;
  // The U32 after "@UTF" is the table's size past those 8 bytes, and its offsets count from there
  // too: 24 header bytes and 3 column bytes put the rows at 27, two 6-byte rows end at 39, and the
  // 3-byte pool ends at 42, which is also the empty data pool's offset and the size; 8 + 42 = 50.
  low.Tag("@UTF").U32(42);
  low.U16(1).U16(27).U32(39).U32(42).U32(1).U16(3).U16(6).U32(2);
  low.U8(0x42).U8(0x42).U8(0x42);
  low.U16(1).U16(100).U16(100).U16(5).U16(40).U16(300);
  low.U8(0).U8('L').U8(0);
  EXPECT_EQ(low.bytes.size(), 50u);
  // "DataH": u16 ID and two u32 sizes, 1 row of 10 bytes at 27, pool "\0H\0" at 37.
  HandBytes high;
  high.Tag("@UTF").U32(40);
  high.U16(1).U16(27).U32(37).U32(40).U32(1).U16(3).U16(10).U32(1);
  high.U8(0x42).U8(0x44).U8(0x44);
  // Each row is a u16 ID and two u32 sizes, 10 bytes: 27 + 10 = 37 for the pool, + 3 = 40.
  high.U16(3).U32(70000).U32(70000);
  high.U8(0).U8('H').U8(0);
  EXPECT_EQ(high.bytes.size(), 48u);
  // ITOC table: named blobs "DataL" and "DataH" in one row of 16 bytes at 34; pool at 50
  // ("\0Itoc\0DataL\0DataH\0", 18 bytes); data pool at 68: DataL at 0 (50 bytes), DataH at 50.
  HandBytes itoc;
  itoc.Tag("ITOC").U8(1).PadTo(16);
  itoc.Tag("@UTF").U32(68 + 50 + 48);
  // Two columns of 5 bytes after the 24 header bytes put the row at 34; its 16 bytes end at 50,
  // and the 18-byte pool ends at 68.
  itoc.U16(1).U16(34).U32(50).U32(68).U32(1).U16(2).U16(16).U32(1);
  // The name offsets point into the pool "\0Itoc\0DataL\0DataH\0": "DataL" starts at 1 + 4 + 1 = 6
  // and "DataH" at 6 + 6 = 12.
  itoc.U8(0x5B).U32(6).U8(0x5B).U32(12);
  // Offset and size of each blob, counted from the data pool: "DataL" at 0 for 50 bytes, "DataH"
  // at 50 for 48.
  itoc.U32(0).U32(50).U32(50).U32(48);
  itoc.U8(0).Text("Itoc").Text("DataL").Text("DataH");
  itoc.Raw(low.bytes).Raw(high.bytes);
  EXPECT_EQ(itoc.bytes.size(), 16u + 8u + 166u);
  // Header table: six named per-row columns, one row of 32 bytes at 54; pool at 86 (65 bytes).
  HandBytes archive;
  archive.Tag("CPK ").U8(1).PadTo(16);
  archive.Tag("@UTF").U32(151);
  // Six 5-byte columns after the 24 header bytes put the row at 54; its 32 bytes (three u64, a u32
  // and two u16) end at 86, and the 65-byte pool ends at 151.
  archive.U16(1).U16(54).U32(86).U32(151).U32(1).U16(6).U16(32).U32(1);
  // Each name offset is the running length of the names before it with their terminators: "\0" and
  // "CpkHeader\0" give 11, "ContentOffset\0" adds 14 for 25, and so on to "Align" at 59, whose 6
  // bytes end the pool at 65.
  archive.U8(0x56).U32(11).U8(0x56).U32(25).U8(0x56).U32(36);
  archive.U8(0x54).U32(45).U8(0x52).U32(51).U8(0x52).U32(59);
  archive.U64(4096).U64(2048).U64(itoc.bytes.size()).U32(3).U16(2).U16(32);
  archive.U8(0).Text("CpkHeader").Text("ContentOffset").Text("ItocOffset").Text("ItocSize");
  archive.Text("Files").Text("Version").Text("Align");
  EXPECT_EQ(archive.bytes.size(), 16u + 8u + 151u);
  // ItocOffset 2048 in the row is where the ITOC lands here, and ContentOffset 4096 is where the
  // padding ends.
  archive.PadTo(2048).Raw(itoc.bytes).PadTo(4096);
  // These 100 bytes are ID 1's content, so its byte 99 is 297 cut to 8 bits; IDs 3 and 5 lie past
  // the file's end and are only looked up, never read.
  for (int i = 0; i < 100; ++i) archive.U8(static_cast<uint8_t>(i * 3));
  return archive.bytes;
}

}  // namespace

TEST_F(CpkTest, HandWrittenArchiveWithAnItocFindsFilesById) {
  ASSERT_EQ(Mount(HandWrittenItocArchive(), "hand.cpk"), CriCpkCore::kStateReady);
  EXPECT_TRUE(core_->HasItoc());
  EXPECT_EQ(core_->GetFileCount(), 3u);
  EXPECT_EQ(core_->GetHeader().contentOffset, 4096u);
  EXPECT_EQ(core_->GetHeader().align, 32);
  struct Case {
    uint32_t id;
    uint32_t stored;
    uint32_t extracted;
    uint64_t position;
  };
  for (const Case& c : {Case{1, 100, 100, 4096}, Case{3, 70000, 70000, 4224},
                        Case{5, 40, 300, 74240}}) {
    CpkFileInfo info;
    ASSERT_TRUE(core_->FindFileById(&info, c.id)) << c.id;
    EXPECT_EQ(info.storedSize, c.stored) << c.id;
    EXPECT_EQ(info.extractedSize, c.extracted) << c.id;
    EXPECT_EQ(info.position, c.position) << c.id;
  }
  CpkFileInfo info;
  // IDs below, between and above the three present ones all miss.
  for (uint32_t absent : {0u, 2u, 4u, 6u}) EXPECT_FALSE(core_->FindFileById(&info, absent)) << absent;
  EXPECT_FALSE(core_->FindFileByName(&info, "anything"));  // no TOC
  const Bytes entry = ReadEntry("CPKID:000000001");
  ASSERT_EQ(entry.size(), 100u);
  EXPECT_EQ(entry[0], 0);
  EXPECT_EQ(entry[99], static_cast<uint8_t>(99 * 3));
}

// A streamed voice stops under the renderer's lock and closes its reader there: the close must
// not wait for a decode still running (the feeder would stall). The decode keeps its buffer and
// frees it when it ends, and the next entry decodes as usual.
TEST_F(CpkTest, ClosingAReaderDuringItsDecodeDoesNotWaitForIt) {
  CpkWriter writer;
  writer.Add({"", "Huge.bin", 1, Content('h', 2u << 20), true, 0, ""});
  writer.Add({"", "Packed.bin", 2, Content('c', 20000), true, 0, ""});
  const Bytes archive = writer.Build();
  ASSERT_EQ(Mount(archive), CriCpkCore::kStateReady);
  // The count taken after mounting is what the heap must return to once the abandoned decode frees
  // its buffer.
  const uint32_t blocksBefore = heap_->GetUsedBlockCount();
  std::unique_ptr<CpkFileReader> reader(new CpkFileReader(Ref()));
  ASSERT_GT(reader->OpenEntry("Huge.bin"), 0);
  // GetStatus drives the open, so it is polled until the reader reaches the decompressing state.
  for (int i = 0; i < 1000 && reader->GetOpenState() != CpkFileReader::kOpenDecompressing; ++i) {
    reader->GetStatus();
  }
  ASSERT_EQ(reader->GetOpenState(), CpkFileReader::kOpenDecompressing);
  // The reader is destroyed while its decode still runs on the decompressor.
  reader.reset();
  // Two megabytes take the idle-priority worker far longer than the close took.
  EXPECT_EQ(decompressor_->IsBusy(), 1);
  while (decompressor_->IsBusy() == 1) platform::Sleep(1);
  EXPECT_EQ(heap_->GetUsedBlockCount(), blocksBefore);
  // A fresh read after the abandoned decode must still give the right bytes.
  EXPECT_EQ(ReadEntry("Packed.bin"), Content('c', 20000));
}

// An empty entry is read whole with no buffer at all (an empty vector's data()); stored and
// compressed entries both answer a complete read of 0 bytes.
TEST_F(CpkTest, EmptyEntriesReadIntoNoBuffer) {
  CpkWriter writer;
  writer.Add({"", "empty.bin", 1, Bytes(), false, 0, ""});
  ASSERT_EQ(Mount(writer.Build()), CriCpkCore::kStateReady);
  CpkFileReader reader(Ref());
  reader.OpenEntry("empty.bin");
  platform::CriFsReader::Status status = reader.GetStatus();
  for (int i = 0; i < 5000 && status == platform::CriFsReader::kBusy; ++i) {
    platform::Sleep(1);
    status = reader.GetStatus();
  }
  ASSERT_EQ(status, platform::CriFsReader::kComplete);
  ASSERT_EQ(reader.GetFileSize(), 0u);
  // A null pointer with length 0 is passed, as data() of an empty vector may be.
  reader.Read(nullptr, 0);
  EXPECT_EQ(reader.GetStatus(), platform::CriFsReader::kComplete);
  EXPECT_EQ(reader.GetReadSize(), 0u);
}
