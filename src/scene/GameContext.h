#pragma once
// The one record of the game session: the operator settings copied from the configuration, the
// session's game mode and sides, both players' setup records, the battle setup builder handed
// to the battle system, the result of the last match, the state words of the mode flows, the
// local ranking tables and the rating thresholds of the round judge. Built on first use; main
// thread only.
#include <cstdint>

#include "battle/BattleSetup.h"
#include "core/Fixed.h"
#include "scene/LocalRankingTable.h"
#include "scene/PlayerSetup.h"

class BattleSetupBuilder;
struct SessionConfig;

enum GameMode : int32_t {
  kGameModeArcade = 0,
  kGameModeArcadeNoChallenger = 1,
  kGameModeTrial = 2,
  kGameModeEvent = 3,
  kGameModeVersus = 4,
};

// Three rows (offence, defence, technique) of five ascending scores.
struct RatingThresholds {
  int32_t rows[3][5];
};

// screenMode value of the 640 x 480 pictures and layouts.
constexpr int32_t kScreenMode640 = 2;

class GameContext {
 public:
  static GameContext& Instance();

  GameContext() { Initialize(); }
  ~GameContext();
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // Every field to its initial value, both player records reset, the match result reset.
  void Initialize();
  // Called once by the game module's start-up: the battle setup builder, the ranking tables
  // and the session fields from the operator configuration. 1, or 0 when the builder cannot be
  // allocated (nothing else is done then).
  int32_t CreateSession();
  int32_t CreateSession(const SessionConfig& config);
  // At the game module's shutdown: the usage table cleared, the builder deleted. The stored
  // ranking tables stay for the next session's load (LoadLocalRankings).
  void ReleaseSession();
  // The game options into the battle setup builder (the round time is always 99 seconds).
  void ApplyGameOptions();
  void SwapSides();
  int32_t HasRankingPlace() const;
  // A fresh list in each ranking table, none held or in use, and every place -1.
  void ClearRankingTables();
  void BuildRankingTables();

  // The score, time and wins tables from their newest stored blocks, or their defaults (then
  // saved) where no stored block reads. A table held after a failed save is saved instead, and
  // one whose newest file cannot be read keeps its list (or shows its defaults, unsaved).
  void LoadLocalRankings();
  // The best place the side's result would get (-1 none), whether it gets one, and its entry
  // into the tables (each changed table saved at once; the places set).
  int32_t FindRankingPlace(int32_t side) const;
  int32_t QualifiesForRanking(int32_t side) const;
  void EnterRanking(int32_t side);
  // The usage table anew from the bookkeeping's character usage counts.
  void UpdateUsageRanking();

  ScoreRankingTable scoreTable{u"localscore", ScoreRankingTable::kScores};
  TimeRankingTable timeTable{u"localtime"};
  ScoreRankingTable winsTable{u"localwins", ScoreRankingTable::kWins};
  UsageRankingTable usageTable{u"localusage"};
  // Place the last ranking entry got in each table: -1 not applicable, -2 not placed.
  int32_t timePlace;
  int32_t scorePlace;
  int32_t winsPlace;
  int32_t usagePlace;
  int32_t screenMode;  // kScreenMode640: the 640 x 480 set; any other value 1280 x 720
  int32_t region;
  int32_t networkServiceEnabled;
  int32_t lanPlay;
  int32_t isMaster;
  int32_t matchType;
  int32_t groupId;
  int32_t difficulty;
  Fixed roundTime;
  int32_t timeSpeed;
  int32_t damageLevel;
  int32_t gameSpeed;
  int32_t cpuRounds;
  int32_t versusRounds;
  int32_t winLimit;
  int32_t continuePlay;
  float bgmVolume;
  float seVolume;
  int32_t gameMode;  // GameMode
  int32_t rankingAlternation;
  int32_t openingMovieAlternation;
  int32_t deviceCount;  // sides this cabinet serves: 2 standalone, 1 on a LAN
  int32_t localSide;
  int32_t startSide;
  PlayerSetup players[2];
  BattleSetupBuilder* battleSetup = nullptr;
  BattleRecord matchResult;
  int32_t flowStep;
  int32_t lanIntrusionFlag;
  int32_t armAfterLoading;
  int32_t challengerSide;
  int32_t trialStep;
  Fixed trialTime;
  int32_t trialCarry;
  int32_t trialGaugeA;
  int32_t trialGaugeB;
  int32_t eventStep;
  RatingThresholds ratingThresholds;

 private:
  struct RankingResult;
  RankingResult ResultOf(int32_t side) const;
  void ResetPlaces();
  void TakeConfig(const SessionConfig& config);
};

void ResetMatchResult(GameContext& context);
void InitRatingThresholds(RatingThresholds& block);
