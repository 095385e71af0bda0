/*
 * Judges a battle round by round and turns the outcome into scores, grades, battle points and HUD
 * and sound cues. Reset fixes the player count, StartMatch loads each player's carried values into
 * records_, and StartRound clears the round state; Update then advances the timers every frame,
 * and IsRoundOver decides KO or time over and calls Finish. Finish scores the round, counts the
 * win through EndRound, and DecideMatch fills results_ once the match is decided. WriteResults and
 * FillResultData read records_ and results_ back out. The Event and Control methods only drive the
 * HUD and sound modules, each of which may be absent.
 */
#include "battle/RoundJudge.h"

#include <cstring>

#include "battle/BattleArithmetic.h"
#include "battle/BattleEnvironment.h"
#include "battle/BattlePointTables.h"
#include "battle/BattleSoundManager.h"
#include "battle/BattleSystem.h"
#include "battle/HudAnnounce.h"
#include "battle/HudCockpit.h"
#include "battle/HudContinue.h"
#include "battle/HudIcon.h"
#include "battle/HudManager.h"
#include "battle/HudMessage.h"
#include "battle/HudResult.h"
#include "battle/chara/Character.h"

namespace {

BattleSystem& Battle() { return BattleSystem::Instance(); }

HudManager* Hud() { return static_cast<HudManager*>(Battle().GetModule(kModuleHud)); }

BattleSoundManager* Sound() {
  return static_cast<BattleSoundManager*>(Battle().GetModule(kModuleSound));
}

// Round timer speed outside battle mode 2, by the setup's timer speed index.
constexpr Fixed kTimerSpeeds[4] = {0xE000, 0x10000, 0x18000, 0x20000};

// Narration marks on the round clock and the agglutinate clock; each fires once, on the frame its
// clock passes the mark.
constexpr Fixed kRoundNarrationFrames = FixedFromInt(300);
constexpr Fixed kAgglutinateNarrationFrames = FixedFromInt(600);
// Lower than any ratio above -1000, so in TimeOverTest the first present player always takes the
// lead.
constexpr Fixed kTimeOverStart = -FixedFromInt(1000) - 1;
constexpr Fixed kNoTimeLimit = -FixedFromInt(2);
constexpr Fixed kMode2Bonus = FixedFromInt(10);

// Bonus kinds 0..5: points, HUD message, narration line, score kind, statistic (-1: none).
struct BonusRule {
  int32_t points, message, narration, scoreKind, statistic;
};
constexpr BonusRule kBonusRules[6] = {
    {2000, 0, 1, 7, kStatBonus0},  {1000, 3, -1, 8, kStatBonus1}, {500, 1, -1, 9, kStatBonus2},
    {500, 2, -1, -1, kStatBonus3}, {500, 2, -1, 3, kStatBonus4},  {100, 2, -1, -1, -1},
};

// True only on the frame the value passes the mark: going from 299.5 to 300.5 crosses 300, and the
// next frame (300.5 to 301.5) does not.
bool Crossed(Fixed previous, Fixed current, Fixed mark) { return previous < mark && current >= mark; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A per-round score word: 0..100.
int32_t ClampWord(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : (v > 100 ? 100 : v)); }

// A 16.16 ratio as a whole percentage, rounded down.
int32_t Percent(Fixed ratio) { return static_cast<int32_t>((static_cast<int64_t>(ratio) * 100) >> 16); }

}  // namespace

// Zeroing lets the getters read zeros before the first StartMatch.
RoundJudge::RoundJudge() {
  std::memset(records_, 0, sizeof(records_));
  std::memset(results_, 0, sizeof(results_));
}

const BattlePlayerSetup* RoundJudge::PlayerSetup(int32_t player) const {
  return Battle().GetPlayerSetup(player);
}

Character* RoundJudge::GetCharacterOf(int32_t player) const { return Battle().GetCharacter(player); }

// A missing character reads as ratio 0.
Fixed RoundJudge::RecoverableRatio(int32_t player) const {
  Fixed ratio = 0;
  if (Character* character = GetCharacterOf(player)) character->GetRecoverableVitalityRatio(&ratio);
  return ratio;
}

void RoundJudge::PlaySound(int32_t cue, int32_t flags, int32_t channel) {
  if (BattleSoundManager* sound = Sound()) {
    BattleSoundHandle handle;
    sound->PlaySound(&handle, channel, kSystemSoundSheet, cue, flags, nullptr);
  }
}

int32_t RoundJudge::QueueNarration(int32_t line, int32_t side, int32_t variant) {
  BattleSoundManager* sound = Sound();
  return sound ? sound->QueueNarration(line, side, variant) : 0;
}

// The round number is set only for the round announcement, and the match winner (-1 when there is
// none) for any kind numbered at or above kAnnounceYouWin, before the kind is queued.
void RoundJudge::Announce(int32_t kind) {
  HudManager* hud = Hud();
  HudAnnounce* announce = hud ? hud->GetAnnounce() : nullptr;
  if (announce == nullptr) return;
  if (kind == kAnnounceRound) announce->SetRoundNumber(roundIndex_);
  if (kind >= kAnnounceYouWin) announce->SetWinner(matchWinner_);
  announce->Queue(kind);
}

// ---- match and round ----

void RoundJudge::Reset() {
  const BattleSetup* setup = Battle().GetSetup();
  // Loops index records_ and results_ by player up to playerCount_, so the count is capped at
  // kBattleMaxPlayers.
  playerCount_ = setup ? setup->playerCount : 0;
  if (playerCount_ > kBattleMaxPlayers) playerCount_ = kBattleMaxPlayers;
  std::memset(records_, 0, sizeof(records_));
}

// Needs Reset first, because playerCount_ decides which records are loaded from the setup.
void RoundJudge::StartMatch() {
  const BattleSetup* setup = Battle().GetSetup();
  if (setup == nullptr) return;
  for (int32_t p = 0; p < playerCount_; ++p) {
    MatchRecord& record = records_[p];
    const BattlePlayerSetup& player = setup->players[p];
    std::memset(&record, 0, sizeof(record));
    record.score = player.carriedScore;
    record.continues = player.continues;
    record.winStreak = player.winStreak;
    std::memcpy(record.statistics, player.statistics, sizeof(record.statistics));
  }
  std::memset(results_, 0, sizeof(results_));
  matchWinner_ = -1;
  roundIndex_ = 0;
  nextRoundIndex_ = 0;
  rounds_ = setup->rounds;
  finalRound_ = 0;
  drawGame_ = 0;
  // Battle mode 2 always runs the timer and resumes matchTime_ from mode2Extra, the value
  // WriteResults stores from matchTime_; other modes start at 0 and run the timer unless the round
  // time is kNoTimeLimit.
  if (setup->battleMode == 2) {
    timeLimit_ = setup->mode2Time;
    timerOn_ = 1;
    matchTime_ = setup->mode2Extra;
  } else {
    timeLimit_ = setup->roundTime;
    matchTime_ = 0;
    timerOn_ = setup->roundTime != kNoTimeLimit;
  }
  previousMatchTime_ = matchTime_;
  musicVariant_ = 0;
  for (int32_t p = 0; p < playerCount_; ++p) {
    const BattlePlayerSetup& player = setup->players[p];
    // musicVariant_ starts at 1 only when some player is character 16 with entrance kind 2 in a
    // match of at most one round.
    if (player.characterId == 16 && player.entranceKind == 2 && rounds_ <= 1) musicVariant_ = 1;
  }
}

void RoundJudge::StartRound() {
  // Each player's finishKinds entry that the next win would fill is cleared, capped at rounds_/2:
  // with 3 rounds a player on 0 wins clears entry 0, one on 2 wins clears entry 1.
  const int32_t clearIndex = rounds_ / 2;
  for (int32_t p = 0; p < playerCount_; ++p) {
    MatchRecord& record = records_[p];
    const int32_t index = record.wins < clearIndex ? record.wins : clearIndex;
    if (index >= 0 && index < kMaxRounds) record.finishKinds[index] = 0;
  }
  // nextRoundIndex_ was set by DecideMatch after the previous round.
  roundIndex_ = nextRoundIndex_;
  finishKind_ = kFinishNone;
  roundFlags_ = 0;
  roundTime_ = previousRoundTime_ = 0;
  agglutinateTime_ = previousAgglutinateTime_ = 0;
  roundWord_ = 0;
  firstBonusMask_ = 0;
  roundWinner_ = -1;
  timeLeft_ = previousTimeLeft_ = timeLimit_;
}

void RoundJudge::RecomputeTimeLeft() {
  // Subtracts the round clock divided by 60 from the limit, floored at 0. Example: limit 99, clock
  // 90 gives 97.5; outside mode 2 this rounds up to 98, while mode 2 keeps 97.5. The result is
  // capped at 0x7FFF0000.
  int64_t left = static_cast<int64_t>(timeLimit_) - roundTime_ / 60;
  if (left < 0) left = 0;
  const BattleSetup* setup = Battle().GetSetup();
  if (setup == nullptr || setup->battleMode != 2) {
    // Whole seconds, rounded up.
    left = (left + 0xFFFF) & ~int64_t{0xFFFF};
  }
  timeLeft_ = left > 0x7FFF0000 ? 0x7FFF0000 : static_cast<Fixed>(left);
}

void RoundJudge::Update() {
  const BattleSetup* setup = Battle().GetSetup();
  Fixed step;
  Battle().GetFrameStep(&step);
  // Outside mode 2 the frame step is scaled by the table speed; Clamp keeps an out-of-range index
  // from the setup inside the table.
  if (setup != nullptr && setup->battleMode != 2) {
    step = FixedMul(step, kTimerSpeeds[Clamp(setup->timerSpeedIndex, 0, 3)]);
  }
  // Previous values are stored before advancing so Crossed and callers can compare this frame with
  // the last.
  previousMatchTime_ = matchTime_;
  previousRoundTime_ = roundTime_;
  matchTime_ = WrapAdd(matchTime_, step);
  roundTime_ = WrapAdd(roundTime_, step);
  Fixed playerStep;
  // The agglutinate clock advances by the players' step, not by the scaled match step.
  Battle().GetPlayerFrameStep(&playerStep, -1);
  previousAgglutinateTime_ = agglutinateTime_;
  agglutinateTime_ = WrapAdd(agglutinateTime_, playerStep);

  previousTimeLeft_ = timeLeft_;
  if (timerOn_) RecomputeTimeLeft();

  // The first-attack bonus can only be earned on one frame of the round.
  if (firstBonusMask_ > 0) firstBonusMask_ = -firstBonusMask_;

  // Narration 0 when the round clock passes 300, narration 2 when the agglutinate clock passes
  // 600.
  if (Crossed(previousRoundTime_, roundTime_, kRoundNarrationFrames)) QueueNarration(0, -1, -1);
  if (Crossed(previousAgglutinateTime_, agglutinateTime_, kAgglutinateNarrationFrames)) {
    QueueNarration(2, -1, -1);
  }
}

int32_t RoundJudge::IsRoundOver() {
  const int32_t mode = Battle().GetBattleMode();
  // In battle mode 5 a round never ends here.
  if (mode == 5) return 0;
  bool over = false;
  // A KO is checked before time over, so a KO on the last frame counts as a KO.
  KoTest(&over);
  if (over) return 1;
  // With the timer off timeLeft_ stays at timeLimit_, so only a running timer that reaches 0 ends
  // the round.
  if (timeLeft_ != 0) return 0;
  if (mode == 2) {
    // In mode 2 time over goes to the first computer player.
    Finish(kFinishTimeOver, Battle().GetCpuPlayer(0));
  } else {
    TimeOverTest();
  }
  return 1;
}

void RoundJudge::KoTest(bool* over) {
  int32_t defeated = 0;
  int32_t loser = -1;
  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacterOf(p);
    if (character != nullptr && character->IsDefeated()) {
      ++defeated;
      loser = p;
    }
  }
  if (defeated == 0) return;
  *over = true;
  // Two or more defeated players make a double KO with no winner.
  if (defeated > 1) {
    Finish(kFinishDoubleKo, -1);
    return;
  }
  // With two players the winner is the other one; with one player there is no winner.
  const int32_t winner = playerCount_ > 1 ? 1 - loser : -1;
  int32_t kind = kFinishKo;
  const uint32_t flags = GetCharacterOf(loser)->GetFinishFlags();
  // The finish kind is picked in priority order: perfect when the winner's recoverable vitality is
  // full, then the loser's flag100, super and revenge flags, otherwise a plain KO.
  if (winner >= 0 && RecoverableRatio(winner) == kFixedOne) {
    kind = kFinishPerfect;
  } else if (flags & kFinishFlag100) {
    kind = kFinishSpecial;
  } else if (flags & kFinishFlagSuper) {
    kind = kFinishSuper;
  } else if (flags & kFinishFlagRevenge) {
    kind = kFinishRevenge;
  }
  Finish(kind, winner);
}

void RoundJudge::TimeOverTest() {
  Fixed best = kTimeOverStart;
  int32_t winner = -1;
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (GetCharacterOf(p) == nullptr) continue;
    const Fixed ratio = RecoverableRatio(p);
    // The highest recoverable ratio wins; a tie at the best value clears the winner, and a later
    // higher ratio takes over again. Ratios 0.5 and 0.5 give no winner (-1), a draw.
    if (ratio > best) {
      best = ratio;
      winner = p;
    } else if (ratio == best) {
      winner = -1;
    }
  }
  Finish(kFinishTimeOver, winner);
}

namespace {

// The statistic of the finishing move, counted for the player who finished the opponent.
int32_t FinishingMoveStatistic(uint32_t flags) {
  // Bits are tested in this order, so a finish with both the revenge and super flags counts as
  // revenge; the value 4 counts only when it is the whole flag word.
  if (flags & kFinishFlagRevenge) return kStatFinishRevenge;
  if (flags & kFinishFlagSuper) return kStatFinishSuper;
  if (flags & kFinishFlagThrow) return kStatFinishThrow;
  if (flags & kFinishFlag80) return kStatFinish80;
  if (flags == 4) return kStatFinishFlags4;
  return kStatFinishOther;
}

}  // namespace

void RoundJudge::Finish(int32_t kind, int32_t winner) {
  finishKind_ = kind;
  roundFlags_ = 0;
  roundWinner_ = winner;

  // Every present player's round gets defence points from vitality, forced in even outside
  // fighting: 80% vitality adds 40 (kind 5 halves it), and 90% recoverable against 80% adds 2*10 =
  // 20 (kind 6).
  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacterOf(p);
    if (character == nullptr) continue;
    Fixed vitality = 0;
    character->GetVitalityRatio(&vitality);
    const int32_t v = Percent(vitality);
    const int32_t r = Percent(RecoverableRatio(p));
    AddScore(p, 5, v, 0, 1);
    AddScore(p, 6, r - v > 0 ? r - v : 0, 0, 1);
  }

  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacterOf(p);
    if (character == nullptr) continue;
    const uint32_t flags = character->GetFinishFlags();
    // A finishing move is credited to the opponent, 1 - p, the player who landed it.
    if (flags != 0) AddStatistic(1 - p, FinishingMoveStatistic(flags), 1, 1);
  }

  if (winner >= 0) {
    const int32_t loser = 1 - winner;
    Character* loserCharacter = GetCharacterOf(loser);
    const uint32_t flags = loserCharacter ? loserCharacter->GetFinishFlags() : 0;
    // A super or revenge finish on the loser marks a special finish and queues narration 16 for
    // revenge or 15 for super; character 17 as winner also records which of the two it was.
    if (flags & (kFinishFlagSuper | kFinishFlagRevenge)) {
      roundFlags_ |= kRoundFlagSpecialFinish;
      const BattlePlayerSetup* winnerSetup = PlayerSetup(winner);
      if (winnerSetup != nullptr && winnerSetup->characterId == 17) {
        roundFlags_ |= (flags & kFinishFlagSuper) ? kRoundFlagWinner17Super : kRoundFlagWinner17Revenge;
      }
      QueueNarration((flags & kFinishFlagRevenge) ? 16 : 15, winner, -1);
    }
  }

  // EndRound counts the win and decides the match, so matchWinner_ is current for the checks
  // below.
  EndRound();

  // The variant is made non-positive first; a character-16 round loss then sets it to its
  // magnitude plus 1. Starting from 0, the first loss gives 1 and sets kRoundFlagFinalFirstLoss,
  // the next gives 2 without it; a round it does not lose leaves the value negative.
  musicVariant_ = musicVariant_ < 0 ? musicVariant_ : -musicVariant_;
  for (int32_t p = 0; p < playerCount_; ++p) {
    const BattlePlayerSetup* player = PlayerSetup(p);
    if (player == nullptr || player->entranceKind != 2) continue;
    const int32_t id = player->characterId;
    if (id < 16 || id > 18) continue;
    // Only characters 16..18 with entrance kind 2 are checked: losing a decided match sets
    // kRoundFlagFinalLost.
    if (matchWinner_ >= 0 && matchWinner_ != p) {
      roundFlags_ |= kRoundFlagFinalLost;
    } else if (id == 16 && roundWinner_ != p) {
      musicVariant_ = (musicVariant_ < 0 ? -musicVariant_ : musicVariant_) + 1;
      if (musicVariant_ == 1) roundFlags_ |= kRoundFlagFinalFirstLoss;
    }
  }
}

// Called for the round winner, or for every player when the round had no winner.
void RoundJudge::CountRoundWin(int32_t player) {
  MatchRecord& record = records_[player];
  // The finish kind is stored at the index of this win before the count rises, so the first win
  // fills entry 0.
  if (record.wins >= 0 && record.wins < kMaxRounds) record.finishKinds[record.wins] = finishKind_;
  ++record.wins;
  const Fixed ratio = RecoverableRatio(player);
  record.vitalitySum = WrapAdd(record.vitalitySum, Percent(ratio > 0 ? ratio : 0));
  // Time left counts in whole seconds, and only when the timer runs.
  if (timerOn_) record.timeSum += FixedToInt(timeLeft_);
  if (finishKind_ == kFinishPerfect) ++record.perfects;
  AddStatistic(player, kStatRoundsWon, 1, 1);
  // Kind-based statistics start at the base for kind 1, so finish kind 2 adds to base + 1 for the
  // winner and for the opponent's loss count.
  if (finishKind_ > 0) {
    AddStatistic(player, kStatRoundsWonByKind + finishKind_ - 1, 1, 1);
    AddStatistic(1 - player, kStatRoundsLostByKind + finishKind_ - 1, 1, 1);
  }
}

void RoundJudge::EndRound() {
  if (HudManager* hud = Hud()) hud->EndRound();
  for (int32_t p = 0; p < playerCount_; ++p) {
    // A round without a winner counts as a win for every player.
    if (roundWinner_ < 0 || roundWinner_ == p) CountRoundWin(p);
  }
  DecideMatch();
}

void RoundJudge::DecideMatch() {
  matchWinner_ = -1;
  int32_t winners = 0;
  int32_t winsTotal = 0;
  for (int32_t p = 0; p < playerCount_; ++p) {
    winsTotal += records_[p].wins;
    // A player needs more than half the rounds: with 3 rounds, 2 wins.
    if (records_[p].wins > rounds_ / 2) {
      matchWinner_ = p;
      ++winners;
    }
  }
  // The final round is flagged when the wins so far total one less than the rounds: 1-1 in a
  // three-round match.
  if (winsTotal == rounds_ - 1) finalRound_ = 1;
  // Two players past the majority, possible after drawn rounds, make a draw game with no winner.
  if (winners >= 2) {
    matchWinner_ = -1;
    drawGame_ = 1;
  }
  if (!IsMatchDecided()) {
    // The next round index is capped at rounds_ - 1, so extra rounds reuse the last index.
    nextRoundIndex_ = roundIndex_ + 1 < rounds_ - 1 ? roundIndex_ + 1 : rounds_ - 1;
    return;
  }
  if (matchWinner_ >= 0) AddStatistic(matchWinner_, kStatMatchesWon, 1, 1);
  // Result blocks are computed only once the match is decided, then the music variant resets.
  for (int32_t p = 0; p < playerCount_; ++p) ComputeResultBlock(p);
  musicVariant_ = 0;
}

// ---- results ----

int32_t RoundJudge::Grade(int32_t kind, const int32_t* words, int32_t handicap) const {
  // Averages the per-round words over the rounds played so far (at most kMaxRounds), adds the
  // handicap and returns the highest grade 4..1 whose threshold it reaches, else 0. Example: words
  // 60 and 70 average 65; a winner's handicap of 40 tests 105 against the thresholds.
  int32_t n = roundIndex_ + 1;
  if (n > kMaxRounds) n = kMaxRounds;
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += words[i];
  const int32_t average = sum / n;
  BattleEnvironment* environment = Battle().GetEnvironment();
  for (int32_t g = 4; g >= 1; --g) {
    if (average + handicap >= environment->GetRatingThreshold(kind, g)) return g;
  }
  return 0;
}

void RoundJudge::ComputeResultBlock(int32_t player) {
  const MatchRecord& record = records_[player];
  const BattlePlayerSetup* setup = PlayerSetup(player);
  ResultBlock& block = results_[player];
  const bool winner = player == matchWinner_;
  const int32_t opponent = 1 - player;
  const bool opponentWonNone = opponent < 0 || opponent >= playerCount_ || records_[opponent].wins == 0;

  // Sums are saturated after scaling: wins at 80% and 50% vitality give 130 * 100 = 13000.
  block.vitalBonus = Saturate32(static_cast<int64_t>(record.vitalitySum) * 100);
  block.timeBonus = Saturate32(static_cast<int64_t>(record.timeSum) * 100);
  block.perfectBonus = record.perfects * 10000;
  // The straight bonus is rounds_ * 10000 when the opponent won no round or there is no opponent.
  block.straightBonus = opponentWonNone ? rounds_ * 10000 : 0;
  // Points and class stay unchanged unless ChangeBattlePoints changes them below.
  block.pointsBefore = block.pointsAfter = setup ? setup->battlePoints : 0;
  block.classBefore = block.classAfter = setup ? setup->playerClass : -1;
  block.resultBonus = 0;

  const int32_t handicap = winner ? 40 : 20;
  block.offenceGrade = Grade(0, record.offence, handicap);
  block.defenceGrade = Grade(1, record.defence, handicap);
  block.techniqueGrade = Grade(2, record.technique, handicap);

  // Only a player with a card gets a result bonus: 250 or 100 in human versus, along with the
  // battle-point change; otherwise 10 for a winner in game modes 0 and 1.
  if (setup == nullptr || setup->cardFlag == 0) return;
  if (Battle().IsHumanVersus()) {
    block.resultBonus = winner ? 250 : 100;
    ChangeBattlePoints(player, &block);
  } else {
    const int32_t gameMode = Battle().GetEnvironment()->GetGameMode();
    block.resultBonus = (winner && (gameMode == 0 || gameMode == 1)) ? 10 : 0;
  }
}

void RoundJudge::ChangeBattlePoints(int32_t player, ResultBlock* block) {
  const BattlePlayerSetup* own = PlayerSetup(player);
  const BattlePlayerSetup* opponent = PlayerSetup(1 - player);
  if (own == nullptr || opponent == nullptr) return;
  const int32_t ownClass = own->playerClass;
  const bool opponentHasCard = opponent->cardFlag != 0;
  // Classes come from card data and the other cabinet: one outside the tables changes nothing.
  if (!IsBattleClass(ownClass) || (opponentHasCard && !IsBattleClass(opponent->playerClass))) return;

  // The point gap is capped at 1000, and every full 100 of it takes 1 off the base: base 30 with
  // gap 250 gives t = 30 + 10 - 2 = 38.
  int64_t gap = static_cast<int64_t>(own->battlePoints) - opponent->battlePoints;
  if (gap < 0) gap = -gap;
  const int32_t difference = gap > 1000 ? 1000 : static_cast<int32_t>(gap);
  const int32_t column = opponentHasCard ? opponent->playerClass : kBattlePointNoCardColumn;
  // Without a card the opponent's class is replaced by a fixed table column.
  const int32_t t = BattlePointBase(ownClass, column) + 10 - difference / 100;
  const int32_t g = GradePoints(block->techniqueGrade) + GradePoints(block->offenceGrade) +
                    GradePoints(block->defenceGrade);
  const int32_t loss = BattlePointLossFactor(ownClass);

  int32_t change = 0;
  if (player == matchWinner_) {
    // The winner gets t * g / 100: t 38 and grade points 60 give 22.
    change = t * g / 100;
  } else if (ownClass <= 5) {
    change = t * g * loss / 10000;
  } else if (opponentHasCard) {
    const int32_t l = -((180 - g) * loss * t / 10000);
    const int32_t count = Battle().GetEnvironment()->GetSideCount(
        Battle().GetEnvironment()->GetPlayerSide(player));
    // The loss is scaled by (20 - count) * 5 / 100 with count capped at 10: count 4 keeps 80%,
    // count 10 or more keeps 50%.
    change = l * (20 - (count < 10 ? count : 10)) * 5 / 100;
  }

  block->pointsAfter = WrapAdd(block->pointsBefore, change);
  const BattleClassStep up = BattleClassUp(ownClass);
  const BattleClassStep down = BattleClassDown(ownClass);
  // A class moves only in the direction of the change, and only when the next class exists (not
  // negative) and the threshold is reached.
  if (change > 0 && block->pointsAfter >= up.threshold && up.nextClass >= 0) {
    block->classAfter = up.nextClass;
  } else if (change < 0 && down.nextClass >= 0 && block->pointsAfter <= down.threshold) {
    block->classAfter = down.nextClass;
  }
}

void RoundJudge::WriteResults(BattleRecord* record) {
  // The record is reset first, so players without a character keep reset values.
  record->Reset();
  const BattleSetup* setup = Battle().GetSetup();
  if (setup == nullptr) return;
  const bool humans = Battle().GetHumanCount() > 1;
  const int32_t mode = setup->battleMode;

  for (int32_t p = 0; p < playerCount_; ++p) {
    Character* character = GetCharacterOf(p);
    if (character == nullptr) continue;
    BattlePlayerRecord& out = record->players[p];
    const BattlePlayerSetup& in = setup->players[p];
    const MatchRecord& match = records_[p];
    const ResultBlock& result = results_[p];
    const bool winner = p == matchWinner_;

    // The player's setup is copied, then its gauges are replaced with the character's live values.
    std::memcpy(&out.setup, &in, sizeof(BattlePlayerSetup));
    character->GetVitality(&out.setup.vitality);
    character->GetRecoverableVitality(&out.setup.recoverableVitality);
    character->GetSuperGauge(&out.setup.superGauge);
    character->GetRevengeGauge(&out.setup.revengeGauge);
    character->GetStun(&out.setup.stun);

    int32_t score;
    // Against the computer a winner keeps the match score plus every bonus, while human matches
    // keep the carried score; a loser who used no continue keeps the match or carried score, and a
    // continue gives the carried score plus 1.
    if (winner) {
      score = humans ? in.carriedScore
                     : WrapAdd(WrapAdd(match.score, result.vitalBonus),
                               WrapAdd(WrapAdd(result.timeBonus, result.perfectBonus),
                                       result.straightBonus));
    } else if (match.continues == in.continues) {
      score = humans ? in.carriedScore : match.score;
    } else {
      // A continue replaces the match's score and adds one to the last digit.
      score = WrapAdd(in.carriedScore, 1);
    }
    // Mode 2 keeps a score only for a kind-0 winner, who also stores the remaining time; modes 3
    // and 4 keep no score.
    if (mode == 2) {
      if (!Battle().IsKind0Player(p)) {
        score = 0;
      } else if (winner) {
        record->mode2RemainingTime = timeLeft_;
      } else {
        // The record holds one remaining time: a losing player does not clear the winner's.
        score = 0;
      }
      record->mode2Extra = matchTime_;
    } else if (mode == 3 || mode == 4) {
      score = 0;
    }
    out.setup.carriedScore = score;

    out.setup.continues = match.continues;
    // The streak rises only for a winner of a human match, and battle points change only in human
    // matches.
    out.setup.winStreak = WrapAdd(match.winStreak, (winner && humans) ? 1 : 0);
    out.setup.battlePoints = humans ? result.pointsAfter : result.pointsBefore;
    out.setup.word112 = in.word112;
    out.setup.playerClass = result.classAfter;
    std::memcpy(out.setup.statistics, match.statistics, sizeof(out.setup.statistics));
    std::memcpy(out.wonRounds, match.finishKinds, sizeof(match.finishKinds));
    // The slot after the finish kinds holds the win count.
    out.wonRounds[kMaxRounds] = match.wins;
    out.offenceGrade = result.offenceGrade;
    out.defenceGrade = result.defenceGrade;
    out.techniqueGrade = result.techniqueGrade;
    out.resultBonus = result.resultBonus;
  }
  record->judgeWord = resultState_;
  record->matchWinner = matchWinner_;
  // The environment stores the record with the streaks still set; after that, every player but the
  // match winner, or every player after a draw, has the streak cleared.
  Battle().GetEnvironment()->StoreMatchResult(*record);
  for (int32_t p = 0; p < kBattleMaxPlayers; ++p) {
    if (p != matchWinner_) record->players[p].setup.winStreak = 0;
  }
}

void RoundJudge::FillResultData(HudResultData* data) const {
  BattleSystem& battle = Battle();
  int32_t shown = -1;
  const bool winnerIsKind0 = matchWinner_ >= 0 && battle.IsKind0Player(matchWinner_);
  // A kind-0 winner is shown outside a LAN session; otherwise the first kind-0 player is, then the
  // winner, then player 0.
  if (!battle.GetEnvironment()->IsLanSession() && winnerIsKind0) {
    shown = matchWinner_;
  } else {
    shown = battle.GetKind0Player(0);
  }
  if (shown < 0) shown = matchWinner_ >= 0 ? matchWinner_ : 0;
  const ResultBlock& block = results_[shown];
  const BattlePlayerSetup* setup = PlayerSetup(shown);
  data->player = shown;
  // The comment flag is 0 only in a final battle with a forced match limit that a kind-0 player
  // won.
  data->commentFlag = (battle.IsFinalBattle() && battle.IsMatchLimitForced() && winnerIsKind0) ? 0 : 1;
  data->won = winnerIsKind0 ? 1 : 0;
  data->perfectBonus = block.perfectBonus;
  data->vitalBonus = block.vitalBonus;
  data->timeBonus = block.timeBonus;
  data->straightBonus = block.straightBonus;
  data->offenceGrade = block.offenceGrade;
  data->defenceGrade = block.defenceGrade;
  data->techniqueGrade = block.techniqueGrade;
  data->pointsBefore = block.pointsBefore;
  data->pointsAfter = block.pointsAfter;
  data->classBefore = block.classBefore;
  data->classAfter = block.classAfter;
  data->cardFlag = setup ? setup->cardFlag : 0;
}

void RoundJudge::ShowRoundWins() {
  HudManager* hud = Hud();
  HudCockpit* cockpit = hud ? hud->GetCockpit() : nullptr;
  for (int32_t p = 0; p < playerCount_; ++p) {
    if ((roundWinner_ < 0 || roundWinner_ == p) && cockpit != nullptr) {
      // The icon index is wins - 1 because CountRoundWin already counted this win; a round with no
      // winner shows an icon for every player.
      cockpit->SetWinIcon(p, records_[p].wins - 1, finishKind_);
    }
  }
  if (!IsMatchDecided()) return;
  BattleSystem& battle = Battle();
  for (int32_t p = 0; p < playerCount_; ++p) {
    int32_t streak = 0;
    // The shown streak matches the one WriteResults keeps: the winner's plus 1 in human versus, 0
    // for the others.
    if (p == matchWinner_) streak = WrapAdd(records_[p].winStreak, battle.IsHumanVersus() ? 1 : 0);
    if (cockpit != nullptr) cockpit->SetWins(p, streak);
    // A kind-0 winner of mode 2, without a forced match limit, gets 10 more on the time limit, and
    // the time left is recomputed from the current round clock.
    if (p == matchWinner_ && battle.GetBattleMode() == 2 && battle.IsKind0Player(p) &&
        !battle.IsMatchLimitForced()) {
      timeLimit_ = Saturate32(static_cast<int64_t>(timeLimit_) + kMode2Bonus);
      if (cockpit != nullptr) cockpit->ShowPlusCount();
      RecomputeTimeLeft();
    }
  }
}

// ---- scores, bonuses and statistics ----

int32_t RoundJudge::GetNonWinner(int32_t n) const {
  // Returns the nth player other than the match winner, or -1: with two players and winner 0, n =
  // 0 gives 1 and n = 1 gives -1. With no winner every player counts.
  for (int32_t p = 0; p < playerCount_; ++p) {
    if (p == matchWinner_) continue;
    if (n-- == 0) return p;
  }
  return -1;
}

int32_t RoundJudge::GetRoundKind() const {
  // The first round always reads 0; a draw game (-3) takes precedence over the final round (-2).
  if (roundIndex_ == 0) return 0;
  if (drawGame_) return -3;
  if (finalRound_) return -2;
  return roundIndex_;
}

int32_t RoundJudge::GetPlayerCounter(int32_t player) const {
  return ValidPlayer(player) ? records_[player].score : 0;
}

void RoundJudge::AddPlayerCounter(int32_t player, int32_t points, int32_t force) {
  // force adds points even while the battle is not fighting.
  if (!ValidPlayer(player) || (!force && !IsCounting())) return;
  records_[player].score = WrapAdd(records_[player].score, points);
}

void RoundJudge::AwardBonus(int32_t player, int32_t kind) {
  // Only kinds 0..5 are accepted, and only while fighting.
  if (!ValidPlayer(player) || kind < 0 || kind > 5 || !IsCounting()) return;
  if (kind == 0) {
    const int32_t bit = 1 << player;
    // Kind 0 stays open until first awarded, then closes at the next Update: player 1 sets the
    // mask to 2, player 0 on the same frame makes it 3, Update turns it to -3, and later requests
    // return here.
    if (firstBonusMask_ < 0 || (firstBonusMask_ & bit)) return;
    firstBonusMask_ |= bit;
  }
  const BonusRule& rule = kBonusRules[kind];
  // The points are forced in, since counting was already checked above.
  AddPlayerCounter(player, rule.points, 1);
  if (HudManager* hud = Hud()) {
    if (HudMessage* message = hud->GetMessage()) message->PushBonus(player, rule.message, rule.points);
  }
  if (rule.narration >= 0) QueueNarration(rule.narration, player, -1);
  if (rule.scoreKind >= 0) AddScore(player, rule.scoreKind, 0, 0, 0);
  if (rule.statistic >= 0) AddStatistic(player, rule.statistic, 1, 0);
}

void RoundJudge::AddScore(int32_t player, int32_t kind, int32_t a, int32_t b, int32_t force) {
  if (!ValidPlayer(player) || (!force && !IsCounting())) return;
  // Scores go to the current round's words, so an index outside kMaxRounds drops them.
  if (roundIndex_ < 0 || roundIndex_ >= kMaxRounds) return;
  MatchRecord& record = records_[player];
  // Summed in 64 bits: a and b come from the characters and are not bounded.
  int64_t offence = record.offence[roundIndex_];
  int64_t defence = record.defence[roundIndex_];
  int64_t technique = record.technique[roundIndex_];
  const int64_t value = b;
  switch (kind) {
    case 0:
      // For kind 0 the a bits pick the rule: 0x40 adds 30, 0x20 adds 20, 0x10 adds b (a tenth with
      // bits 2 or 4, a twentieth with bit 8), and without 0x10 a twentieth. Example: a = 0x12, b =
      // 200 adds 20.
      if (a & 0x40) {
        offence += 30;
      } else if (a & 0x20) {
        offence += 20;
      } else if (a & 0x10) {
        if (a & (2 | 4)) {
          offence += value / 10;
        } else if (a & 8) {
          offence += value / 20;
        } else {
          offence += value;
        }
      } else {
        offence += value / 20;
      }
      break;
    case 1: offence += 15; break;
    case 2: defence += a; break;
    case 3: defence += 5; break;
    case 4: defence += 3; break;
    case 5: defence += a / 2; break;
    case 6: defence += 2 * static_cast<int64_t>(a); break;
    case 7:
    case 9: technique += 10; break;
    case 8: technique += 5; break;
    case 10: {
      // a is clamped to 1..5 and the square of a - 1 added: a = 4 adds 9.
      const int32_t weight = Clamp(a, 1, 5) - 1;
      technique += weight * weight;
      break;
    }
    default: break;
  }
  // Each word is clamped to 0..100 after every call, so overflow beyond the cap is lost.
  record.offence[roundIndex_] = ClampWord(offence);
  record.defence[roundIndex_] = ClampWord(defence);
  record.technique[roundIndex_] = ClampWord(technique);
}

const int32_t* RoundJudge::GetStatistics(int32_t player) const {
  return ValidPlayer(player) ? records_[player].statistics : nullptr;
}

int32_t RoundJudge::GetStatistic(int32_t player, int32_t statistic) const {
  if (!ValidPlayer(player) || statistic < 0 || statistic >= kBattleStatisticCount) return 0;
  return records_[player].statistics[statistic];
}

void RoundJudge::UpdateStatistic(int32_t player, int32_t statistic, int32_t value, int32_t mode,
                                 int32_t force) {
  if (!ValidPlayer(player) || statistic < 0 || statistic >= kBattleStatisticCount) return;
  if (!force && !IsCounting()) return;
  int32_t& word = records_[player].statistics[statistic];
  // Mode 2 keeps the maximum, mode 3 the minimum, mode 0 changes nothing, and any other mode
  // overwrites the word.
  if (mode == 2) {
    if (value > word) word = value;
  } else if (mode == 3) {
    if (value < word) word = value;
  } else if (mode != 0) {
    word = value;
  }
}

void RoundJudge::AddStatistic(int32_t player, int32_t statistic, int32_t value, int32_t force) {
  if (!ValidPlayer(player) || statistic < 0 || statistic >= kBattleStatisticCount) return;
  if (!force && !IsCounting()) return;
  int32_t& word = records_[player].statistics[statistic];
  word = WrapAdd(word, value);
}

void RoundJudge::CountContinue(int32_t player) {
  if (ValidPlayer(player)) records_[player].continues = WrapAdd(records_[player].continues, 1);
}

void RoundJudge::FillStartInfo(RoundStartInfo* info) const {
  info->setup = Battle().GetSetup();
  info->roundIndex = roundIndex_;
  for (int32_t p = 0; p < kBattleMaxPlayers; ++p) {
    // Each record's bytes are copied up to the size of the destination entry.
    std::memcpy(info->players[p], &records_[p], sizeof(info->players[p]));
  }
}

// Scores and statistics count only while the battle reports fighting, unless forced.
int32_t RoundJudge::IsCounting() const { return Battle().IsFighting(); }

const RoundJudge::MatchRecord* RoundJudge::GetMatchRecord(int32_t player) const {
  return ValidPlayer(player) ? &records_[player] : nullptr;
}

const RoundJudge::ResultBlock* RoundJudge::GetResultBlock(int32_t player) const {
  return ValidPlayer(player) ? &results_[player] : nullptr;
}

// ---- round-flow events and HUD control ----

void RoundJudge::Event(int32_t event) {
  switch (event) {
    case 0: {
      const int32_t kind = GetRoundKind();
      // The final round and extra round share cue 213; otherwise the first round plays 211 and
      // later rounds 212.
      if (kind == -2) {
        Announce(kAnnounceFinalRound);
        PlaySound(213, kSoundFlagStopFirst);
      } else if (kind == -3) {
        Announce(kAnnounceExtraRound);
        PlaySound(213, kSoundFlagStopFirst);
      } else {
        Announce(kAnnounceRound);
        PlaySound(kind == 0 ? 211 : 212, kSoundFlagStopFirst);
      }
      break;
    }
    case 1:
      Announce(kAnnounceFight);
      PlaySound(152, 0);
      PlaySound(149, 0);
      break;
    case 2: {
      const bool special = (roundFlags_ & kRoundFlagSpecialFinish) != 0;
      // A revenge finish by character 17 replaces the KO cue and the finish cue with 128.
      const bool winner17Revenge = special && (roundFlags_ & kRoundFlagWinner17Revenge);
      if (finishKind_ == kFinishDoubleKo) {
        Announce(kAnnounceDoubleKo);
        PlaySound(156, 0);
      } else if (finishKind_ == kFinishTimeOver) {
        Announce(kAnnounceTimeOver);
        PlaySound(154, 0);
      } else {
        Announce(kAnnounceKo);
        if (!winner17Revenge) PlaySound(153, 0);
      }
      // Time over plays no finish cue.
      if (finishKind_ == kFinishTimeOver) break;
      if (!special) {
        PlaySound(150, 0);
      } else if (winner17Revenge) {
        PlaySound(128, 0);
      } else {
        PlaySound((roundFlags_ & kRoundFlagWinner17Super) ? 142 : 141, 0);
      }
      break;
    }
    case 3: {
      if (!IsMatchDecided()) break;
      BattleSystem& battle = Battle();
      int32_t announcement;
      int32_t cue;
      // Without a winner it is a draw; with other than one human the winner is announced, with cue
      // 160 for a kind-0 winner; with one human the match reads as a win or loss for that human.
      if (matchWinner_ < 0) {
        announcement = kAnnounceDraw;
        cue = 155;
      } else if (battle.GetHumanCount() != 1) {
        announcement = kAnnounceWinner;
        cue = battle.IsKind0Player(matchWinner_) ? 160 : 161;
      } else if (battle.GetHuman(0) == matchWinner_) {
        announcement = kAnnounceYouWin;
        cue = 160;
      } else {
        announcement = kAnnounceYouLose;
        cue = 161;
      }
      Announce(announcement);
      int32_t narrated;
      if (announcement == kAnnounceWinner) {
        const BattlePlayerSetup* winner = PlayerSetup(matchWinner_);
        narrated = QueueNarration(20, matchWinner_, winner ? winner->characterId : -1);
      } else {
        narrated = QueueNarration(-1, matchWinner_, -1);
      }
      // The cue plays only when no narration was queued, including when the sound module is
      // absent, in which case PlaySound is also a no-op.
      if (!narrated) PlaySound(cue, 0);
      break;
    }
    case 4:
      // The perfect announcement plays only for a human round winner.
      if (finishKind_ == kFinishPerfect && roundWinner_ >= 0 && Battle().IsHuman(roundWinner_)) {
        Announce(kAnnouncePerfect);
        PlaySound(157, 0);
        PlaySound(174, 0);
      }
      break;
    default: break;
  }
}

void RoundJudge::ClearAnnouncement() {
  HudManager* hud = Hud();
  if (HudAnnounce* announce = hud ? hud->GetAnnounce() : nullptr) announce->Clear();
}

int32_t RoundJudge::IsAnnouncementDone() {
  HudManager* hud = Hud();
  HudAnnounce* announce = hud ? hud->GetAnnounce() : nullptr;
  // Without an announce part it reports done, so callers waiting on it do not stall.
  return announce ? !announce->IsBusy() : 1;
}

void RoundJudge::ControlIcons(int32_t kind, int32_t a, int32_t b) {
  HudManager* hud = Hud();
  HudIcon* icon = hud ? hud->GetIcon() : nullptr;
  if (icon == nullptr) return;
  BattleSystem& battle = Battle();
  switch (kind) {
    case 0:
      for (int32_t p = 0; p < playerCount_; ++p) icon->ShowPlayerIcon(p);
      break;
    case 1:
      if (battle.IsIntroSkippable()) icon->ShowSkip();
      break;
    case 2:
      if (battle.IsKind0Player(a)) icon->ShowCurrency(a, static_cast<uint32_t>(b));
      break;
    case 3:
    case 4:
    case 5:
      // Kinds 3..5 select card notices 0..2.
      if (battle.IsKind0Player(a)) icon->ShowCardNotice(a, kind - 3);
      break;
    default: break;
  }
}

void RoundJudge::ControlIconsHide(int32_t kind, int32_t a) {
  HudManager* hud = Hud();
  HudIcon* icon = hud ? hud->GetIcon() : nullptr;
  if (icon == nullptr) return;
  switch (kind) {
    case 0: icon->HideAllPlayerIcons(); break;
    case 1: icon->HideSkip(); break;
    case 2: icon->HideCurrency(a); break;
    case 3:
    case 4:
    case 5: icon->HideCardNotice(a, kind - 3); break;
    default: break;
  }
}

void RoundJudge::ControlResult(int32_t kind) {
  HudManager* hud = Hud();
  if (hud == nullptr) return;
  // Kinds 0, 1 and 3 act; any other kind does nothing.
  if (kind == 0) {
    if (HudCockpit* cockpit = hud->GetCockpit()) cockpit->StartFrameOut();
  } else if (kind == 1) {
    if (HudResult* result = hud->GetResult()) {
      HudResultData data;
      FillResultData(&data);
      result->Show(&data);
    }
  } else if (kind == 3) {
    if (HudResult* result = hud->GetResult()) result->Hide();
  }
}

void RoundJudge::ControlContinue(int32_t kind, int32_t value) {
  HudManager* hud = Hud();
  HudContinue* part = hud ? hud->GetContinue() : nullptr;
  switch (kind) {
    case 0:
      if (part) part->Show(value);
      PlaySound(200, kSoundFlagStopFirst);
      PlaySound(175, 0);
      break;
    case 1:
      if (part) part->SetCount(value, 0);
      // The count cue is 209 - value on channel 2, skipped when negative: value 9 plays 200.
      if (209 - value >= 0) PlaySound(209 - value, kSoundFlagStopFirst, 2);
      PlaySound(175, 0);
      break;
    case 2:
      if (part) part->Hide();
      PlaySound(-1, kSoundFlagStopFirst);
      break;
    case 3:
      if (part) part->ShowGameOver();
      PlaySound(210, kSoundFlagStopFirst);
      PlaySound(222, 0);
      break;
    case 4:
      if (part) part->Clear();
      break;
    default: break;
  }
}
