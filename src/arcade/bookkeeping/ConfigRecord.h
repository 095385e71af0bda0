#pragma once
// The operator's settings, kept as "config"/"dat" backup files of 256 bytes. The fields are
// stored packed in this order after the record header; the wide-screen flag comes from the I/O
// board and is not stored.
#include <cstdint>
#include <string>

#include "arcade/backup/BackupRecord.h"

struct SessionConfig;

enum PeerType : int32_t {
  kPeerMaster = 0,
  kPeerSlave = 1,
  kPeerNoLan = 2,  // the cabinet plays alone
};

class ConfigRecord : public BackupRecord {
 public:
  static constexpr int32_t kVersion = 0x00020000;
  static constexpr int32_t kPayloadSize = 256;
  static constexpr int32_t kReservedBytes = 8;
  static constexpr char16_t kBaseName[] = u"config";
  static constexpr char16_t kExtension[] = u"dat";

  ConfigRecord();
  int32_t Serialize(BinaryStream& writer) override;
  int32_t Deserialize(BinaryStream& reader) override;
  void CopyFrom(const ConfigRecord& other);
  // The settings a game session starts from.
  void FillSessionConfig(SessionConfig* config) const;

  int32_t wideScreen = 0;
  int16_t chuteMode = 0;
  int16_t coinsPerCredit = 1;
  int16_t creditsPerCoinUnit = 1;
  int16_t continuePrice = 1;
  int32_t freePlay = 0;
  int32_t peerType = kPeerMaster;
  int32_t matchType = 0;
  int32_t groupId = 0;
  int32_t modeSelect = 1;
  int32_t introSkipLock = 0;
  int32_t language = 0;
  int32_t networkService = 1;
  int32_t cardOff = 0;
  int8_t cardOffHour = 0;
  int8_t cardOffMinute = 0;
  int8_t countdownMinutes = 15;
  int32_t difficulty = 3;
  int32_t damageLevel = 1;
  int32_t gameSpeed = 2;
  int32_t timeSpeed = 1;
  int32_t cpuRounds = 3;
  int32_t versusRounds = 3;
  int32_t winLimit = 0;
  int32_t continuePlay = 1;
  int32_t narrationSound = 1;
  int32_t advertiseSound = 1;
  int32_t bgmVolume = 75;
  int32_t seVolume = 75;
  uint8_t reserved[kReservedBytes] = {};

 protected:
  std::string DescribeLoss() const override {
    return StoredFilesGone() ? "the settings" : "the settings the test menu changed";
  }
};
