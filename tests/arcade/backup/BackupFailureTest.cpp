// A backup drive that stops taking writes or giving reads after start-up: nothing the store cannot
// keep passes without a line on the debug output, and what it cannot read is not replaced.
#include <gtest/gtest.h>

#include <errno.h>

#include <cstdio>
#include <string>
#include <vector>

#include "arcade/backup/BackupDriveCheck.h"
#include "arcade/backup/BackupRecord.h"
#include "arcade/backup/BackupStore.h"
#include "platform/system/DebugOutput.h"
#include "support/BackupFolder.h"
#include "support/FailingDrive.h"

namespace {

constexpr uint32_t kNoteSize = 32;
const char16_t kNoteBase[] = u"note";
const char16_t kNoteExt[] = u"dat";

std::vector<uint8_t> NotePayload(uint8_t seed) { return std::vector<uint8_t>(kNoteSize, seed); }

// The name of the generation written at 2025-03-14 12:00 and the given second.
std::string NoteFile(int second) {
  char name[32];
  std::snprintf(name, sizeof(name), "note_202503141200%02d.dat", second);
  return name;
}

// The lines said about the record, in order.
std::vector<std::string> LinesAbout(const platform::DebugCapture& capture, const std::string& part) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find(part) != std::string::npos) lines.push_back(text);
  }
  return lines;
}

class BackupFailureTest : public ::testing::Test {
 protected:
  int32_t Save(uint8_t seed) {
    const std::vector<uint8_t> payload = NotePayload(seed);
    return BackupStore::Write(payload.data(), generations_, kNoteBase, kNoteExt, kNoteSize, true);
  }
  // The payload read back (empty without a valid generation) and the store's result.
  int32_t Read(std::vector<uint8_t>* payload) {
    payload->assign(kNoteSize, 0xEE);
    uint32_t length = 0;
    return BackupStore::ReadNewest(kNoteExt, payload->data(), generations_, kNoteBase, kNoteSize,
                                   &length, nullptr);
  }
  std::string HostPath(const std::string& name) const { return folder_.Path(name); }

  BackupFolder folder_;
  BackupGenerations generations_;
};

// Each way a write can fail is said once, with the file and the reason, however often the
// record is saved meanwhile; the first save that works again says so, and a new failure after it
// is said anew.
TEST_F(BackupFailureTest, AFailedWriteIsSaidOncePerCauseAndTheSaveAfterItToo) {
  struct Case {
    const char* name;
    void (*breakDrive)(FailingDrive&);
    int32_t result;
    std::string reason;
  };
  const Case cases[] = {
      {"read-only", [](FailingDrive& d) { d.createError = EROFS; }, kBackupFileError,
       "the file cannot be made: Read-only file system"},
      {"another user's", [](FailingDrive& d) { d.createError = EACCES; }, kBackupFileError,
       "the file cannot be made: Permission denied"},
      {"full while writing", [](FailingDrive& d) { d.writeError = ENOSPC; }, kBackupFileError,
       "the file cannot be written: No space left on device"},
      {"failing medium", [](FailingDrive& d) { d.flushError = EIO; }, kBackupFileError,
       "the file cannot be written: Input/output error"},
      {"rename refused", [](FailingDrive& d) { d.replaceError = EACCES; }, kBackupFileError,
       "the file cannot be put in place: Permission denied"},
      {"full", [](FailingDrive& d) { d.freeBytes = kNoteSize + 10251; }, kBackupNoSpace,
       "10283 bytes free, 10284 needed"},
      {"no free-space answer", [](FailingDrive& d) { d.freeQueryError = EIO; }, kBackupNoSpace,
       "the free space cannot be read: Input/output error"},
  };
  FailingDrive drive;
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.SetTime(2025, 3, 14, 12, 0, ++second);
    platform::DebugCapture capture;
    c.breakDrive(drive);
    ASSERT_EQ(Save(1), c.result);
    folder_.SetTime(2025, 3, 14, 12, 0, ++second);
    ASSERT_EQ(Save(2), c.result);
    ASSERT_EQ(LinesAbout(capture, "note.dat").size(), 1u);
    EXPECT_EQ(LinesAbout(capture, "note.dat")[0],
              "backup: note.dat cannot be saved as " + HostPath(NoteFile(second - 1)) + ": " + c.reason +
                  "; it is held in memory and saved again at its next save\n");

    drive.Mend();
    folder_.SetTime(2025, 3, 14, 12, 0, ++second);
    ASSERT_EQ(Save(3), kBackupWritten);
    ASSERT_EQ(Save(4), kBackupWritten);
    const std::vector<std::string> lines = LinesAbout(capture, "note.dat");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "backup: note.dat is saved again, as " + HostPath(NoteFile(second)) + "\n");
  }
}

// Two causes of one record are each said; another record's failure is its own.
TEST_F(BackupFailureTest, EachRecordAndCauseIsSaidOnItsOwn) {
  FailingDrive drive;
  platform::DebugCapture capture;
  drive.createError = EROFS;
  ASSERT_EQ(Save(1), kBackupFileError);
  drive.createError = 0;
  drive.freeBytes = 0;
  ASSERT_EQ(Save(1), kBackupNoSpace);
  ASSERT_EQ(Save(1), kBackupNoSpace);
  const std::vector<uint8_t> payload = NotePayload(1);
  ASSERT_EQ(BackupStore::Write(payload.data(), generations_, u"other", kNoteExt, kNoteSize, true),
            kBackupNoSpace);
  EXPECT_EQ(LinesAbout(capture, "note.dat cannot be saved").size(), 2u);
  EXPECT_EQ(LinesAbout(capture, "other.dat cannot be saved").size(), 1u);
}

// A generation the drive will not give up (another user's file, a failing medium) is named, kept
// and not outranked by an older one or by the defaults.
TEST_F(BackupFailureTest, AFileThatCannotBeReadIsNamedAndKept) {
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  ASSERT_EQ(Save(1), kBackupWritten);
  folder_.SetTime(2025, 3, 14, 12, 0, 2);
  ASSERT_EQ(Save(2), kBackupWritten);
  FailingDrive drive;
  platform::DebugCapture capture;

  // The newest cannot be read: the older one is read, and the newest stays for a later read.
  drive.unreadable = "note_20250314120002";
  std::vector<uint8_t> payload;
  EXPECT_EQ(Read(&payload), kBackupRead);
  EXPECT_EQ(payload, NotePayload(1));
  EXPECT_EQ(LinesAbout(capture, "note.dat"),
            std::vector<std::string>{"backup: note.dat: " + HostPath("note_20250314120002.dat") +
                                     " cannot be read: Permission denied\n"});

  // None can be read: no generation is made up, and nothing is deleted.
  drive.unreadable = "note_";
  drive.readError = EIO;
  EXPECT_EQ(Read(&payload), kBackupFileError);
  EXPECT_EQ(LinesAbout(capture, "Input/output error").size(), 1u);

  // Nor can the folder be listed.
  drive.searchError = EACCES;
  EXPECT_EQ(Read(&payload), kBackupFileError);
  EXPECT_EQ(BackupStore::Count(kNoteExt, kNoteBase), 0);
  drive.Mend();
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"note_20250314120001.dat",
                                                       "note_20250314120002.dat"}));
  EXPECT_EQ(Read(&payload), kBackupRead);
  EXPECT_EQ(payload, NotePayload(2));
}

// A record of one byte, to see what Load leaves and writes.
class ByteRecord : public BackupRecord {
 public:
  ByteRecord() : BackupRecord("byt", 1, 16) {}
  int32_t Serialize(BinaryStream& writer) override {
    return WriteHeader(writer) & writer.WriteInt8(static_cast<int8_t>(value));
  }
  int32_t Deserialize(BinaryStream& reader) override {
    uint8_t byte = 0;
    if (ReadHeader(reader) == 0 || reader.ReadByte(byte) == 0) return 0;
    value = byte;
    return 1;
  }
  uint8_t value = 7;
};

// Stored data that cannot be read is not replaced by the record's factory values; a record
// whose save failed is held, and saved rather than reloaded over.
TEST_F(BackupFailureTest, RecordsKeepWhatTheDriveCannotTakeOrGive) {
  ByteRecord stored;
  stored.value = 42;
  ASSERT_EQ(stored.Save(u"byte", u"dat", true), 1);
  EXPECT_FALSE(stored.IsHeld());
  FailingDrive drive;
  platform::DebugCapture capture;

  drive.unreadable = "byte_";
  ByteRecord fresh;
  EXPECT_EQ(fresh.Load(u"byte", u"dat"), 0);
  EXPECT_EQ(fresh.value, 7);
  EXPECT_EQ(BackupStore::Count(u"dat", u"byte"), 1) << "no factory values were saved";
  EXPECT_EQ(LinesAbout(capture, "cannot be read").size(), 1u);
  drive.Mend();

  drive.createError = ENOSPC;
  folder_.SetTime(2025, 3, 14, 12, 0, 9);
  stored.value = 43;
  EXPECT_EQ(stored.Save(u"byte", u"dat", true), 0);
  EXPECT_TRUE(stored.IsHeld());
  EXPECT_EQ(stored.Reload(u"byte", u"dat"), 0);
  EXPECT_EQ(stored.value, 43) << "the held value is not replaced by the stored 42";
  drive.Mend();
  EXPECT_EQ(stored.Reload(u"byte", u"dat"), 1);
  EXPECT_FALSE(stored.IsHeld());
  ByteRecord restarted;
  ASSERT_EQ(restarted.Load(u"byte", u"dat"), 1);
  EXPECT_EQ(restarted.value, 43);
}

// The local clock falls back an hour (the end of summer time) after three generations: the
// saves after it are named one second past the newest, so each stays the newest, its pruning
// keeps it, and a restart (the clock still back) reads it.
TEST_F(BackupFailureTest, ASaveAfterTheClockWentBackIsTheNewest) {
  for (int second = 1; second <= 3; ++second) {
    folder_.SetTime(2025, 10, 26, 2, 59, 57 + second - 1);
    ASSERT_EQ(Save(static_cast<uint8_t>(second)), kBackupWritten);
  }
  folder_.SetTime(2025, 10, 26, 2, 0, 30);
  ASSERT_EQ(Save(4), kBackupWritten);
  folder_.SetTime(2025, 10, 26, 2, 1, 0);
  ASSERT_EQ(Save(5), kBackupWritten);
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{"note_20251026025959.dat",
                                                       "note_20251026030000.dat",
                                                       "note_20251026030001.dat"}));
  folder_.SetTime(2025, 10, 26, 2, 5, 0);
  std::vector<uint8_t> payload;
  ASSERT_EQ(Read(&payload), kBackupRead);
  EXPECT_EQ(payload, NotePayload(5));
  // Its data now stands under the clock's time, the later-dated files gone.
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"note_20251026020500.dat"});
}

// One second past the newest is carried through the calendar; a clock at or after the newest
// names the file by itself (the same second replaces that file).
TEST_F(BackupFailureTest, TheStampAfterTheNewestCarriesThroughTheCalendar) {
  struct Case {
    int newest[6];
    const char* expected;
  };
  const Case cases[] = {
      {{2025, 12, 31, 23, 59, 59}, "note_20260101000000.dat"},
      {{2024, 2, 28, 23, 59, 59}, "note_20240229000000.dat"},
      {{2025, 2, 28, 23, 59, 59}, "note_20250301000000.dat"},
      {{2025, 4, 30, 9, 59, 59}, "note_20250430100000.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    BackupStore::DeleteAll(kNoteExt, kNoteBase);
    const int* t = c.newest;
    folder_.SetTime(t[0], t[1], t[2], t[3], t[4], t[5]);
    ASSERT_EQ(Save(1), kBackupWritten);
    folder_.SetTime(2020, 1, 1, 0, 0, 0);
    ASSERT_EQ(Save(2), kBackupWritten);
    EXPECT_EQ(folder_.Files().back(), c.expected);
  }
  BackupStore::DeleteAll(kNoteExt, kNoteBase);
  folder_.SetTime(2025, 3, 14, 12, 0, 0);
  ASSERT_EQ(Save(1), kBackupWritten);
  ASSERT_EQ(Save(2), kBackupWritten);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"note_20250314120000.dat"});
}

// The start-up check: a folder the game can use passes; otherwise the reason names what fails.
TEST_F(BackupFailureTest, TheStartUpCheckNamesWhatMakesTheFolderUnusable) {
  ASSERT_EQ(Save(1), kBackupWritten);
  struct Case {
    const char* name;
    void (*breakDrive)(FailingDrive&);
    std::string why;
  };
  const std::string stored = HostPath("note_20250314120000.dat");
  const Case cases[] = {
      {"usable", [](FailingDrive&) {}, ""},
      {"read-only", [](FailingDrive& d) { d.createError = EROFS; },
       "no file can be made in it: Read-only file system"},
      {"writes fail", [](FailingDrive& d) { d.writeError = EIO; },
       "a file cannot be written in it: Input/output error"},
      // Three generations of 8192 bytes and a save of 6144 + 10252.
      {"full", [](FailingDrive& d) { d.freeBytes = 3 * 8192 + 6144 + 10251; },
       "40971 bytes free, a save of every record needs 40972"},
      {"unlisted", [](FailingDrive& d) { d.searchError = EACCES; },
       "it cannot be read: Permission denied"},
      {"stored file unreadable", [](FailingDrive& d) { d.unreadable = "note_"; },
       stored + " cannot be read: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingDrive drive;
    c.breakDrive(drive);
    std::string why;
    const BackupRecordRoom record[] = {{u"bookkeeping", u"bkd", 6144, 3}};
    EXPECT_EQ(CheckBackupDrive(record, 1, &why), c.why.empty());
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{"note_20250314120000.dat"})
      << "the check leaves nothing behind";
}

}  // namespace
