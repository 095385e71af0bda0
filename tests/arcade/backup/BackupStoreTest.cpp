/*
 * Tests for BackupStore, which writes a fixed 64-byte payload under base "test" and extension
 * "dat" as files named base_stamp.ext and reads back the newest generation that passes its checks.
 * The fixture sets the folder's clock before each save, and each stamp is taken from that clock.
 * Tests cover the on-disk format (an encrypted 12-byte header with a CRC), pruning to three
 * generations, falling back past damaged or rejected files, free-space checks and power cuts. Two
 * drive wrappers forward to the host drive and change free space or stop mid-save. Each is
 * installed with SetDataDrive and replaced by nullptr afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/backup/BackupStore.h"
#include "platform/crypto/Rc4.h"
#include "platform/system/DataDrive.h"
#include "platform/system/LaunchSettings.h"
#include "support/BackupFolder.h"

namespace {

// Payload length for every save in this file. Files on disk are 12 bytes longer because of the
// header.
constexpr uint32_t kSize = 64;
const char16_t kBase[] = u"test";
const char16_t kExt[] = u"dat";

// Byte i is seed + 7*i, wrapping mod 256, so seed 1 gives 1, 8, 15, … Different seeds give
// different payloads, which lets ReadBack show which generation was read.
std::vector<uint8_t> Payload(uint8_t seed) {
  std::vector<uint8_t> bytes(kSize);
  for (uint32_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// A missing file leaves the stream failed, so the iterator range is empty and an empty vector
// comes back.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class BackupStoreTest : public ::testing::Test {
 protected:
  // With prune false, Write keeps every older generation, so a test can build more than three
  // files.
  int32_t Save(uint8_t seed, bool prune = true) {
    const std::vector<uint8_t> payload = Payload(seed);
    return BackupStore::Write(payload.data(), generations_, kBase, kExt, kSize, prune);
  }
  // The payload read back, empty when there is no valid generation.
  std::vector<uint8_t> ReadBack() {
    // The buffer is 16 bytes larger than any payload and filled with 0xEE, so the result depends
    // only on the length ReadNewest reports. The resize then drops the unused tail.
    std::vector<uint8_t> buffer(kSize + 16, 0xEE);
    uint32_t length = 0;
    if (BackupStore::ReadNewest(kExt, buffer.data(), generations_, kBase, kSize + 16, &length,
                                nullptr) != kBackupRead) {
      return {};
    }
    buffer.resize(length);
    return buffer;
  }

  BackupFolder folder_;
  BackupGenerations generations_;
};

// 0x31C3 is the published CRC-16/XMODEM check value for "123456789". An empty input yields the
// initial value 0.
TEST_F(BackupStoreTest, Crc16IsXmodem) {
  EXPECT_EQ(BackupStore::Crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x31C3);
  EXPECT_EQ(BackupStore::Crc16(nullptr, 0), 0);
}

// A stamp is YYYYMMDDhhmmss read as a decimal number. ParseStamp takes the digits after the last
// '_' (see "a_b_"), and returns 0 when they are not digits or when there is no stamp.
TEST_F(BackupStoreTest, StampsOfNamesAndOfTheClock) {
  folder_.SetTime(2025, 1, 2, 3, 4, 5);
  EXPECT_EQ(BackupStore::CurrentStamp(), 20250102030405u);
  EXPECT_EQ(BackupStore::ParseStamp("config_20250102030405.dat"), 20250102030405u);
  EXPECT_EQ(BackupStore::ParseStamp("a_b_20241231235959.rnk"), 20241231235959u);
  EXPECT_EQ(BackupStore::ParseStamp("config_abcdefghijklmn.dat"), 0u);
  EXPECT_EQ(BackupStore::ParseStamp("config.dat"), 0u);
}

TEST_F(BackupStoreTest, HandMadeFileReadsBack) {
  // "chk\0", version 0x00010001, CRC 0x31C3 of "123456789", zero, then the payload; encrypted
  // with RC4 under the MD5 digest of the pass phrase.
  std::vector<uint8_t> file = {'c', 'h', 'k', 0, 0x01, 0x00, 0x01, 0x00, 0xC3, 0x31, 0, 0,
                               '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  const std::string& phrase = platform::Settings().backupPassPhrase;
  platform::Rc4Cipher cipher = platform::DeriveRc4FromPassPhrase(phrase.data(), phrase.size());
  cipher.Crypt(file.data(), file.size());
  WriteFile(folder_.Path("test_20250101000000.dat"), file);

  // The 32-byte capacity exceeds the 9-byte payload, so a payload shorter than the buffer is
  // accepted. Length is 21 file bytes minus the 12-byte header.
  std::vector<uint8_t> buffer(32, 0);
  uint32_t length = 0;
  ASSERT_EQ(BackupStore::ReadNewest(kExt, buffer.data(), generations_, kBase, 32, &length,
                                    nullptr),
            kBackupRead);
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(std::memcmp(buffer.data(), "123456789", 9), 0);
}

TEST_F(BackupStoreTest, WrittenFileIsEncryptedWithHeaderAndCrc) {
  folder_.SetTime(2025, 6, 7, 8, 9, 10);
  ASSERT_EQ(Save(1), kBackupWritten);
  std::vector<uint8_t> file = ReadFile(folder_.Path("test_20250607080910.dat"));
  // 64 payload bytes plus the 12-byte header give 76.
  ASSERT_EQ(file.size(), kSize + 12);
  // The magic is not visible on disk because the whole file, header included, is encrypted.
  EXPECT_NE(std::memcmp(file.data(), "chk", 4), 0);
  const std::string& phrase = platform::Settings().backupPassPhrase;
  platform::Rc4Cipher cipher = platform::DeriveRc4FromPassPhrase(phrase.data(), phrase.size());
  // RC4 XORs the data with a keystream, so running the same fresh cipher again decrypts.
  cipher.Crypt(file.data(), file.size());
  EXPECT_EQ(std::memcmp(file.data(), "chk\0\x01\x00\x01\x00", 8), 0);
  const std::vector<uint8_t> payload = Payload(1);
  const uint16_t crc = BackupStore::Crc16(payload.data(), kSize);
  // The CRC covers only the payload and is stored low byte first. The two bytes after it are zero.
  EXPECT_EQ(file[8] | (file[9] << 8), crc);
  EXPECT_EQ(file[10] | file[11], 0);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin() + 12));
}

TEST_F(BackupStoreTest, ThreeGenerationsAreKeptAndTheFourthPrunesTheOldest) {
  for (int second = 1; second <= 3; ++second) {
    folder_.SetTime(2025, 3, 14, 12, 0, second);
    ASSERT_EQ(Save(static_cast<uint8_t>(second)), kBackupWritten);
  }
  EXPECT_EQ(BackupStore::Count(kExt, kBase), 3);
  folder_.SetTime(2025, 3, 14, 12, 0, 4);
  ASSERT_EQ(Save(4), kBackupWritten);
  // The fourth save deleted the oldest stamp (:01), and the newest (:04) is the one read.
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"test_20250314120002.dat",
                                                       "test_20250314120003.dat",
                                                       "test_20250314120004.dat"}));
  EXPECT_EQ(ReadBack(), Payload(4));
}

TEST_F(BackupStoreTest, WithoutPruningOlderGenerationsStay) {
  for (int second = 1; second <= 4; ++second) {
    folder_.SetTime(2025, 3, 14, 12, 0, second);
    ASSERT_EQ(Save(static_cast<uint8_t>(second), false), kBackupWritten);
  }
  EXPECT_EQ(BackupStore::Count(kExt, kBase), 4);
  // Reading keeps three and deletes the one beyond them.
  EXPECT_EQ(ReadBack(), Payload(4));
  // ReadNewest itself trims the generations beyond three, even though the writes did not prune.
  EXPECT_EQ(BackupStore::Count(kExt, kBase), 3);
}

TEST_F(BackupStoreTest, SameSecondReplacesTheFile) {
  // Neither save sets the clock, so both get the folder's starting stamp, 12:00:00. The second
  // write replaces the first file instead of adding a generation.
  ASSERT_EQ(Save(1), kBackupWritten);
  ASSERT_EQ(Save(2), kBackupWritten);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"test_20250314120000.dat"});
  EXPECT_EQ(ReadBack(), Payload(2));
}

TEST_F(BackupStoreTest, FlippedByteFallsBackToTheOlderGeneration) {
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  folder_.SetTime(2025, 3, 14, 12, 0, 2);
  ASSERT_EQ(Save(2, false), kBackupWritten);
  const std::string newest = folder_.Path("test_20250314120002.dat");
  // Offset 3 is the magic's last byte and 29 is payload byte 17. Flipping a bit of the ciphertext
  // flips the same bit after decryption, so either the header check or the CRC fails.
  for (size_t offset : {size_t{3}, size_t{12 + 17}}) {  // header and payload
    std::vector<uint8_t> file = ReadFile(newest);
    file[offset] ^= 0x10;
    WriteFile(newest, file);
    EXPECT_EQ(ReadBack(), Payload(1)) << offset;
    // The damaged newest file is deleted. The save after it recreates :02, so the next offset
    // damages a fresh file.
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"test_20250314120001.dat"});
    ASSERT_EQ(Save(2, false), kBackupWritten);
  }
}

// The three bad files are rejected for different reasons. The 3-byte file is shorter than the
// header. The 76 zero bytes have the right size but decrypt to a wrong header. The 93-byte file
// carries 81 payload bytes, one more than ReadBack's 80-byte buffer. All three are deleted.
TEST_F(BackupStoreTest, ShortForeignAndOversizedFilesAreRejected) {
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  WriteFile(folder_.Path("test_20250314120002.dat"), {1, 2, 3});
  WriteFile(folder_.Path("test_20250314120003.dat"), std::vector<uint8_t>(kSize + 12, 0));
  WriteFile(folder_.Path("test_20250314120004.dat"), std::vector<uint8_t>(kSize + 16 + 13, 0));
  EXPECT_EQ(ReadBack(), Payload(1));
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"test_20250314120001.dat"});
}

TEST_F(BackupStoreTest, UnparsedStampSortsLastAndGoesWhenItFailsToRead) {
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  // ParseStamp gives 0 for this name, so it sorts after every real stamp.
  WriteFile(folder_.Path("test_abcdefghijklmn.dat"), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  // Alone, the unparsed file is read, rejected and deleted.
  std::filesystem::rename(folder_.Path("test_20250314120001.dat"), folder_.Path("keep"));
  EXPECT_EQ(ReadBack(), std::vector<uint8_t>{});
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"keep"});
  // Behind the valid generations it sorts last and goes as the fourth file.
  std::filesystem::rename(folder_.Path("keep"), folder_.Path("test_20250314120001.dat"));
  WriteFile(folder_.Path("test_abcdefghijklmn.dat"), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  // Together with :01 this makes three valid generations. The unparsed file is then the fourth,
  // and the read deletes it as surplus.
  for (int second = 2; second <= 3; ++second) {
    folder_.SetTime(2025, 3, 14, 12, 0, second);
    ASSERT_EQ(Save(static_cast<uint8_t>(second), false), kBackupWritten);
  }
  EXPECT_EQ(ReadBack(), Payload(3));
  EXPECT_EQ(BackupStore::Count(kExt, kBase), 3);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("test_abcdefghijklmn.dat")));
}

TEST_F(BackupStoreTest, FutureGenerationKeepsItsDataUnderTheCurrentTime) {
  folder_.SetTime(2025, 3, 14, 12, 0, 0);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  folder_.SetTime(2025, 3, 15, 12, 0, 0);
  ASSERT_EQ(Save(2, false), kBackupWritten);
  // The clock is set back a day: the newest file lies in the future.
  folder_.SetTime(2025, 3, 14, 18, 30, 0);
  // Reading it moves its data into a file stamped with the current time, 18:30:00, and the
  // future-dated file is gone. The second read shows the copy is valid.
  EXPECT_EQ(ReadBack(), Payload(2));
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"test_20250314120000.dat",
                                                       "test_20250314183000.dat"}));
  EXPECT_EQ(ReadBack(), Payload(2));
}

TEST_F(BackupStoreTest, BadArgumentsAndMissingGenerations) {
  std::vector<uint8_t> buffer(kSize);
  EXPECT_EQ(BackupStore::Write(nullptr, generations_, kBase, kExt, kSize, true),
            kBackupBadArgument);
  EXPECT_EQ(BackupStore::Write(buffer.data(), generations_, nullptr, kExt, kSize, true),
            kBackupBadArgument);
  EXPECT_EQ(BackupStore::Write(buffer.data(), generations_, kBase, nullptr, kSize, true),
            kBackupBadArgument);
  EXPECT_EQ(BackupStore::ReadNewest(kExt, nullptr, generations_, kBase, kSize, nullptr, nullptr),
            kBackupBadArgument);
  // The length pointer may be null, as it is at 230. With no files present the result is
  // kBackupNoGeneration, not a bad-argument error.
  EXPECT_EQ(BackupStore::ReadNewest(kExt, buffer.data(), generations_, kBase, kSize, nullptr,
                                    nullptr),
            kBackupNoGeneration);
}

TEST_F(BackupStoreTest, RecordCheckCanRejectAGeneration) {
  struct RejectFirstByte : BackupRecordCheck {
    // A nonzero return accepts the payload. Generation 2 starts with byte 2 and is rejected, so
    // generation 1 is read. fileSize receives the whole file size (76), not the payload length.
    int32_t Check(const uint8_t* payload, uint32_t fileSize) override {
      seenSize = fileSize;
      return payload[0] != 2;
    }
    uint32_t seenSize = 0;
  } check;
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  folder_.SetTime(2025, 3, 14, 12, 0, 2);
  ASSERT_EQ(Save(2, false), kBackupWritten);
  std::vector<uint8_t> buffer(kSize);
  ASSERT_EQ(BackupStore::ReadNewest(kExt, buffer.data(), generations_, kBase, kSize, nullptr,
                                    &check),
            kBackupRead);
  EXPECT_EQ(buffer, Payload(1));
  EXPECT_EQ(check.seenSize, kSize + 12);
}

TEST_F(BackupStoreTest, DeleteAllRemovesOnlyTheRecordsFiles) {
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1, false), kBackupWritten);
  folder_.SetTime(2025, 3, 14, 12, 0, 2);
  ASSERT_EQ(Save(2, false), kBackupWritten);
  const std::vector<uint8_t> payload = Payload(3);
  // This write runs with the last clock set (:02). Its different base keeps it out of the "test"
  // record.
  ASSERT_EQ(BackupStore::Write(payload.data(), generations_, u"other", kExt, kSize, true),
            kBackupWritten);
  // A directory whose name matches the pattern is not a record file, and DeleteAll leaves it in
  // place.
  std::filesystem::create_directory(folder_.Path("test_20250314120009.dat"));
  BackupStore::DeleteAll(kExt, kBase);
  EXPECT_EQ(BackupStore::Count(kExt, kBase), 0);
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"other_20250314120002.dat",
                                                       "test_20250314120009.dat"}));
}

// A drive that reports a chosen amount of free space.
class SizedDrive : public platform::DataDrive {
 public:
  SizedDrive(platform::DataDrive& host, uint64_t free) : host_(host), free_(free) {}
  // The free amount is written even when fails_ makes the query report failure.
  bool FreeBytes(const char*, uint64_t* bytes) override {
    *bytes = free_;
    return fails_ ? false : true;
  }
  int Create(const char* path) override { return host_.Create(path); }
  int64_t Write(int file, const void* data, uint32_t size) override {
    return host_.Write(file, data, size);
  }
  bool Flush(int file) override { return host_.Flush(file); }
  void Close(int file) override { host_.Close(file); }
  bool Replace(const char* from, const char* to) override { return host_.Replace(from, to); }
  bool Remove(const char* path) override { return host_.Remove(path); }
  int OpenRead(const char* path) override { return host_.OpenRead(path); }
  int64_t Size(int file) override { return host_.Size(file); }
  int64_t Read(int file, void* buffer, uint32_t size, uint64_t offset) override {
    return host_.Read(file, buffer, size, offset);
  }
  bool Search(const char* pattern, Visitor visit, void* context) override {
    return host_.Search(pattern, visit, context);
  }
  bool fails_ = false;

 private:
  platform::DataDrive& host_;
  uint64_t free_;
};

// The boundary is at 64 + 10252 = 10316 bytes free: one byte less refuses the save. A failed
// free-space query also counts as no space. Neither refused save leaves a file, so payload 1 still
// reads back.
TEST_F(BackupStoreTest, FreeSpaceBoundary) {
  platform::DataDrive& host = platform::Drive();
  SizedDrive exact(host, kSize + 10252);
  platform::SetDataDrive(&exact);
  EXPECT_EQ(Save(1), kBackupWritten);
  SizedDrive short1(host, kSize + 10251);
  platform::SetDataDrive(&short1);
  EXPECT_EQ(Save(2), kBackupNoSpace);
  SizedDrive failing(host, 1u << 30);
  failing.fails_ = true;
  platform::SetDataDrive(&failing);
  EXPECT_EQ(Save(3), kBackupNoSpace);
  platform::SetDataDrive(nullptr);
  EXPECT_EQ(ReadBack(), Payload(1));
}

// A drive that loses power after a number of steps: each byte written is one step, and so is
// each file created, renamed or deleted. From then on nothing reaches the disk.
class DyingDrive : public platform::DataDrive {
 public:
  DyingDrive(platform::DataDrive& host, int64_t steps) : host_(host), steps_(steps) {}
  bool Dead() const { return dead_; }
  bool Renamed() const { return renamed_; }

  bool FreeBytes(const char* folder, uint64_t* bytes) override {
    return host_.FreeBytes(folder, bytes);
  }
  int Create(const char* path) override {
    return Step() ? host_.Create(path) : platform::kNoDriveFile;
  }
  // Bytes are spent one step each. For example, with 10 steps left and 76 bytes, 10 bytes reach
  // the host, steps_ drops to 0, the drive dies and -1 is returned.
  int64_t Write(int file, const void* data, uint32_t size) override {
    if (dead_) return -1;
    const uint32_t allowed = static_cast<uint32_t>(std::min<int64_t>(steps_, size));
    if (allowed > 0) host_.Write(file, data, allowed);
    steps_ -= allowed;
    if (allowed < size) {
      dead_ = true;
      return -1;
    }
    return size;
  }
  bool Flush(int file) override { return !dead_ && host_.Flush(file); }
  void Close(int file) override { host_.Close(file); }
  bool Replace(const char* from, const char* to) override {
    // This holds the outcome of the latest Replace only.
    renamed_ = Step() && host_.Replace(from, to);
    return renamed_;
  }
  bool Remove(const char* path) override { return Step() && host_.Remove(path); }
  int OpenRead(const char* path) override { return host_.OpenRead(path); }
  int64_t Size(int file) override { return host_.Size(file); }
  int64_t Read(int file, void* buffer, uint32_t size, uint64_t offset) override {
    return host_.Read(file, buffer, size, offset);
  }
  bool Search(const char* pattern, Visitor visit, void* context) override {
    return host_.Search(pattern, visit, context);
  }

 private:
  // Each create, rename or delete spends one step. Asking for a step when none remain also kills
  // the drive, so every later call fails.
  bool Step() {
    if (dead_ || steps_ <= 0) {
      dead_ = true;
      return false;
    }
    --steps_;
    return true;
  }

  platform::DataDrive& host_;
  int64_t steps_;
  bool dead_ = false;
  bool renamed_ = false;
};

// Power is cut at every step of a save with pruning, in a later second and in the same second
// as the newest generation (whose name the save reuses). After the restart the newest complete
// generation reads back: the old one until the new file has its name, the new one after.
TEST_F(BackupStoreTest, PowerCutAtEveryStepOfAWriteLeavesTheNewestCompleteGeneration) {
  platform::DataDrive& host = platform::Drive();
  for (int sameSecond = 0; sameSecond <= 1; ++sameSecond) {
    bool completed = false;
    // The step budget grows from 0 until a save runs to the end without the drive dying. The
    // assertion at 379 bounds the loop.
    for (int64_t steps = 0; !completed; ++steps) {
      // Each attempt starts again from three fresh generations written to the host drive.
      BackupStore::DeleteAll(kExt, kBase);
      for (int second = 1; second <= 3; ++second) {
        folder_.SetTime(2025, 3, 14, 12, 0, second);
        ASSERT_EQ(Save(static_cast<uint8_t>(second), false), kBackupWritten);
      }
      // For the same-second case the clock uses :03, so the new file takes the newest generation's
      // name.
      folder_.SetTime(2025, 3, 14, 12, 0, sameSecond != 0 ? 3 : 4);
      DyingDrive dying(host, steps);
      platform::SetDataDrive(&dying);
      Save(9);
      platform::SetDataDrive(nullptr);
      completed = !dying.Dead();

      // The new data must be read once its rename has gone through, and the :03 payload before
      // that.
      const std::vector<uint8_t> expected = dying.Renamed() ? Payload(9) : Payload(3);
      ASSERT_EQ(ReadBack(), expected) << "same second " << sameSecond << ", steps " << steps;
      ASSERT_LE(BackupStore::Count(kExt, kBase), 3);
      ASSERT_LT(steps, 1000);
    }
  }
}

}  // namespace
