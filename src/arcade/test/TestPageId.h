#pragma once
// The pages of the operator's test menu. Leaving a page for one with a lower id saves the
// settings, so the menus sit below the pages they open.
#include <cstdint>

enum TestPageId : int32_t {
  kTestStay = 0,
  kTestEnd = -1,
  kTestMainMenu = 1,
  kTestScreen = 2,
  kTestInput = 3,
  kTestSound = 4,
  kTestJvsStatus = 5,
  kTestCoinOptions = 6,
  kTestSystemOptions = 7,
  kTestNetworkOptions = 8,
  kTestGameOptions = 9,
  kTestBookkeeping = 10,
  kTestBackupClear = 12,
  kTestExit = 13,
  kTestNesysSettings = 14,
  kTestCloseSettings = 15,
  kTestClearRanking = 16,
  kTestClearBookkeeping = 17,
  kTestSummary = 18,
  kTestDailyHistogram = 19,
  kTestMonthlyHistogram = 20,
  kTestCharacterUsage = 21,
  kTestVsDiagram = 22,
  kTestDailyDetail = 23,
  kTestMonthlyDetail = 24,
};
