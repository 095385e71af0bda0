/*
 * Stores the operator settings as a backup record and hands part of them to a game session.
 * Serialize writes the fields in a fixed packed order. Deserialize reads that order into a copy
 * and commits it with CopyFrom only when everything, reserved bytes included, was read. CopyFrom
 * copies every field, wideScreen included, although no file holds it.
 */
#include "arcade/bookkeeping/ConfigRecord.h"

#include <cstring>

#include "scene/SessionConfig.h"

ConfigRecord::ConfigRecord() : BackupRecord("cnf", kVersion, kPayloadSize) {}

// Order: header, four int16, nine int32, three int8, twelve int32, then the reserved block.
// Deserialize must read exactly this sequence.
int32_t ConfigRecord::Serialize(BinaryStream& writer) {
  int32_t ok = WriteHeader(writer);
  ok &= writer.WriteInt16(chuteMode);
  ok &= writer.WriteInt16(coinsPerCredit);
  ok &= writer.WriteInt16(creditsPerCoinUnit);
  ok &= writer.WriteInt16(continuePrice);
  const int32_t words[] = {freePlay, peerType, matchType, groupId, modeSelect,
                           introSkipLock, language, networkService, cardOff};
  for (int32_t word : words) ok &= writer.WriteInt32(word);
  ok &= writer.WriteInt8(cardOffHour);
  ok &= writer.WriteInt8(cardOffMinute);
  ok &= writer.WriteInt8(countdownMinutes);
  const int32_t game[] = {difficulty,   damageLevel,  gameSpeed,      timeSpeed,
                          cpuRounds,    versusRounds, winLimit,       continuePlay,
                          narrationSound, advertiseSound, bgmVolume, seVolume};
  for (int32_t word : game) ok &= writer.WriteInt32(word);
  ok &= writer.WriteBytes8(reserved);
  return ok;
}

int32_t ConfigRecord::Deserialize(BinaryStream& reader) {
  // A bad header or another version leaves every setting as it was, unlike the bookkeeping record,
  // which clears.
  if (ReadHeader(reader) == 0 || GetReadVersion() != kVersion) return 0;
  // Read into a copy so that a payload failing part-way leaves the settings as they were.
  ConfigRecord read;
  // Starting the copy from the current settings carries fields the file lacks, such as wideScreen
  // and the base state, through the commit unchanged.
  read.CopyFrom(*this);
  int32_t ok = reader.ReadInt16(read.chuteMode);
  ok &= reader.ReadInt16(read.coinsPerCredit);
  ok &= reader.ReadInt16(read.creditsPerCoinUnit);
  ok &= reader.ReadInt16(read.continuePrice);
  int32_t* words[] = {&read.freePlay,   &read.peerType,      &read.matchType,
                      &read.groupId,    &read.modeSelect,    &read.introSkipLock,
                      &read.language,   &read.networkService, &read.cardOff};
  for (int32_t* word : words) ok &= reader.ReadInt32(*word);
  ok &= reader.ReadInt8(read.cardOffHour);
  ok &= reader.ReadInt8(read.cardOffMinute);
  ok &= reader.ReadInt8(read.countdownMinutes);
  int32_t* game[] = {&read.difficulty,     &read.damageLevel,    &read.gameSpeed,
                     &read.timeSpeed,      &read.cpuRounds,      &read.versusRounds,
                     &read.winLimit,       &read.continuePlay,   &read.narrationSound,
                     &read.advertiseSound, &read.bgmVolume,      &read.seVolume};
  for (int32_t* word : game) ok &= reader.ReadInt32(*word);
  int32_t length = 0;
  const uint8_t* bytes = nullptr;
  // ReadBytes is not tried after an earlier failure. Either failure returns before anything is
  // committed.
  if (ok == 0 || reader.ReadBytes(length, bytes) == 0) return 0;
  // The block is zero-filled, then at most 8 bytes are copied: a 3-byte block leaves bytes 3 to 7
  // zero, and a 12-byte block keeps only its first 8.
  std::memset(read.reserved, 0, sizeof(read.reserved));
  std::memcpy(read.reserved, bytes, length < kReservedBytes ? length : kReservedBytes);
  CopyFrom(read);
  return 1;
}

// Copying onto itself returns at once. A field added to the class needs a line here as well as in
// Serialize and Deserialize, or loads and copies drop it.
void ConfigRecord::CopyFrom(const ConfigRecord& other) {
  if (&other == this) return;
  CopyBaseFrom(other);
  wideScreen = other.wideScreen;
  chuteMode = other.chuteMode;
  coinsPerCredit = other.coinsPerCredit;
  creditsPerCoinUnit = other.creditsPerCoinUnit;
  continuePrice = other.continuePrice;
  freePlay = other.freePlay;
  peerType = other.peerType;
  matchType = other.matchType;
  groupId = other.groupId;
  modeSelect = other.modeSelect;
  introSkipLock = other.introSkipLock;
  language = other.language;
  networkService = other.networkService;
  cardOff = other.cardOff;
  cardOffHour = other.cardOffHour;
  cardOffMinute = other.cardOffMinute;
  countdownMinutes = other.countdownMinutes;
  difficulty = other.difficulty;
  damageLevel = other.damageLevel;
  gameSpeed = other.gameSpeed;
  timeSpeed = other.timeSpeed;
  cpuRounds = other.cpuRounds;
  versusRounds = other.versusRounds;
  winLimit = other.winLimit;
  continuePlay = other.continuePlay;
  narrationSound = other.narrationSound;
  advertiseSound = other.advertiseSound;
  bgmVolume = other.bgmVolume;
  seVolume = other.seVolume;
  std::memcpy(reserved, other.reserved, sizeof(reserved));
}

// config must not be null: it is written without a check. Not passed on: chuteMode, the coin
// prices, freePlay, modeSelect, introSkipLock, the card-off settings, countdownMinutes,
// narrationSound and advertiseSound.
void ConfigRecord::FillSessionConfig(SessionConfig* config) const {
  config->wideScreen = wideScreen;
  config->language = language;
  config->peerType = peerType;
  config->networkService = networkService;
  config->matchType = matchType;
  config->groupId = groupId;
  config->difficulty = difficulty;
  config->timeSpeed = timeSpeed;
  config->damageLevel = damageLevel;
  config->gameSpeed = gameSpeed;
  config->cpuRounds = cpuRounds;
  config->versusRounds = versusRounds;
  config->winLimit = winLimit;
  config->continuePlay = continuePlay;
  config->bgmVolumePercent = bgmVolume;
  config->seVolumePercent = seVolume;
}
