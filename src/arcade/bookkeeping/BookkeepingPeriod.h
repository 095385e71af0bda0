#pragma once
// One period of the cabinet's statistics: its start time, the 14 counters, and (used by the
// totals only) the character usage counts and the versus table.
#include <cstdint>

enum BookkeepingCounter : int32_t {
  kCoins1P = 0,
  kCoins2P = 1,
  kCoinCredits = 2,
  kServiceCredits = 3,
  kPowerOnSeconds = 4,
  kPlayActiveSeconds = 5,
  kPlaySegmentSeconds = 6,
  kLongestPlaySeconds = 7,
  kShortestPlaySeconds = 8,
  kPlaysStarted = 9,
  kContinues = 10,
  kCardPlays = 11,
  kVersusResults = 12,
  kSpareCounter = 13,
  kBookkeepingCounterCount = 14,
};

constexpr int32_t kBookkeepingCharacters = 24;
constexpr int16_t kVersusCellLimit = 32767;

struct BookkeepingPeriod {
  int64_t startTime = 0;  // seconds since 1970-01-01 UTC
  uint32_t counters[kBookkeepingCounterCount] = {};
  uint32_t usage[kBookkeepingCharacters] = {};
  int16_t versus[kBookkeepingCharacters][kBookkeepingCharacters] = {};

  void Clear();
  // counter += n, held at 0xFFFFFFFF instead of wrapping.
  void AddSaturating(int32_t counter, uint32_t n);
};
