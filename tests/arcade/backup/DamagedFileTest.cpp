// A stored file that opens but is damaged (its size, header or check value wrong) is deleted, and
// never without a word: each load names it once with what is used in its place. A cold start reads
// the older generation (or the factory record); a record in use (the boot after the test menu) is
// kept, and saved again at once, as the drive's newest file is then older than it; a drive that
// cannot take it holds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "arcade/backup/BackupStore.h"
#include "arcade/backup/HeldRecord.h"
#include "arcade/bookkeeping/Bookkeeping.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "platform/system/DebugOutput.h"
#include "support/BackupFolder.h"
#include "support/DamagedBackupFile.h"
#include "support/FailingDrive.h"

// A named namespace: the folder's sources may be compiled together in one file.
namespace damaged_file {

// The file of a record written at 2025-03-14 12:00 and the given second.
std::string FileAt(const char* base, const char* ext, int second) {
  char name[48];
  std::snprintf(name, sizeof(name), "%s_202503141200%02d.%s", base, second, ext);
  return name;
}
std::string ConfigFile(int second) { return FileAt("config", "dat", second); }

// The lines the store said about one record, in order.
std::vector<std::string> LinesAbout(const platform::DebugCapture& capture, const char* record) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.Texts()) {
    if (text.find(record) != std::string::npos) lines.push_back(text);
  }
  return lines;
}

class DamagedFileTest : public ::testing::Test {
 protected:
  // The factory settings (MASTER, COIN 1) stored at 12:00:01 and the operator's (NO LAN, COIN
  // 2) at 12:00:02; the clock then stands at 12:00:05.
  void StoreMasterThenNoLan() {
    BackupStore::DeleteAll(ConfigRecord::kExtension, ConfigRecord::kBaseName);
    folder_.SetTime(2025, 3, 14, 12, 0, 1);
    ConfigRecord master;
    ASSERT_EQ(master.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    folder_.SetTime(2025, 3, 14, 12, 0, 2);
    ConfigRecord noLan;
    noLan.peerType = kPeerNoLan;
    noLan.coinsPerCredit = 2;
    ASSERT_EQ(noLan.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
    folder_.SetTime(2025, 3, 14, 12, 0, 5);
  }
  // The settings the next start reads: the peer type, or -1 when none reads.
  static int32_t StoredPeerType() {
    ConfigRecord stored;
    return stored.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension) == 1 ? stored.peerType
                                                                               : -1;
  }
  std::string Damaged(const std::string& file, const char* reason) const {
    return "backup: config.dat: " + folder_.Path(file) + " is damaged (" + reason + "); ";
  }

  BackupFolder folder_;
};

// The start of a run reads the older file behind a damaged newest one and says so.
TEST_F(DamagedFileTest, AColdStartReadsTheOlderFileAndNamesTheDamagedOne) {
  for (const BackupFileDamage& damage : kBackupFileDamages) {
    SCOPED_TRACE(damage.name);
    StoreMasterThenNoLan();
    damage.apply(folder_.Path(ConfigFile(2)));
    platform::DebugCapture capture;
    ConfigRecord started;
    EXPECT_EQ(started.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
    EXPECT_EQ(started.peerType, kPeerMaster);
    EXPECT_EQ(started.coinsPerCredit, 1);
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{ConfigFile(1)});
    EXPECT_EQ(LinesAbout(capture, "config.dat"),
              std::vector<std::string>{Damaged(ConfigFile(2), damage.reason) +
                                       "the older file " + folder_.Path(ConfigFile(1)) +
                                       " is used\n"});
  }
}

// The settings in use are loaded again as the operator leaves the test menu: a damaged newest
// file does not take them back to the older file's. It is deleted, and the settings in use are
// saved again at once, so that the next start reads them.
TEST_F(DamagedFileTest, ARecordInUseIsKeptAndSavedAgain) {
  for (const BackupFileDamage& damage : kBackupFileDamages) {
    SCOPED_TRACE(damage.name);
    StoreMasterThenNoLan();
    ConfigRecord running;
    ASSERT_EQ(running.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
    damage.apply(folder_.Path(ConfigFile(2)));
    platform::DebugCapture capture;
    EXPECT_EQ(running.Reload(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
    EXPECT_EQ(running.peerType, kPeerNoLan);
    EXPECT_EQ(running.coinsPerCredit, 2);
    EXPECT_FALSE(running.IsHeld());
    EXPECT_EQ(folder_.Files(), (std::vector<std::string>{ConfigFile(1), ConfigFile(5)}));
    EXPECT_EQ(LinesAbout(capture, "config.dat"),
              std::vector<std::string>{Damaged(ConfigFile(2), damage.reason) +
                                       "the record in use is kept\n"});
    EXPECT_EQ(StoredPeerType(), kPeerNoLan);
  }
}

// A drive that cannot take the settings saved again holds them: they stay in play, the end of the
// run tries them once more, and a drive with room again by then keeps them.
TEST_F(DamagedFileTest, ARecordInUseThatCannotBeSavedAgainIsHeld) {
  StoreMasterThenNoLan();
  ConfigRecord running;
  ASSERT_EQ(running.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  FlipBackupFileByte(folder_.Path(ConfigFile(2)), 12 + 17);
  FailingDrive drive;
  drive.freeBytes = 0;
  platform::DebugCapture capture;
  EXPECT_EQ(running.Reload(ConfigRecord::kBaseName, ConfigRecord::kExtension), 0);
  EXPECT_EQ(running.peerType, kPeerNoLan);
  EXPECT_TRUE(running.IsHeld());
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{ConfigFile(1)});
  EXPECT_EQ(LinesAbout(capture, "config.dat"),
            (std::vector<std::string>{
                Damaged(ConfigFile(2), "check value") + "the record in use is kept\n",
                "backup: config.dat cannot be saved as " + folder_.Path(ConfigFile(5)) +
                    ": 0 bytes free, 10508 needed; it is held in memory and saved again at its "
                    "next save\n"}));

  drive.Mend();
  EXPECT_EQ(HeldRecord::SaveHeldRecords(), 0);
  EXPECT_FALSE(running.IsHeld());
  EXPECT_EQ(StoredPeerType(), kPeerNoLan);
}

// With no whole file left the start uses the factory settings, saved as the first generation, and
// the line says so.
TEST_F(DamagedFileTest, WithNoWholeFileLeftTheFactoryRecordIsUsed) {
  StoreMasterThenNoLan();
  std::remove(folder_.Path(ConfigFile(1)).c_str());
  FlipBackupFileByte(folder_.Path(ConfigFile(2)), 1);
  platform::DebugCapture capture;
  ConfigRecord started;
  EXPECT_EQ(started.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  EXPECT_EQ(started.peerType, kPeerMaster);
  EXPECT_EQ(folder_.Files(), std::vector<std::string>{ConfigFile(5)});
  EXPECT_EQ(LinesAbout(capture, "config.dat"),
            std::vector<std::string>{Damaged(ConfigFile(2), "header") +
                                     "no whole file is left, the factory record is used\n"});
}

// A payload whose check value holds but which the record's own check rejects is damaged in its
// content.
TEST_F(DamagedFileTest, APayloadTheRecordsCheckRejectsIsDamagedInItsContent) {
  struct RejectTwo : BackupRecordCheck {
    int32_t Check(const uint8_t* payload, uint32_t) override { return payload[0] != 2; }
  } check;
  BackupGenerations generations;
  for (uint8_t second = 1; second <= 2; ++second) {
    folder_.SetTime(2025, 3, 14, 12, 0, second);
    const std::vector<uint8_t> payload(16, second);
    ASSERT_EQ(BackupStore::Write(payload.data(), generations, u"note", u"dat", 16, true),
              kBackupWritten);
  }
  platform::DebugCapture capture;
  std::vector<uint8_t> buffer(16);
  EXPECT_EQ(BackupStore::ReadNewest(u"dat", buffer.data(), generations, u"note", 16, nullptr,
                                    &check),
            kBackupRead);
  EXPECT_EQ(buffer, std::vector<uint8_t>(16, 1));
  EXPECT_EQ(LinesAbout(capture, "note.dat"),
            std::vector<std::string>{"backup: note.dat: " + folder_.Path(FileAt("note", "dat", 2)) +
                                     " is damaged (content); the older file " +
                                     folder_.Path(FileAt("note", "dat", 1)) + " is used\n"});
}

// Three coins on file; while the test menu is open every generation but the oldest (no coins) is
// damaged. The boot after the menu keeps the three coins in use and saves them again at once, so
// the two coins after it make five on file, and a start then reads all five.
TEST_F(DamagedFileTest, BookkeepingInUseKeepsItsCoinsWhenEveryNewerGenerationIsDamaged) {
  Bookkeeping& book = Bookkeeping::Instance();
  book.ResetState();
  const auto file = [](int second) { return FileAt("bookkeeping", "bkd", second); };
  const auto storedCoins = [] {
    BookkeepingRecord stored;
    return stored.Load(BookkeepingRecord::kBaseName, BookkeepingRecord::kExtension) == 1
               ? stored.totals.counters[kCoins1P]
               : 0xFFFFFFFFu;
  };
  ASSERT_EQ(book.Restart(), 0);  // 12:00:00: nothing stored, the cleared record saved
  folder_.SetTime(2025, 3, 14, 12, 0, 1);
  book.AddCoins(0, 2);
  ASSERT_EQ(book.UpdateClock(), 1);
  folder_.SetTime(2025, 3, 14, 12, 0, 2);
  book.AddCoins(0, 1);
  ASSERT_EQ(book.UpdateClock(), 1);
  FlipBackupFileByte(folder_.Path(file(1)), 3000);
  FlipBackupFileByte(folder_.Path(file(2)), 3000);

  folder_.SetTime(2025, 3, 14, 12, 0, 5);
  platform::DebugCapture capture;
  ASSERT_EQ(book.Restart(), 0);  // the boot after the test menu
  EXPECT_EQ(book.Record().totals.counters[kCoins1P], 3u);
  EXPECT_EQ(LinesAbout(capture, "bookkeeping.bkd"),
            std::vector<std::string>{"backup: bookkeeping.bkd: " + folder_.Path(file(2)) +
                                     " is damaged (check value); the record in use is kept\n"});
  EXPECT_EQ(folder_.Files(), (std::vector<std::string>{file(0), file(1), file(5)}));
  EXPECT_EQ(storedCoins(), 3u);

  folder_.SetTime(2025, 3, 14, 12, 0, 6);
  book.AddCoins(0, 2);
  ASSERT_EQ(book.UpdateClock(), 1);
  EXPECT_EQ(storedCoins(), 5u);
  book.ResetState();
}

}  // namespace damaged_file
