#pragma once
// The score sheet of one match: who won each round and how, the round timer, the per-round
// offence, defence and technique scores, the score counter, each player's 56 statistics, the
// round and match decisions, the announcements of the round flow, and the results written into
// the BattleRecord at the end of the match. All time is 16.16 fixed point.
#include <cstdint>

#include "battle/BattleModule.h"
#include "battle/BattleSetup.h"
#include "core/Fixed.h"

class Character;
struct HudResultData;

constexpr int32_t kMaxRounds = 7;

// Finish kinds of a round.
enum FinishKind : int32_t {
  kFinishNone = 0,
  kFinishKo = 1,
  kFinishDoubleKo = 2,
  kFinishSuper = 3,     // KO by a move with finish flag 0x20
  kFinishRevenge = 4,   // 0x40
  kFinishSpecial = 5,   // 0x100
  kFinishPerfect = 6,
  kFinishTimeOver = 7,
};

// Round flags set by the finish.
constexpr uint32_t kRoundFlagSpecialFinish = 0x1;
constexpr uint32_t kRoundFlagWinner17Super = 0x2;
constexpr uint32_t kRoundFlagWinner17Revenge = 0x4;
constexpr uint32_t kRoundFlagFinalFirstLoss = 0x8;
constexpr uint32_t kRoundFlagFinalLost = 0x10;

// Statistics the judge writes.
enum JudgeStatistic : int32_t {
  kStatBonus3 = 8,
  kStatBonus4 = 9,
  kStatFinishOther = 27,
  kStatFinishThrow = 28,
  kStatFinishSuper = 30,
  kStatFinishRevenge = 31,
  kStatFinishFlags4 = 32,
  kStatFinish80 = 33,
  kStatBonus0 = 35,
  kStatBonus1 = 36,
  kStatBonus2 = 37,
  kStatRoundsWonByKind = 40,   // + finish kind - 1
  kStatRoundsLostByKind = 47,  // + finish kind - 1
  kStatRoundsWon = 54,
  kStatMatchesWon = 55,
};

class RoundJudge {
 public:
  // Per-player record of the match; the first nine words go into the round start info.
  struct MatchRecord {
    int32_t finishKinds[kMaxRounds];
    int32_t wins;
    int32_t score;
    int32_t continues;
    int32_t winStreak;
    int32_t vitalitySum;
    int32_t timeSum;
    int32_t perfects;
    int32_t offence[kMaxRounds];
    int32_t defence[kMaxRounds];
    int32_t technique[kMaxRounds];
    int32_t statistics[kBattleStatisticCount];
  };
  // Filled for every player when the match is decided.
  struct ResultBlock {
    int32_t vitalBonus;
    int32_t timeBonus;
    int32_t perfectBonus;
    int32_t straightBonus;
    int32_t offenceGrade;
    int32_t defenceGrade;
    int32_t techniqueGrade;
    int32_t pointsBefore;
    int32_t pointsAfter;
    int32_t classBefore;
    int32_t classAfter;
    int32_t resultBonus;
  };

  RoundJudge();
  virtual ~RoundJudge() = default;
  void Release() { delete this; }

  void Update();
  void Reset();
  void StartMatch();
  void StartRound();
  void EndRound();
  void ShowRoundWins();
  int32_t IsMatchDecided() const { return matchWinner_ >= 0 || drawGame_ != 0; }
  int32_t IsRoundOver();
  int32_t GetWord() const { return roundWord_; }
  int32_t GetMatchWinner() const { return matchWinner_; }
  int32_t IsMatchWinner(int32_t player) const { return player == matchWinner_; }
  int32_t GetWinnerCount() const { return matchWinner_ >= 0 ? 1 : playerCount_; }
  int32_t GetNonWinner(int32_t n) const;
  int32_t IsNotMatchWinner(int32_t player) const { return player != matchWinner_; }
  int32_t GetRoundIndex() const { return roundIndex_; }
  int32_t GetRoundKind() const;
  int32_t GetRoundWinner() const { return roundWinner_; }
  int32_t GetRoundLoser() const { return roundWinner_ < 0 ? -1 : 1 - roundWinner_; }
  int32_t GetFinishKind() const { return finishKind_; }
  uint32_t GetRoundFlags() const { return roundFlags_; }
  int32_t GetPlayerCounter(int32_t player) const;
  void AddPlayerCounter(int32_t player, int32_t points, int32_t force);
  void AwardBonus(int32_t player, int32_t kind);
  void GetMatchTime(Fixed* out) const { *out = matchTime_; }
  void GetRoundTime(Fixed* out) const { *out = roundTime_; }
  void GetTimeLeft(Fixed* out) const { *out = timeLeft_; }
  void GetAgglutinateTime(Fixed* out) const { *out = agglutinateTime_; }
  void ClearAgglutinateTime() { agglutinateTime_ = 0; }
  void WriteResults(BattleRecord* record);
  int32_t GetResultState() const { return resultState_; }
  void SetResultState(int32_t value) { resultState_ = value; }
  void CountContinue(int32_t player);
  void FillStartInfo(RoundStartInfo* info) const;
  int32_t IsCounting() const;
  int32_t IsCounting(int32_t) const { return IsCounting(); }
  void Event(int32_t event);
  void ClearAnnouncement();
  int32_t IsAnnouncementDone();
  void ControlIcons(int32_t kind, int32_t a, int32_t b);
  void ControlIconsHide(int32_t kind, int32_t a);
  void ControlResult(int32_t kind);
  void ControlContinue(int32_t kind, int32_t value);
  void AddScore(int32_t player, int32_t kind, int32_t a, int32_t b, int32_t force);
  const int32_t* GetStatistics(int32_t player) const;
  int32_t GetStatistic(int32_t player, int32_t statistic) const;
  void UpdateStatistic(int32_t player, int32_t statistic, int32_t value, int32_t mode,
                       int32_t force);
  void AddStatistic(int32_t player, int32_t statistic, int32_t value, int32_t force);
  int32_t GetMusicVariant() const { return musicVariant_; }

  // Read access for the result screen and tests.
  const MatchRecord* GetMatchRecord(int32_t player) const;
  const ResultBlock* GetResultBlock(int32_t player) const;
  int32_t IsFinalRound() const { return finalRound_; }
  int32_t IsDrawGame() const { return drawGame_; }
  int32_t IsTimerOn() const { return timerOn_; }
  void GetTimeLimit(Fixed* out) const { *out = timeLimit_; }
  // The result screen's data of the player it shows.
  void FillResultData(HudResultData* data) const;

 private:
  // Tests of the state digest set the fields it reads one at a time.
  friend class BattleStateAccess;

  bool ValidPlayer(int32_t player) const { return player >= 0 && player < playerCount_; }
  const BattlePlayerSetup* PlayerSetup(int32_t player) const;
  Character* GetCharacterOf(int32_t player) const;
  Fixed RecoverableRatio(int32_t player) const;
  void KoTest(bool* over);
  void TimeOverTest();
  void Finish(int32_t kind, int32_t winner);
  void CountRoundWin(int32_t player);
  void DecideMatch();
  void ComputeResultBlock(int32_t player);
  int32_t Grade(int32_t kind, const int32_t* words, int32_t handicap) const;
  void ChangeBattlePoints(int32_t player, ResultBlock* block);
  void RecomputeTimeLeft();
  void PlaySound(int32_t cue, int32_t flags, int32_t channel = 0);
  int32_t QueueNarration(int32_t line, int32_t side, int32_t variant);
  void Announce(int32_t kind);

  int32_t playerCount_ = 0;
  int32_t matchWinner_ = -1;
  int32_t roundWinner_ = -1;
  int32_t finishKind_ = 0;
  uint32_t roundFlags_ = 0;
  int32_t roundIndex_ = 0;
  int32_t nextRoundIndex_ = 0;
  int32_t rounds_ = 0;
  int32_t finalRound_ = 0;
  int32_t drawGame_ = 0;
  Fixed matchTime_ = 0;
  Fixed previousMatchTime_ = 0;
  Fixed roundTime_ = 0;
  Fixed previousRoundTime_ = 0;
  Fixed timeLeft_ = 0;
  Fixed previousTimeLeft_ = 0;
  Fixed timeLimit_ = 0;
  int32_t timerOn_ = 0;
  Fixed agglutinateTime_ = 0;
  Fixed previousAgglutinateTime_ = 0;
  int32_t roundWord_ = 0;
  int32_t firstBonusMask_ = 0;
  int32_t resultState_ = 0;
  int32_t musicVariant_ = 0;
  MatchRecord records_[kBattleMaxPlayers];
  ResultBlock results_[kBattleMaxPlayers];
};
