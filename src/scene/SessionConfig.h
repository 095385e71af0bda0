#pragma once
// The operator settings a game session starts from. The arcade system fills this record from its
// configuration record when it loads it; until then it holds the configuration's defaults.
#include <cstdint>

struct SessionConfig {
  int32_t wideScreen = 0;  // bit 0 of the I/O board's configuration: 1 selects the wide layouts
  int32_t language = 0;    // the session's region: 0 Japanese, 1 English
  int32_t peerType = 0;    // 0 LAN master, 1 LAN slave, 2 no LAN play
  int32_t networkService = 1;
  int32_t matchType = 0;   // 0 in-group, 1 cross-group
  int32_t groupId = 0;     // 0..7, shown as A..H
  int32_t difficulty = 3;
  int32_t timeSpeed = 1;
  int32_t damageLevel = 1;
  int32_t gameSpeed = 2;
  int32_t cpuRounds = 3;
  int32_t versusRounds = 3;
  int32_t winLimit = 0;
  int32_t continuePlay = 1;
  int32_t bgmVolumePercent = 75;
  int32_t seVolumePercent = 75;
};

const SessionConfig& CurrentSessionConfig();
void SetSessionConfig(const SessionConfig& config);
