// The start-up check of the backup drive: the room it asks is what every record's kept
// generations and one more save take on the drive, less what the records' stored files already
// take; two checks of one folder at the same moment leave each other alone, and the folder's lock
// file is no backup file to it.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arcade/backup/BackupDriveCheck.h"
#include "arcade/backup/BackupStore.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"
#include "support/SmallDisk.h"

namespace {

// A record of 6144 bytes kept in three generations and one of 2048 bytes kept in two.
const BackupRecordRoom kTwoRecords[] = {{u"big", u"bkd", 6144, 3}, {u"small", u"rnk", 2048, 2}};

// Saves the record as the store is asked to, one second after the save before it, so that
// each save is a new generation and prunes the oldest.
bool SaveOnce(BackupFolder& folder, const BackupRecordRoom& record) {
  folder.Clock().Advance(1);
  BackupGenerations generations;
  generations.count = record.generations;
  const std::vector<uint8_t> payload(record.payloadSize, 0x5A);
  return BackupStore::Write(payload.data(), generations, record.base, record.extension,
                            record.payloadSize, true) == kBackupWritten;
}

// A file of the given bytes in the folder.
void WriteBytes(BackupFolder& folder, const std::string& name, size_t bytes) {
  std::ofstream(folder.Path(name)) << std::string(bytes, 'x');
}

// A run on the two records: three rounds of a save of the small record and two of the big one.
// The number of the first save that fails (counted from 1), or 0 when all were saved.
int FirstFailedSave(BackupFolder& folder) {
  int number = 0;
  for (int round = 0; round < 3; ++round) {
    for (int record : {1, 0, 0}) {
      ++number;
      if (!SaveOnce(folder, kTwoRecords[record])) return number;
    }
  }
  return 0;
}

// The big file takes two 4 KiB blocks (6144 + a header of 12), the small one one block. Kept:
// 3 x 8192 + 2 x 4096 = 32768, and the big record's save asks 6144 + 10252 = 16396 free beside
// them (the small one's 2048 + 10252 = 12300 is less): 49164 in all. One byte under, the saves
// go well until both records hold their kept generations: the first round leaves one small file
// and two big ones, the second round's first two saves make them two and three, 32768 bytes,
// which leave 49163 - 32768 = 16395 free: the sixth save is one byte short.
TEST(BackupDriveCheck, AsksRoomForEveryKeptGenerationAndOneMoreSave) {
  struct Case {
    const char* name;
    uint64_t disk;
    std::string why;  // empty: the check passes
    int firstFailed;
  };
  const Case cases[] = {
      {"one byte short", 49163, "49163 bytes free, a save of every record needs 49164", 6},
      {"just enough", 49164, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    SmallDisk disk(folder, c.disk);
    std::string why;
    EXPECT_EQ(CheckBackupDrive(kTwoRecords, 2, &why), c.why.empty());
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(FirstFailedSave(folder), c.firstFailed)
        << "the check's answer is what the saves meet";
    if (c.firstFailed == 0) {
      EXPECT_EQ(folder.Files().size(), 5u) << "3 + 2 generations";
    }
  }
}

// Files of whole blocks and files one byte over (the header of 12 bytes counts), and each
// record's own generation count.
TEST(BackupDriveCheck, CountsEachFileInWholeBlocks) {
  struct Case {
    const char* name;
    std::vector<BackupRecordRoom> records;
    uint64_t needed;
  };
  const Case cases[] = {
      // One file of one block beside the save: 4096 + 100 + 10252.
      {"one generation", {{u"a", u"dat", 100, 1}}, 14448},
      // 4084 + 12 fills one block exactly: 2 x 3 x 4096 + 4084 + 10252.
      {"files of one whole block", {{u"a", u"dat", 4084, 3}, {u"b", u"dat", 4084, 3}}, 38912},
      // 4085 + 12 takes a second block: 3 x 8192 + 3 x 4096 + 4085 + 10252.
      {"a file one byte over a block", {{u"a", u"dat", 4085, 3}, {u"b", u"dat", 100, 3}}, 51201},
      // 1 x 4096 + 5 x 4096 + 100 + 10252.
      {"generations of their own", {{u"a", u"dat", 100, 1}, {u"b", u"dat", 100, 5}}, 34928},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    FailingDrive drive;
    const int count = static_cast<int>(c.records.size());
    std::string why;
    drive.freeBytes = c.needed;
    EXPECT_TRUE(CheckBackupDrive(c.records.data(), count, &why)) << why;
    drive.freeBytes = c.needed - 1;
    EXPECT_FALSE(CheckBackupDrive(c.records.data(), count, &why));
    EXPECT_EQ(why, std::to_string(c.needed - 1) + " bytes free, a save of every record needs " +
                       std::to_string(c.needed));
  }
}

// Files the records already have in the folder take part of the room the check asks: each in
// whole blocks, up to the room of one generation and the record's kept generations. Other files
// take room without taking part of it (they are in the free bytes already).
TEST(BackupDriveCheck, StoredGenerationsCountTowardTheirRecordsRoom) {
  struct Case {
    const char* name;
    void (*fill)(BackupFolder&);
    uint64_t needed;
  };
  const Case cases[] = {
      {"nothing stored", [](BackupFolder&) {}, 49164},
      // Every kept generation is there: only the big record's save is asked.
      {"every generation stored",
       [](BackupFolder& f) {
         for (int i = 0; i < 3; ++i) SaveOnce(f, kTwoRecords[0]);
         for (int i = 0; i < 2; ++i) SaveOnce(f, kTwoRecords[1]);
       },
       16396},
      // 49164 - 8192.
      {"one generation of the big record", [](BackupFolder& f) { SaveOnce(f, kTwoRecords[0]); },
       40972},
      // Five saves of the small record with no pruning: two count, 49164 - 2 x 4096.
      {"more files than kept generations",
       [](BackupFolder& f) {
         for (int i = 0; i < 5; ++i) {
           f.Clock().Advance(1);
           const std::vector<uint8_t> payload(2048, 1);
           BackupStore::Write(payload.data(), BackupGenerations(), u"small", u"rnk", 2048, false);
         }
       },
       40972},
      // A truncated big file takes one block, not the two of a generation: 49164 - 4096.
      {"a truncated file", [](BackupFolder& f) { WriteBytes(f, "big_20250314120001.bkd", 100); },
       45068},
      // A file of 20000 bytes (five blocks) counts as one generation of two: 49164 - 8192.
      {"an oversized file", [](BackupFolder& f) { WriteBytes(f, "big_20250314120001.bkd", 20000); },
       40972},
      // A partial file goes at the record's next save; a file of another extension is not the
      // record's, nor a file with no stamp.
      {"files of no generation",
       [](BackupFolder& f) {
         WriteBytes(f, "big_20250314120001.bkd.new", 6156);
         WriteBytes(f, "big_20250314120001.rnk", 6156);
         WriteBytes(f, "big.bkd", 6156);
       },
       49164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    c.fill(folder);
    FailingDrive drive;
    std::string why;
    drive.freeBytes = c.needed;
    EXPECT_TRUE(CheckBackupDrive(kTwoRecords, 2, &why)) << why;
    drive.freeBytes = c.needed - 1;
    EXPECT_FALSE(CheckBackupDrive(kTwoRecords, 2, &why));
    EXPECT_EQ(why, std::to_string(c.needed - 1) + " bytes free, a save of every record needs " +
                       std::to_string(c.needed));
  }
}

// The check of another process on the same folder, run in a child of this one; 0 when it
// passed.
int CheckInAnotherProcess() {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    platform::SetDataDrive(nullptr);
    std::string why;
    const bool usable = CheckBackupDrive(kTwoRecords, 1, &why);
    if (!usable) std::fprintf(stderr, "the other check: %s\n", why.c_str());
    _exit(usable ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A drive on which another process checks the same folder, from start to end, while this check's
// probe file is there (written, not yet removed): two games started at the same moment.
class CheckMeetsAnotherCheck : public FailingDrive {
 public:
  int otherCheck = -2;  // not run yet

  bool Flush(int file) override {
    const bool flushed = FailingDrive::Flush(file);
    if (otherCheck == -2) otherCheck = CheckInAnotherProcess();
    return flushed;
  }
};

TEST(BackupDriveCheck, TwoChecksOfOneFolderAtOnceLeaveEachOtherAlone) {
  BackupFolder folder;
  CheckMeetsAnotherCheck drive;
  std::string why;
  EXPECT_TRUE(CheckBackupDrive(kTwoRecords, 2, &why)) << why;
  EXPECT_EQ(drive.otherCheck, 0) << "the other process's check failed";
  EXPECT_TRUE(folder.Files().empty()) << "each check removed its own probe file";
}

// The lock file that keeps the folder one game's is no stored backup file: the check does not
// try to read it, and with no "_" in its name it matches no record's generation pattern
// (base_??????????????.ext).
TEST(BackupDriveCheck, TheFolderLockFileIsNoBackupFile) {
  BackupFolder folder;
  std::ofstream(folder.Path(kBackupFolderLockName)) << "";
  FailingDrive drive;
  drive.unreadable = kBackupFolderLockName;
  std::string why;
  EXPECT_TRUE(CheckBackupDrive(kTwoRecords, 2, &why)) << why;
  EXPECT_EQ(std::string(kBackupFolderLockName).find('_'), std::string::npos);
}

}  // namespace
