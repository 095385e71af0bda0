#include "scene/GameContext.h"

#include <new>

#include "battle/BattleSetupBuilder.h"
#include "battle/ResourceModuleRegistry.h"
#include "platform/system/ProgramEnding.h"
#include "scene/SessionConfig.h"

namespace {

constexpr Fixed kRoundTime = 99 * kFixedOne;
constexpr Fixed kTrialTime = 180 * kFixedOne;
constexpr int32_t kPeerTypeNoLan = 2;
constexpr int32_t kPeerTypeMaster = 0;

}  // namespace

GameContext& GameContext::Instance() {
  // The builder releases its requests through the registry when the session is destroyed at
  // exit, so the registry must be built first and destroyed after the session.
  ResourceModuleRegistry::Instance();
  static GameContext context;
  return context;
}

GameContext::~GameContext() {
  if (platform::EndingMidRun()) return;  // see ProgramEnding.h
  ReleaseSession();
}

void GameContext::Initialize() {
  BuildRankingTables();
  screenMode = 0;
  region = 0;
  networkServiceEnabled = 0;
  lanPlay = 0;
  isMaster = 0;
  matchType = 0;
  groupId = 0;
  difficulty = 2;
  roundTime = kRoundTime;
  timeSpeed = 1;
  damageLevel = 1;
  gameSpeed = 2;
  cpuRounds = 3;
  versusRounds = 3;
  winLimit = 0;
  continuePlay = 1;
  bgmVolume = 1.0f;
  seVolume = 1.0f;
  gameMode = kGameModeArcade;
  rankingAlternation = 0;
  openingMovieAlternation = 0;
  deviceCount = 0;
  localSide = 0;
  startSide = 0;
  players[0].Reset();
  players[1].Reset();
  ResetMatchResult(*this);
  flowStep = -1;
  lanIntrusionFlag = 0;
  armAfterLoading = 0;
  challengerSide = -1;
  trialStep = -1;
  trialTime = kTrialTime;
  trialCarry = trialGaugeA = trialGaugeB = 0;
  eventStep = -1;
  InitRatingThresholds(ratingThresholds);
}

// The tables are members built with their names, extension, version and capacity; what is left
// is an empty list and no places, and tables that stand for nothing stored yet.
void GameContext::BuildRankingTables() {
  for (LocalRankingTable* table : {static_cast<LocalRankingTable*>(&scoreTable),
                                   static_cast<LocalRankingTable*>(&timeTable),
                                   static_cast<LocalRankingTable*>(&winsTable),
                                   static_cast<LocalRankingTable*>(&usageTable)}) {
    table->Clear();
    table->ForgetHeld();
  }
  ResetPlaces();
}

// Cleared on purpose: a table the drive could not take goes too, so that neither the end of the
// run nor a table kept at the next boot brings its entries back.
void GameContext::ClearRankingTables() {
  for (LocalRankingTable* table : {static_cast<LocalRankingTable*>(&scoreTable),
                                   static_cast<LocalRankingTable*>(&timeTable),
                                   static_cast<LocalRankingTable*>(&winsTable),
                                   static_cast<LocalRankingTable*>(&usageTable)}) {
    table->Init();
    table->ForgetHeld();
  }
  ResetPlaces();
}

void GameContext::ResetPlaces() { timePlace = scorePlace = winsPlace = usagePlace = -1; }

int32_t GameContext::HasRankingPlace() const {
  return (timePlace >= 0 || scorePlace >= 0 || winsPlace >= 0 || usagePlace >= 0) ? 1 : 0;
}

int32_t GameContext::CreateSession() { return CreateSession(CurrentSessionConfig()); }

int32_t GameContext::CreateSession(const SessionConfig& config) {
  // A session that was never released gives its builder up first.
  delete battleSetup;
  // A heap too full for the builder fails the session, and so the start-up, instead of stopping.
  battleSetup = new (std::nothrow) BattleSetupBuilder;
  if (battleSetup == nullptr) return 0;
  // The stored tables are not cleared: a table the cabinet plays with is kept where the drive
  // cannot give its newest file back (LoadLocalRankings).
  usageTable.Init();
  ResetPlaces();
  LoadLocalRankings();
  rankingAlternation = 0;
  openingMovieAlternation = 0;
  localSide = 0;
  startSide = 0;
  players[0].InitProfile();
  players[1].InitProfile();
  TakeConfig(config);
  ApplyGameOptions();
  battleSetup->SetBattleMode(0);
  battleSetup->SetPlayerCount(2);
  return 1;
}

void GameContext::TakeConfig(const SessionConfig& config) {
  screenMode = config.wideScreen == 0 ? kScreenMode640 : 0;
  region = config.language;
  deviceCount = config.peerType == kPeerTypeNoLan ? 2 : 1;
  lanPlay = config.peerType != kPeerTypeNoLan ? 1 : 0;
  isMaster = config.peerType == kPeerTypeMaster ? 1 : 0;
  networkServiceEnabled = config.networkService;
  matchType = config.matchType;
  groupId = config.groupId;
  difficulty = config.difficulty;
  timeSpeed = config.timeSpeed;
  damageLevel = config.damageLevel;
  gameSpeed = config.gameSpeed;
  cpuRounds = config.cpuRounds;
  versusRounds = config.versusRounds;
  winLimit = config.winLimit;
  continuePlay = config.continuePlay;
  roundTime = kRoundTime;
  bgmVolume = static_cast<float>(config.bgmVolumePercent) * 0.01f;
  seVolume = static_cast<float>(config.seVolumePercent) * 0.01f;
  gameMode = kGameModeArcade;
}

// The stored ranking tables outlive the session (the test menu ends one and the boot after it
// starts the next): they are the cabinet's records, loaded again over what they hold, and freed
// with the context.
void GameContext::ReleaseSession() {
  usageTable.Clear();
  delete battleSetup;
  battleSetup = nullptr;
}

void GameContext::ApplyGameOptions() {
  if (battleSetup == nullptr) return;
  battleSetup->SetDifficulty(difficulty);
  battleSetup->SetRoundTime(kRoundTime);
  battleSetup->SetTimerSpeedIndex(timeSpeed);
  battleSetup->SetCommonWord(damageLevel);
  battleSetup->SetGameSpeedIndex(gameSpeed);
  battleSetup->SetRounds(cpuRounds);
  battleSetup->SetContinueOffer(continuePlay);
  battleSetup->SetWinLimit(winLimit);
}

void GameContext::SwapSides() {
  PlayerSetup held;
  PlayerSetup::Copy(held, players[0]);
  PlayerSetup::Copy(players[0], players[1]);
  PlayerSetup::Copy(players[1], held);
}

void ResetMatchResult(GameContext& context) {
  BattleRecord fresh;
  fresh.Reset();
  context.matchResult = fresh;
}

void InitRatingThresholds(RatingThresholds& block) {
  constexpr int32_t kRow[5] = {0, 36, 49, 70, 78};
  for (auto& row : block.rows) {
    for (int i = 0; i < 5; ++i) row[i] = kRow[i];
  }
}
