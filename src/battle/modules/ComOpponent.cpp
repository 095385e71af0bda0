/*
 * Implements the computer opponent's decisions as weighted random draws from the battle's random
 * source, with weights taken from built-in tables indexed by a level from 0 to 8. All battle state
 * is read through the ComEnvironment, so the controller never touches the battle system directly.
 * Reset derives the level, the four category factors and the character flag. Tick runs once a
 * frame: it counts hold and cooldown down by the frame step and resets everything when the
 * computed level changes. ChooseCommandClass and ChooseMoveFrom share choice_, hold_ and
 * cooldown_, so a class stays chosen while its hold lasts, and the cooldown after a move holds
 * back the next one.
 */
#include "battle/modules/ComOpponent.h"

#include <cmath>
#include <cstring>

#include "battle/BattleSetup.h"
#include "battle/BattleSystem.h"
#include "battle/RoundJudge.h"
#include "battle/chara/ActionScriptFormat.h"
#include "battle/chara/Character.h"
#include "core/Random.h"

namespace {

// Levels by battle mode 0: rows by difficulty, entries by stage order.
constexpr int8_t kModeZeroLevels[8][8] = {
    {0, 0, 2, 1, 2, 3, 4, 4}, {0, 1, 3, 2, 3, 3, 4, 5}, {1, 2, 4, 3, 3, 4, 5, 5},
    {1, 2, 4, 3, 4, 5, 5, 6}, {2, 3, 5, 4, 5, 5, 6, 6}, {3, 4, 6, 5, 6, 6, 7, 7},
    {4, 5, 6, 6, 6, 7, 7, 7}, {5, 6, 7, 7, 7, 7, 7, 7},
};

// Rows are levels 0..8 and columns are command classes 0..13. Each entry is compared against
// Draw() & 0xFF or scaled in WeighClass, so 256 means certain. Class 0 is 256 at every level.
constexpr int16_t kClassWeights[kComLevels][kComClasses] = {
    {256, 0, 0, 0, 0, 64, 64, 16, 16, 0, 0, 0, 0, 16},
    {256, 96, 8, 8, 8, 80, 80, 32, 32, 16, 16, 0, 0, 32},
    {256, 176, 32, 32, 32, 96, 96, 48, 48, 16, 16, 32, 32, 48},
    {256, 256, 128, 128, 128, 160, 160, 96, 96, 96, 96, 128, 128, 96},
    {256, 256, 160, 160, 160, 192, 192, 128, 128, 128, 128, 160, 160, 128},
    {256, 256, 256, 256, 256, 256, 256, 160, 160, 160, 160, 192, 192, 160},
    {256, 256, 256, 256, 256, 256, 256, 192, 192, 192, 192, 224, 224, 192},
    {256, 256, 256, 256, 256, 256, 256, 256, 256, 224, 224, 256, 256, 256},
    {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256},
};

// Slack added on both sides of a move's distance range. It shrinks to 0 at level 8, so weaker
// levels accept moves further out of range.
constexpr float kDistanceTolerance[kComLevels] = {1.0f, 0.9f, 0.8f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
// Lower bound e of the random factor e + (1 - e) * u that shortens hold and cooldown in Tick.
// Level 0 never shortens; levels 7 and 8 can cut a timer to 10%.
constexpr float kTimerShortening[kComLevels] = {1.0f, 0.9f, 0.8f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.1f};
constexpr int32_t kFollowUpChance = 128;
// Thresholds out of 256 for CheckChanceA and CheckChanceB. For example, level 4 passes A on 96 of
// 256 draws and B on 48.
constexpr int32_t kChanceA[kComLevels] = {32, 48, 64, 80, 96, 128, 160, 192, 224};
constexpr int32_t kChanceB[kComLevels] = {16, 16, 32, 32, 48, 48, 64, 64, 64};

constexpr int32_t kFlaggedCharacters[] = {2, 3, 4, 6, 8, 9, 11, 22, 25};
constexpr int32_t kRoamingCharacters[] = {2, 9, 14, 16};
constexpr int32_t kSpecialCharacter = 16;
constexpr int32_t kLevelStatistic = 18;
constexpr int32_t kJumpEntryA = 8;
constexpr int32_t kJumpEntryB = 11;
// JumpReach returns this when no usable movement track exists.
constexpr float kDefaultReach = 1.5f;

constexpr uint32_t kMoveFollowUp = 0x800;
constexpr uint32_t kMoveNoCooldown = 0x400000;

bool InList(int32_t value, const int32_t* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Converts whole frames to the 16.16 Fixed used by hold_ and cooldown_, so Frames(30) is 30 << 16.
// ChooseMoveFrom reads whole frames back with >> 16.
Fixed Frames(int32_t n) { return static_cast<Fixed>(n) << 16; }

bool KindIn(int32_t kind, std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

}  // namespace

// ---- environment ----

const BattleSetup* ComEnvironment::GetSetup() { return BattleSystem::Instance().GetSetup(); }
Random* ComEnvironment::GetRandom() { return BattleSystem::Instance().GetRandom(); }
Character* ComEnvironment::GetCharacter(int32_t player) { return BattleSystem::Instance().GetCharacter(player); }
int32_t ComEnvironment::IsFighting() { return BattleSystem::Instance().IsFighting(); }
// The step starts at 0. If the battle system leaves it unwritten, Tick counts no time down.
Fixed ComEnvironment::GetFrameStep() {
  Fixed step = 0;
  BattleSystem::Instance().GetFrameStep(&step);
  return step;
}
int32_t ComEnvironment::GetJudgeStatistic(int32_t player, int32_t statistic) {
  RoundJudge* judge = BattleSystem::Instance().GetRoundJudge();
  // Without a round judge the statistic is 0, so ComputeLevel adds nothing.
  return judge != nullptr ? judge->GetStatistic(player, statistic) : 0;
}
int32_t ComEnvironment::GetWonRounds(int32_t player) {
  // The player index is masked to 0 or 1. Without a record the count is 0, which Reset treats as
  // no rounds won.
  const int32_t* info = BattleSystem::Instance().GetPlayerStartInfo(player & 1);
  return info != nullptr ? info[7] : 0;
}

// ---- tables ----

// Modes and difficulties outside 0..7 read the nearest row.
int32_t ComTableLevel(int32_t mode, int32_t difficulty, int32_t order) {
  // An out-of-range order reads the last column. Example: mode 0, difficulty 2, order 3 reads row
  // 2, entry 3, which is 3; difficulty 9 clamps to row 7. Modes other than 0, 1 and 5 return the
  // difficulty unclamped, and ComputeLevel clamps it later.
  if (order < 0 || order > 7) order = 7;
  switch (mode) {
    case 0:
      return kModeZeroLevels[Clamp(difficulty, 0, 7)][order];
    case 1:
      return 3;
    case 5:
      return 4;
    default:
      return difficulty;
  }
}

// Clamps both indices. The member methods index kClassWeights directly and rely on level_ being
// 0..8.
int32_t ComClassWeight(int32_t level, int32_t commandClass) {
  return kClassWeights[Clamp(level, 0, 8)][Clamp(commandClass, 0, kComClasses - 1)];
}

// Uses the first movement track with a nonzero range count. The flight time of a launch at
// vertical speed vy under acceleration ay < 0 is -2 vy / ay, and multiplying by vx gives the
// distance. Example: vx 0.05, vy 0.2 and ay -0.02 give a flight of 20 and a reach of 1.0.
float JumpReach(const void* scriptBlock, int32_t entry) {
  const ScriptEntryHeader* header = scriptBlock != nullptr ? GetScriptEntry(scriptBlock, entry) : nullptr;
  if (header == nullptr || header->trackTableOffset == 0) return kDefaultReach;
  const uint8_t* base = reinterpret_cast<const uint8_t*>(header);
  for (int32_t t = 0; t < header->trackCount; ++t) {
    ScriptTrack track;
    // memcpy reads the track record whatever its alignment inside the block.
    std::memcpy(&track, base + header->trackTableOffset + t * sizeof(ScriptTrack), sizeof(track));
    if ((track.kind & 0xFF) != kTrackMovement || track.rangeCount == 0) continue;
    const uint8_t* trackBase = base + header->trackTableOffset + t * sizeof(ScriptTrack);
    MovementRecord record;
    // The movement record's offset is relative to the track record's own position, not to the
    // entry header.
    std::memcpy(&record, trackBase + track.dataOffset, sizeof(record));
    // A track without gravity never lands: the default reach stands.
    if (!(record.accelerationY < 0.0f) || !std::isfinite(record.velocityX) || !std::isfinite(record.velocityY)) {
      return kDefaultReach;
    }
    return std::fabs(record.velocityX * (-2.0f * record.velocityY / record.accelerationY));
  }
  return kDefaultReach;
}

// ---- controller ----

ComOpponent::ComOpponent(int32_t player, ComEnvironment* environment)
    : player_(player), environment_(environment) {}

void ComOpponent::Setup(const void* scriptBlock) {
  reachA_ = JumpReach(scriptBlock, kJumpEntryA);
  reachB_ = JumpReach(scriptBlock, kJumpEntryB);
}

uint32_t ComOpponent::Draw() {
  Random* random = environment_->GetRandom();
  // With no random source every draw is 0, which always picks the first option whose weight is
  // positive.
  return random != nullptr ? random->NextUInt() : 0;
}

float ComOpponent::DrawFloat() {
  Random* random = environment_->GetRandom();
  return random != nullptr ? random->NextFloat() : 0.0f;
}

Character* ComOpponent::Self() { return environment_->GetCharacter(player_); }
// player_ ^ 1 is the other player, so players are numbered 0 and 1.
Character* ComOpponent::Opponent() { return environment_->GetCharacter(player_ ^ 1); }

int32_t ComOpponent::CharacterId() {
  const BattleSetup* setup = environment_->GetSetup();
  // The -1 returned without a setup matches no entry of the character lists.
  return setup != nullptr ? setup->players[player_ & 1].characterId : -1;
}

// An explicit computer strength other than -1 wins outright. Otherwise the table level is used; in
// mode 0 the opponent's statistic 18 is added, the sum is clamped to 0..7, levelOffset_ is added
// and the result is clamped to 0..8. Example: table 4 plus statistic 5 gives 9, clamped to 7, plus
// offset 2 gives 9, clamped to 8. Without a strength or the offset, level 8 is never reached.
int32_t ComOpponent::ComputeLevel() {
  const BattleSetup* setup = environment_->GetSetup();
  if (setup != nullptr && setup->players[player_ & 1].computerStrength != -1) {
    return Clamp(setup->players[player_ & 1].computerStrength, 0, 8);
  }
  const int32_t mode = setup != nullptr ? setup->battleMode : 0;
  const int32_t difficulty = setup != nullptr ? setup->difficulty : 2;
  const int32_t order = setup != nullptr ? setup->battleNumber : 0;
  int32_t level = ComTableLevel(mode, difficulty, order);
  if (mode == 0) level += environment_->GetJudgeStatistic(player_ ^ 1, kLevelStatistic);
  level = Clamp(level, 0, 7) + levelOffset_;
  return Clamp(level, 0, 8);
}

void ComOpponent::Reset() {
  levelOffset_ = 0;
  level_ = ComputeLevel();
  choice_ = -1;
  hold_ = 0;
  lastMove_ = -1;
  cooldown_ = 0;
  characterFlag_ = 0;
  followUp_ = 0;
  // The factors scale moves by category bits in ChooseMoveFrom, out of 256. At level 4 A is 64 and
  // B, C and D are 128; at level 8 all four are 256.
  factors_[0] = level_ >= 2 ? 48 * level_ - 128 : 0;
  factors_[1] = level_ >= 2 ? 32 * level_ : 0;
  factors_[2] = level_ >= 3 ? 32 * level_ : 0;
  factors_[3] = level_ >= 4 ? 32 * level_ : 0;
  const int32_t id = CharacterId();
  characterFlag_ = InList(id, kFlaggedCharacters, sizeof kFlaggedCharacters / sizeof kFlaggedCharacters[0]) ? 1 : 0;
  const BattleSetup* setup = environment_->GetSetup();
  // The one character given special treatment, in modes 0 and 6 at difficulty 3 or below. In a
  // multi-round battle where the opponent has won no round yet, B, C and D are zeroed; otherwise
  // the level is raised by 2.
  if (id == kSpecialCharacter && setup != nullptr && (setup->battleMode == 0 || setup->battleMode == 6) &&
      setup->difficulty <= 3) {
    if (setup->rounds > 1 && environment_->GetWonRounds(player_ ^ 1) <= 0) {
      factors_[1] = factors_[2] = factors_[3] = 0;
    } else {
      levelOffset_ = 2;
      // The stored level includes the offset, so the next frame's level matches it.
      level_ = ComputeLevel();
    }
  }
}

void ComOpponent::Tick() {
  // A level change, for example when the round judge statistic moves, runs a full Reset. That also
  // clears choice, hold, cooldown and the last move.
  if (ComputeLevel() != level_) Reset();
  Character* self = Self();
  // Without control, the timers stay frozen.
  if (self == nullptr || !self->HasControl()) return;
  if (self->GetFreezeCounter() <= 0) {
    const Fixed step = environment_->GetFrameStep();
    // Both timers stop at 0 rather than going negative.
    hold_ = hold_ - step > 0 ? hold_ - step : 0;
    cooldown_ = cooldown_ - step > 0 ? cooldown_ - step : 0;
  }
  Character* opponent = Opponent();
  // This runs every frame while the opponent stays in one of these kinds, so the shortening
  // compounds. Example: at level 3, e is 0.5 and each frame keeps 50 to 100% of each timer.
  if (opponent != nullptr && opponent->IsActive() && KindIn(opponent->GetStateKind(), {2, 17, 20})) {
    const float e = kTimerShortening[level_];
    hold_ = FixedMul(hold_, FixedFromFloat(e + (1.0f - e) * DrawFloat()));
    cooldown_ = FixedMul(cooldown_, FixedFromFloat(e + (1.0f - e) * DrawFloat()));
  }
}

// ---- command classes ----

int32_t ComOpponent::DecidePosture() {
  // Answers class 11 or 12. The required posture comes first, then the previous choice's family (9
  // or 11 gives 11, 10 or 12 gives 12), then the current posture. The class-11 weight then decides
  // whether that answer stands; at level 0 the weight is 0, so the current posture is always
  // returned.
  Character* self = Self();
  const bool crouching = self != nullptr && self->IsCrouchingPosture();
  const int32_t fallback = crouching ? 12 : 11;
  const int32_t requirement = self != nullptr ? self->GetRequiredPosture() : -1;
  int32_t value = fallback;
  if (requirement == 1) {
    value = 11;
  } else if (requirement == 2) {
    value = 12;
  } else if (choice_ == 9 || choice_ == 11) {
    value = 11;
  } else if (choice_ == 10 || choice_ == 12) {
    value = 12;
  }
  if (!(static_cast<int32_t>(Draw() & 0xFF) < kClassWeights[level_][11])) value = fallback;
  choice_ = value;
  // A posture choice holds for only one frame, so it is decided again on the next request.
  hold_ = Frames(1);
  return value;
}

int32_t ComOpponent::DecideGuard(bool* considered) {
  *considered = true;
  bool previousGuard = false;
  if (choice_ == 9 || choice_ == 10) {
    if (hold_ > 0) return choice_;
    previousGuard = true;
  }
  Character* self = Self();
  Character* opponent = Opponent();
  const int32_t fallback = self != nullptr && self->IsCrouchingPosture() ? 10 : 9;
  const int32_t requirement = self != nullptr ? self->GetRequiredPosture() : -1;
  const int32_t w9 = kClassWeights[level_][9];
  int32_t target;
  if (requirement == -1) {
    // With the table as shown, only level 4 has a class-9 weight strictly between 96 and 160
    // (128). Every other level gets -1 here and never guards without a requirement.
    target = (w9 > 96 && w9 < 160) ? fallback : -1;
  } else if (requirement == 1) {
    target = 9;
  } else if (requirement == 2) {
    target = 10;
  } else {
    target = (choice_ == 9 || choice_ == 10) ? choice_ : fallback;
  }
  // When the guard is already the target, only the hold is refreshed: 30 to 59 frames without a
  // requirement, 0 with one. The normal draw still runs.
  if (target == choice_) {
    hold_ = requirement == -1 ? Frames(30 + static_cast<int32_t>(Draw() % 30)) : 0;
    return -1;
  }
  const int32_t counter = opponent != nullptr ? opponent->GetStateCounter() : 0;
  // While the opponent's state counter is below 4, the class-11 weight is added. At level 4 that
  // makes 128 + 160 = 288, which always passes.
  const int32_t chance = w9 + (counter < 4 ? kClassWeights[level_][11] : 0);
  if (previousGuard || static_cast<int32_t>(Draw() & 0xFF) < chance) {
    // A passed draw with no target still declines.
    if (target == -1) return -1;
    choice_ = target;
    hold_ = requirement == -1 ? Frames(30 + static_cast<int32_t>(Draw() % 30)) : 0;
    return target;
  }
  return -1;
}

// Scales class c's table weight by the situation, where d is the distance to the opponent. When a
// guard was considered, classes 2, 3, 4, 6, 7 and 8 get 0.
int32_t ComOpponent::WeighClass(int32_t c, bool guard, float d) {
  const int32_t w = kClassWeights[level_][c];
  switch (c) {
    case 0:
      // characterFlag_ moves weight from class 0 to class 1. At level 0 a flagged character weighs
      // class 0 at 256 / 8 = 32 instead of 1024.
      return characterFlag_ ? w / 8 : w * 4;
    case 1:
      return characterFlag_ ? w * 4 : w * 8;
    case 2:
      return guard ? 0 : w / 2;
    case 3: {
      if (guard || d < 0.6f * reachA_) return 0;
      const int32_t half = w / 2;
      // Example: with reach 1.5 and d 1.2, d lies within 0.5 of the reach and gets the full
      // weight. An odd weight loses 1 to the halving.
      return std::fabs(d - reachA_) < 0.5f ? half * 2 : half;
    }
    case 4: {
      if (guard) return 0;
      Character* self = Self();
      const float x = self != nullptr ? std::fabs(self->GetRelativeX()) : 0.0f;
      const bool roams = InList(CharacterId(), kRoamingCharacters, sizeof kRoamingCharacters / sizeof kRoamingCharacters[0]);
      return (x > 2.0f && roams) ? w * 2 : w / 2;
    }
    case 5:
      if (d < 0.25f * reachA_) return 0;
      return d > reachA_ ? w * 2 : w;
    case 6:
    case 8: {
      if (guard) return 0;
      const int32_t base = (c == 6 && characterFlag_) ? w * 2 : w;
      const int32_t quarter = base / 4;
      // The quarter weight is doubled within distance 1.0.
      return d <= 1.0f ? quarter * 2 : quarter;
    }
    case 7:
      if (guard) return 0;
      // Class 7 fades with closeness: full beyond 3, a quarter beyond 2, an eighth beyond 1.5, and
      // 0 nearer.
      if (d > 3.0f) return w;
      if (d > 2.0f) return w / 4;
      if (d > 1.5f) return w / 8;
      return 0;
    case 13:
      return w;
    // Classes 9 to 12 weigh 0 here because they are answered by DecideGuard and DecidePosture.
    default:
      return 0;
  }
}

int32_t ComOpponent::ChooseCommandClass(int32_t mask) {
  // Bit c of the mask accepts class c. If bit 9 is set, class 6 is dropped.
  mask &= 0x3FFF;
  if (mask & 0x200) mask &= ~0x40;
  // Posture bits 11 and 12 are answered before any guard or draw.
  if (mask & 0x1800) return DecidePosture();
  bool guard = false;
  if (mask & 0x600) {
    const int32_t answer = DecideGuard(&guard);
    if (answer != -1) return answer;
    // After a declined guard, the guard bits are removed so the draw cannot pick them.
    mask &= ~0x600;
  }
  if (mask == 0 || !environment_->IsFighting()) return -1;
  // A held choice is repeated while its hold lasts and its class is still accepted.
  if (hold_ > 0 && choice_ >= 0 && ((mask >> choice_) & 1)) return choice_;

  Character* self = Self();
  Character* opponent = Opponent();
  // The default of 1000 makes every distance test treat a missing character as far away.
  const float d = self != nullptr ? self->GetOpponentDistance() : 1000.0f;
  int32_t weights[kComClasses] = {};
  int32_t total = 0;
  int32_t rest = 0;
  // An engaged opponent forces class 5 with weight 256, whatever the mask says.
  if (opponent != nullptr && opponent->IsEngaged()) {
    weights[5] = 256;
    total = 256;
  } else {
    for (int32_t c = 0; c < kComClasses; ++c) {
      if (!((mask >> c) & 1)) continue;
      weights[c] = WeighClass(c, guard, d);
      total += weights[c];
      // rest sums 256 minus the weight of each accepted class below 256, and is the part of the
      // draw that lands past every class. Example: weights 256 and 64 give a total of 320 and a
      // rest of 192, so 192 of 512 draws pick nothing, leaving choice_ as it was; that earlier
      // value is then returned.
      if (weights[c] < 256) rest += 256 - weights[c];
    }
  }
  // The hold lasts 27 - 3 × level plus 0 to 29 frames: 27 to 56 at level 0 and 3 to 32 at level 8.
  // It is set even when the function returns -1 next.
  hold_ = Frames(static_cast<int32_t>(Draw() % 30) + 27 - 3 * level_);
  if (total + rest == 0) return -1;
  int32_t r = static_cast<int32_t>(Draw() % static_cast<uint32_t>(total + rest));
  for (int32_t c = 0; c < kComClasses; ++c) {
    if (r < weights[c]) {
      choice_ = (c == 0 && characterFlag_) ? 1 : c;
      break;
    }
    r -= weights[c];
  }
  const int32_t answer = choice_;
  // Classes 7, 8 and 13 are returned once and not remembered, so the hold never repeats them.
  if (answer == 7 || answer == 8 || answer == 13) choice_ = -1;
  return answer;
}

// ---- moves ----

int32_t ComOpponent::ChooseMoveFrom(MoveChoice* out, const MoveCandidates* list) {
  // More whole cooldown frames than 9 - level blocks every move. Level 8 tolerates 1 frame left
  // and level 0 tolerates 9.
  if ((cooldown_ >> 16) > 9 - level_ || list == nullptr || list->data == nullptr) return 0;
  Character* self = Self();
  Character* opponent = Opponent();
  if (self == nullptr || opponent == nullptr) return 0;

  const float d = std::fabs(self->GetOpponentDistance());
  const float h = std::fabs(self->GetOpponentHeight());
  const int32_t ok = opponent->GetStateKind();
  const uint32_t ownStatus = self->GetStatusWord(0);
  const bool selfAir = self->IsAirborne() != 0;
  // Flags sa to sh each select one of the move's seven comFactors (out of 256) below.
  bool sa = (opponent->GetCurrentMoveFlags() & kMoveFollowUp) != 0 || opponent->GetStateCounter() < 4;
  bool sb = ok == 16 && (opponent->GetModelStatus() & 0x300) != 0;
  bool sc = opponent->IsStandingPosture() != 0;
  bool sd = opponent->IsCrouchingPosture() != 0;
  bool se = KindIn(ok, {2, 5, 16, 23}) && opponent->IsAirborne();
  const bool sf = opponent->IsLifted() || (ok >= 18 && ok <= 20);
  const bool sg = ok == 21 || (ownStatus & 1) != 0;
  const bool sh = KindIn(ok, {11, 14, 15, 22}) || (ownStatus & 2) != 0;
  const int32_t ownKind = self->GetStateKind();
  // While its own state is kind 5 or 2 and rising or level (vertical velocity of 0 or more), the
  // character picks no move.
  if ((ownKind == 5 || ownKind == 2) && self->GetVerticalVelocity() >= 0.0f) return 0;
  // An airborne opponent in those kinds counts only within a height of 1.4, or 1.5 when the
  // character itself is on the ground.
  if (se) se = h <= (selfAir ? 1.4f : 1.5f);
  if (!se && selfAir) {
    if (h > 1.5f) sc = false;
    if (h > 1.3f) sd = false;
  }

  struct Entry {
    const MoveRecord* move;
    int32_t list;
    int32_t index;
    int32_t chance;
  };
  // Candidates beyond this capacity are skipped.
  Entry entries[kMaxCandidateLists * 64];
  int32_t entryCount = 0;
  int32_t sum = 0;
  int32_t counted = 0;
  for (int32_t l = 0; l < list->listCount; ++l) {
    const MoveCandidateList& group = list->lists[l];
    for (int32_t k = 0; k < group.count && entryCount < static_cast<int32_t>(sizeof entries / sizeof entries[0]); ++k) {
      const int32_t index = group.moves[k];
      const MoveRecord* move = list->data->GetMove(index);
      if (move == nullptr) continue;
      const uint32_t flags = move->categories;
      const float minimum = move->comMinDistance;
      const float maximum = move->comMaxDistance;
      const int32_t base = move->comChance;
      int32_t f[kMoveComFactorCount];
      for (int32_t i = 0; i < kMoveComFactorCount; ++i) f[i] = move->comFactors[i];
      // The last chosen move starts at weight 0, so it is never picked twice in a row.
      int32_t w = index == lastMove_ ? 0 : 256;
      const float tolerance = kDistanceTolerance[level_];
      // Example: a range of 1.0 to 2.0 at level 3 (tolerance 0.5) accepts distances from 0.5 to
      // 2.5.
      if (d < minimum - tolerance || d > maximum + tolerance) w = 0;
      if (w > 0) {
        if (sa) w = (w * f[0]) >> 8;
        // Only one posture factor applies, checked in the order sf, se, sd, sc. An opponent
        // matching none of them zeroes the move.
        if (sf) {
          w = (w * f[4]) >> 8;
        } else if (se) {
          w = (w * f[3]) >> 8;
        } else if (sd) {
          w = (w * f[2]) >> 8;
        } else if (sc) {
          w = (w * f[1]) >> 8;
        } else {
          w = 0;
        }
        if (sg) w = (w * f[5]) >> 8;
        if (sh) w = (w * f[6]) >> 8;
        bool shape = true;
        if (flags & 0x80) w = (w * factors_[1]) >> 8;
        if (flags & 0x100) w = (w * factors_[2]) >> 8;
        if (flags & 0x200) w = (w * factors_[3]) >> 8;
        if (flags & 0x800) w = (w * factors_[0]) >> 8;
        // Category 0x400 zeroes the move and skips the shaping step.
        if (flags & 0x400) {
          w = 0;
          shape = false;
        } else if (sb && !se) {
          w = 0;
        } else if (flags & 0x40000) {
          w = sg ? w * 4 : (sh ? w * 2 : w / 2);
        } else if (flags & 0x80000) {
          w = sg ? w * 2 : (sh ? w * 4 : w / 2);
        }
        // Weights from 1 to 255 become (256 - w) × (9 - level). Example: w 200 gives 56 at level 8
        // and 504 at level 0. Weights above 256 are pulled toward 256 on weaker levels: w 512 at
        // level 4 gives 384. Weights of exactly 0 or 256 are left unchanged.
        if (shape) {
          if (w >= 1 && w <= 255) {
            w = (256 - w) * (9 - level_);
          } else if (w > 256) {
            w = (w - 256) * level_ / 8 + 256;
          }
        }
      }
      // Counts every entry below 256, zeros included. The count sets the chance of no move.
      if (w < 256) ++counted;
      const int32_t chance = base * w / 256;
      sum += chance;
      entries[entryCount++] = Entry{move, l, index, chance};
    }
  }
  if (entryCount == 0 || sum == 0) return 0;
  // rest is the average chance per counted entry. Example: a sum of 300 with 3 counted entries
  // gives a rest of 100, so one draw in four chooses nothing.
  const int32_t rest = counted > 0 ? sum / counted : 0;
  int32_t r = static_cast<int32_t>(Draw() % static_cast<uint32_t>(sum + rest));
  // After a move, the cooldown grows by span to 2 × span - 1 frames: 5 to 9 at level 8 and 45 to
  // 89 at level 0.
  const int32_t span = 5 * (9 - level_);
  for (int32_t i = 0; i < entryCount; ++i) {
    if (r < entries[i].chance) {
      const MoveCandidateList& group = list->lists[entries[i].list];
      out->move = entries[i].move;
      out->listIndex = group.listIndex;
      out->moveIndex = entries[i].index;
      out->slotId = group.slotId;
      // Choosing a move drops the command-class choice and its hold, and clears the follow-up
      // latch for AllowFollowUp.
      choice_ = -1;
      hold_ = 0;
      lastMove_ = entries[i].index;
      followUp_ = 0;
      if (!(entries[i].move->categories & kMoveNoCooldown)) {
        cooldown_ += Frames(span + static_cast<int32_t>(Draw() % static_cast<uint32_t>(span)));
      }
      return 1;
    }
    r -= entries[i].chance;
  }
  // Drawing no move still costs 2 × (9 - level) plus 0 to span - 1 frames of cooldown, for example
  // 2 to 6 at level 8.
  cooldown_ += Frames(2 * (9 - level_) + static_cast<int32_t>(Draw() % static_cast<uint32_t>(span)));
  return 0;
}

// ---- inputs and chances ----

int32_t ComOpponent::TestCharge(const ChargeDef* def) {
  if (def == nullptr) return 0;
  // Packs the charge definition into the three-word condition layout: required mask, exclusion
  // mask and mode word.
  const uint16_t condition[3] = {def->inputMask, def->exclusionMask, def->modeWord};
  return TestInputCondition(condition);
}

namespace {

// Compares the required bits that are held. Example: with required 0x6 and held 0x2, modes 1 and 4
// pass, and modes 2, 3 and 5 fail, since mode 5 needs two bits. Mode 0 and unknown modes pass.
bool TestMode(uint32_t mode, uint32_t required, uint32_t held) {
  const uint32_t have = required & held;
  switch (mode) {
    case 1:
      return have != 0;
    case 2:
      return have == required;
    case 3:
      return have == 0;
    case 4:
      return have != required;
    case 5: {
      int32_t bits = 0;
      // Each step clears the lowest set bit, so the loop runs once per held bit.
      for (uint32_t v = have; v != 0; v &= v - 1) ++bits;
      return bits >= 2;
    }
    default:
      return true;
  }
}

// What a condition the character is now playing out says it holds: a direction condition
// (any or all) with neutral holds neutral alone, and each direction it asks for releases the
// opposite one; the buttons it asks for (any, all or several) count as released.
void ReleaseByCondition(uint16_t required, uint16_t mode, uint32_t* directions, uint32_t* buttons) {
  // The low nibble is the direction mode and the next nibble is the button mode, the same layout
  // TestInputCondition reads.
  const uint32_t dirMode = mode & 0xFu;
  const uint32_t buttonMode = (mode >> 4) & 0xFu;
  if (dirMode == 1 || dirMode == 2) {
    if (required & 0x1) *directions &= 0x1u;
    const uint32_t opposite[4] = {0x4, 0x2, 0x10, 0x8};  // of up, down, back, forward
    for (int32_t b = 1; b <= 4; ++b) {
      if (required & (1u << b)) *directions &= ~opposite[b - 1];
    }
  }
  if (buttonMode == 1 || buttonMode == 2 || buttonMode == 5) *buttons &= ~(required & 0x3FE0u);
}

// While a move plays (state kind 16) the held inputs follow the move's own input and every
// input element of its command.
void ReleaseByMove(Character* self, uint32_t* directions, uint32_t* buttons) {
  if (const uint16_t* own = self->GetCurrentMoveCondition()) {
    ReleaseByCondition(own[0], own[2], directions, buttons);
  }
  const CommandRecord* command = self->GetCurrentMoveCommand();
  if (command == nullptr) return;
  // The element count is capped at the array size.
  const int32_t count = command->count < kCommandMaxElements ? command->count : kCommandMaxElements;
  for (int32_t i = 0; i < count; ++i) {
    const CommandElement& element = command->elements[i];
    if (element.kind == kElementInput) ReleaseByCondition(element.mask, element.modeWord, directions, buttons);
  }
}

}  // namespace

// Builds the pad the controller pretends to hold: all five direction bits (0x1F) and all nine
// buttons (0x3FE0). These are then trimmed by its own state kind, and the condition is tested
// against what remains. With no character the kind is 0, which leaves only neutral.
int32_t ComOpponent::TestInputCondition(const uint16_t* condition) {
  if (condition == nullptr) return 0;
  uint32_t directions = 0x1F;
  uint32_t buttons = 0x3FE0;
  Character* self = Self();
  const int32_t kind = self != nullptr ? self->GetStateKind() : 0;
  if (self != nullptr && self->IsActive()) {
    if (kind == 3) directions = 0x1D;
    if (kind == 5) directions = 0x1B;
    if (kind == 12) directions = 0x10;
    if (kind == 13) directions = 0x08;
    if (kind == 16) ReleaseByMove(self, &directions, &buttons);
  }
  // These trims apply whether or not the character is active.
  if (KindIn(kind, {0, 4, 7})) directions &= ~0x1Eu;
  if (KindIn(kind, {1, 3, 8, 15})) directions &= ~0x03u;
  if (kind == 10) directions &= ~0x0Fu;
  if (kind == 11 || kind == 14) directions &= ~0x17u;
  const uint32_t held = directions | buttons;
  // Any held bit in the exclusion mask fails at once.
  if (condition[1] & held) return 0;
  const uint32_t mode = condition[2];
  // The direction mode is tested against the direction bits and the button mode against the button
  // bits, with the same held set.
  if (!TestMode(mode & 0xF, condition[0] & 0x1Fu, held)) return 0;
  if (!TestMode((mode >> 4) & 0xF, condition[0] & 0x3FE0u, held)) return 0;
  return 1;
}

int32_t ComOpponent::AllowFollowUp() {
  Character* self = Self();
  Character* opponent = Opponent();
  if (self != nullptr && (self->GetCurrentMoveFlags() & kMoveFollowUp)) {
    // On the first phase-two frame of a follow-up move, the cooldown is halved once; followUp_
    // latches until the next chosen move clears it.
    if (self->IsPhaseTwo() && followUp_ == 0) {
      cooldown_ /= 2;
      followUp_ = 1;
    }
    const bool busy = (opponent != nullptr && KindIn(opponent->GetStateKind(), {11, 14, 15, 22})) ||
                      (self->GetStatusWord(0) & 2) != 0;
    // A follow-up move is blocked while the opponent is in kind 11, 14, 15 or 22, while status bit
    // 1 is set, or while any cooldown remains. Otherwise the follow-up passes on half of the draws
    // (128 of 256).
    if (busy || cooldown_ > 0) return 0;
  }
  return static_cast<int32_t>(Draw() & 0xFF) < kFollowUpChance ? 1 : 0;
}

int32_t ComOpponent::CheckChanceA() { return static_cast<int32_t>(Draw() & 0xFF) < kChanceA[level_] ? 1 : 0; }
int32_t ComOpponent::CheckChanceB() { return static_cast<int32_t>(Draw() & 0xFF) < kChanceB[level_] ? 1 : 0; }
