/*
 * Checks ConfigRecord's factory defaults, its fixed 256-byte little-endian payload layout, its
 * rejection of a changed tag, a changed version or an over-long reserved block, and its round trip
 * through the backup folder into a SessionConfig. The local Serialize helper writes a record into
 * a zero-filled buffer, and Int16At and Int32At read values back by hand so that each offset is
 * checked without the stream's own reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/bookkeeping/ConfigRecord.h"
#include "scene/SessionConfig.h"
#include "support/BackupFolder.h"

namespace {

// Assembles four bytes little-endian; the top byte is widened to uint32_t before shifting so the
// shift into bit 31 is not done on a signed int. Bytes 05 00 00 00 give 5.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<int32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                              (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}
// Goes through int16_t so that bytes FF FF read back as -1, not 65535.
int32_t Int16At(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot return a value. The buffer starts
// zeroed so any byte the record leaves unwritten reads as 0, which the layout test checks from
// offset 115 on.
std::vector<uint8_t> Serialize(ConfigRecord& record) {
  std::vector<uint8_t> payload(ConfigRecord::kPayloadSize, 0);
  BinaryStream writer(payload.data(), ConfigRecord::kPayloadSize, BinaryStreamMode::kWrite);
  EXPECT_EQ(record.Serialize(writer), 1);
  return payload;
}

TEST(ConfigRecordTest, DefaultsAreTheOperatorsFactorySettings) {
  ConfigRecord config;
  EXPECT_EQ(config.coinsPerCredit, 1);
  EXPECT_EQ(config.continuePrice, 1);
  EXPECT_EQ(config.peerType, kPeerMaster);
  EXPECT_EQ(config.modeSelect, 1);
  EXPECT_EQ(config.countdownMinutes, 15);
  EXPECT_EQ(config.difficulty, 3);
  EXPECT_EQ(config.gameSpeed, 2);
  EXPECT_EQ(config.bgmVolume, 75);
  EXPECT_EQ(config.GetPayloadSize(), 256);
  EXPECT_EQ(config.GetGenerations().count, 3);
}

// Fields get the values 1 to 28 in order, so each offset's expected value follows from a loop
// counter, and a field written to the wrong place shows up as the wrong number.
TEST(ConfigRecordTest, PayloadPlacesEveryFieldAtItsOffset) {
  ConfigRecord config;
  config.chuteMode = 1;
  config.coinsPerCredit = 2;
  config.creditsPerCoinUnit = 3;
  config.continuePrice = 4;
  config.freePlay = 5;
  config.peerType = 6;
  config.matchType = 7;
  config.groupId = 8;
  config.modeSelect = 9;
  config.introSkipLock = 10;
  config.language = 11;
  config.networkService = 12;
  config.cardOff = 13;
  config.cardOffHour = 14;
  config.cardOffMinute = 15;
  config.countdownMinutes = 16;
  config.difficulty = 17;
  config.damageLevel = 18;
  config.gameSpeed = 19;
  config.timeSpeed = 20;
  config.cpuRounds = 21;
  config.versusRounds = 22;
  config.winLimit = 23;
  config.continuePlay = 24;
  config.narrationSound = 25;
  config.advertiseSound = 26;
  config.bgmVolume = 27;
  config.seVolume = 28;
  for (int i = 0; i < 8; ++i) config.reserved[i] = static_cast<uint8_t>(0xA0 + i);
  const std::vector<uint8_t> p = Serialize(config);

  // The 8-byte header holds the tag at offset 0 and the version at offset 6, the two bytes flipped
  // in the read-back test.
  EXPECT_EQ(std::memcmp(p.data(), "cnf\0\x00\x00\x02\x00", 8), 0);
  for (size_t offset = 8, value = 1; offset < 16; offset += 2, ++value) {
    EXPECT_EQ(Int16At(p, offset), static_cast<int32_t>(value)) << offset;
  }
  // (52 - 16) / 4 = 9 fields of 32 bits, holding the values 5 to 13.
  for (size_t offset = 16, value = 5; offset < 52; offset += 4, ++value) {
    EXPECT_EQ(Int32At(p, offset), static_cast<int32_t>(value)) << offset;
  }
  // The card-off hour, the card-off minute and the countdown minutes are single bytes.
  EXPECT_EQ(p[52], 14);
  EXPECT_EQ(p[53], 15);
  EXPECT_EQ(p[54], 16);
  // (103 - 55) / 4 = 12 fields, values 17 to 28, so seVolume ends at offset 102.
  for (size_t offset = 55, value = 17; offset < 103; offset += 4, ++value) {
    EXPECT_EQ(Int32At(p, offset), static_cast<int32_t>(value)) << offset;
  }
  // The reserved array is written as a 32-bit length, 8, followed by its bytes at 107 to 114.
  EXPECT_EQ(Int32At(p, 103), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[107 + i], 0xA0 + i);
  for (size_t offset = 115; offset < 256; ++offset) ASSERT_EQ(p[offset], 0) << offset;
}

TEST(ConfigRecordTest, ReadBackRestoresFieldsAndRejectsOtherTagsAndVersions) {
  ConfigRecord written;
  written.difficulty = 7;
  written.peerType = kPeerNoLan;
  written.cardOffMinute = 55;
  written.reserved[7] = 9;
  std::vector<uint8_t> payload = Serialize(written);

  ConfigRecord read;
  BinaryStream reader(payload.data(), 256, BinaryStreamMode::kRead);
  ASSERT_EQ(read.Deserialize(reader), 1);
  EXPECT_EQ(read.difficulty, 7);
  EXPECT_EQ(read.peerType, kPeerNoLan);  // a cabinet without a LAN stays one
  EXPECT_EQ(read.cardOffMinute, 55);
  EXPECT_EQ(read.reserved[7], 9);

  // Flipping one bit of the tag or the version must make Deserialize return 0 and leave the
  // defaults (difficulty 3) in place.
  for (size_t offset : {size_t{0}, size_t{6}}) {  // tag, version
    std::vector<uint8_t> bad = payload;
    bad[offset] ^= 1;
    ConfigRecord rejected;
    BinaryStream badReader(bad.data(), 256, BinaryStreamMode::kRead);
    EXPECT_EQ(rejected.Deserialize(badReader), 0) << offset;
    EXPECT_EQ(rejected.difficulty, 3);
  }
  // A reserved block whose length runs past the payload fails and changes nothing.
  std::vector<uint8_t> bad = payload;
  // With bytes 103 and 104 set to 0xFF, the length reads 65535, far past the 256-byte payload.
  bad[103] = 0xFF;
  bad[104] = 0xFF;
  ConfigRecord rejected;
  BinaryStream badReader(bad.data(), 256, BinaryStreamMode::kRead);
  EXPECT_EQ(rejected.Deserialize(badReader), 0);
  EXPECT_EQ(rejected.difficulty, 3);
}

// With no file present, Load writes the defaults under a name stamped with the folder's clock
// (12:00:00). The clock moves on a second before the save, and the second Load then reads winLimit
// 15 back.
TEST(ConfigRecordTest, LoadWritesDefaultsFirstAndReadsSavedSettingsBack) {
  BackupFolder folder;
  ConfigRecord first;
  ASSERT_EQ(first.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"config_20250314120000.dat"});
  first.winLimit = 15;
  folder.Clock().Advance(1);
  ASSERT_EQ(first.Save(ConfigRecord::kBaseName, ConfigRecord::kExtension, true), 1);
  ConfigRecord second;
  ASSERT_EQ(second.Load(ConfigRecord::kBaseName, ConfigRecord::kExtension), 1);
  EXPECT_EQ(second.winLimit, 15);
  // The session gets the saved winLimit and the default bgmVolume of 75 as its percent.
  SessionConfig session;
  second.FillSessionConfig(&session);
  EXPECT_EQ(session.winLimit, 15);
  EXPECT_EQ(session.bgmVolumePercent, 75);
}

}  // namespace
