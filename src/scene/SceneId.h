#pragma once
// The scenes of the program by their index in the scene table. Entries 34 to 44 of the table are
// empty: requests for them create nothing.
#include <cstdint>

enum SceneId : int32_t {
  kSceneBootTypeX = 0,
  kSceneWarning = 1,
  kSceneCopyright = 2,
  kSceneLogoMorbek = 3,
  kSceneLogoCri = 4,
  kSceneOpening = 5,
  kSceneTitle = 6,
  kSceneDemoBattleEvent = 7,
  kSceneLocalRankingEvent = 8,
  kSceneNesysRankingEvent = 9,
  kSceneNesysNews = 10,
  kSceneModeSelect = 11,
  kSceneArcadeFlow = 12,
  kSceneArcadeSelect = 13,
  kSceneArcadeLoading = 14,
  kSceneArcadeBattle = 15,
  kSceneTrialFlow = 16,
  kSceneTrialSelect = 17,
  kSceneTrialLoading = 18,
  kSceneTrialBattle = 19,
  kSceneTrialResult = 20,
  kSceneEventFlow = 21,
  kSceneEventSelect = 22,
  kSceneEventLoading = 23,
  kSceneEventBattle = 24,
  kSceneEventResult = 25,
  kSceneVersusFlow = 26,
  kSceneVersusSelect = 27,
  kSceneVersusLoading = 28,
  kSceneVersusBattle = 29,
  kSceneThanksPage = 30,
  kSceneEnding = 31,
  kSceneEndRoll = 32,
  kSceneGameOver = 33,
};

// Scenes that exist, and entries of the scene table.
constexpr int32_t kSceneCount = 34;
constexpr int32_t kSceneTableSize = 45;
