// The start-up check of the backup drive: the room it asks is what a save of every record takes
// on the drive, two checks of one folder at the same moment leave each other alone, and the
// folder's lock file is no backup file to it.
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

namespace {

// The records a first start of the game saves, in its order: settings, bookkeeping and the
// score, time and wins rankings.
const uint32_t kGameRecords[] = {256, 6144, 2048, 2048, 2048};
const char16_t* const kGameRecordNames[] = {u"config", u"bookkeeping", u"localscore",
                                            u"localtime", u"localwins"};

// A small disk of a given size: its free bytes are the size less the 4 KiB blocks that the files
// in the backup folder take.
class SmallDisk : public FailingDrive {
 public:
  SmallDisk(const BackupFolder& folder, uint64_t size) : folder_(folder), size_(size) {}

  bool FreeBytes(const char*, uint64_t* bytes) override {
    uint64_t used = 0;
    for (const std::string& name : folder_.Files()) {
      const uint64_t file = std::filesystem::file_size(folder_.Path(name));
      used += (file + 4095) / 4096 * 4096;
    }
    *bytes = used < size_ ? size_ - used : 0;
    return true;
  }

 private:
  const BackupFolder& folder_;
  uint64_t size_;
};

// The records of the list saved in turn on the drive as it is; for each, whether it was saved.
std::vector<bool> SaveEach(const uint32_t* sizes, const char16_t* const* names, int count) {
  BackupGenerations generations;
  std::vector<bool> saved;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> payload(sizes[i], 0x5A);
    saved.push_back(BackupStore::Write(payload.data(), generations, names[i], u"dat", sizes[i],
                                       true) == kBackupWritten);
  }
  return saved;
}

// Each save asks its payload + 10252 bytes free, and every file saved before it takes its whole
// 4 KiB blocks. The game's five files: settings 256 + 12 = 268 bytes, one block (4096);
// bookkeeping 6144 + 12 = 6156, two blocks (8192); each ranking 2048 + 12 = 2060, one block.
// All five take 24576 bytes. Whichever is saved last asks its own payload + 10252 beyond the
// others' files: the bookkeeping 16384 + 6144 + 10252 = 32780, a ranking 20480 + 2048 + 10252 =
// 32780, the settings 20480 + 256 + 10252 = 30988. So 32780 bytes are room for all.
TEST(BackupDriveCheck, AsksRoomForASaveOfEveryRecord) {
  struct Case {
    const char* name;
    uint64_t disk;
    std::string why;  // empty: the check passes
    std::vector<bool> saved;
  };
  const Case cases[] = {
      // Room for the largest record alone (6144 + 10252): the settings take the first block,
      // then the bookkeeping finds 12300 bytes, and the rankings run out one after the other.
      {"room for one record", 16396, "16396 bytes free, a save of every record needs 32780",
       {true, false, true, false, false}},
      // The disk seen losing the bookkeeping: 20480 - 4096 = 16384 is short of 16396 for it,
      // 16384 is enough for the score ranking, 12288 is not for the time ranking.
      {"the drive that lost its bookkeeping", 20480,
       "20480 bytes free, a save of every record needs 32780", {true, false, true, false, false}},
      // All but the last save: 32779 - 20480 = 12299 is one byte short of 2048 + 10252.
      {"one byte short", 32779, "32779 bytes free, a save of every record needs 32780",
       {true, true, true, true, false}},
      {"just enough", 32780, "", {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    SmallDisk disk(folder, c.disk);
    std::string why;
    EXPECT_EQ(CheckBackupDrive(kGameRecords, 5, &why), c.why.empty());
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(SaveEach(kGameRecords, kGameRecordNames, 5), c.saved)
        << "the check's answer is what the saves meet";
  }
}

// Files of whole blocks and files one byte over: the header of 12 bytes counts.
TEST(BackupDriveCheck, CountsEachFileInWholeBlocks) {
  struct Case {
    const char* name;
    std::vector<uint32_t> sizes;
    uint64_t needed;
  };
  const Case cases[] = {
      // Nothing saved before the only record.
      {"one record", {100}, 100 + 10252},
      // 4084 + 12 fills one block exactly: 4096 + 4084 + 10252.
      {"files of one whole block", {4084, 4084}, 18432},
      // 4085 + 12 takes a second block. Saved last, 4085 asks 4096 + 4085 + 10252 = 18433;
      // 100 asks 8192 + 100 + 10252 = 18544.
      {"a file one byte over a block", {4085, 100}, 18544},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupFolder folder;
    FailingDrive drive;
    const int count = static_cast<int>(c.sizes.size());
    std::string why;
    drive.freeBytes = c.needed;
    EXPECT_TRUE(CheckBackupDrive(c.sizes.data(), count, &why)) << why;
    drive.freeBytes = c.needed - 1;
    EXPECT_FALSE(CheckBackupDrive(c.sizes.data(), count, &why));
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
    const uint32_t record[] = {6144};
    const bool usable = CheckBackupDrive(record, 1, &why);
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
  const uint32_t record[] = {6144};
  EXPECT_TRUE(CheckBackupDrive(record, 1, &why)) << why;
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
  const uint32_t record[] = {6144};
  EXPECT_TRUE(CheckBackupDrive(record, 1, &why)) << why;
  EXPECT_EQ(std::string(kBackupFolderLockName).find('_'), std::string::npos);
}

}  // namespace
