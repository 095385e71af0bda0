#pragma once
// The computer-controlled player: wherever the command interpreter would read pad input for a
// player of kind 2 it asks this controller, which answers with weighted random choices from
// the battle's random numbers. The weights depend on a level 0 (weakest) to 8, the distance and
// height to the opponent and both characters' states. Timers (hold, cooldown) run in "COM MAIN".
#include <cstdint>

#include "battle/chara/CommandInterpreter.h"
#include "core/Fixed.h"

class Character;
class Random;
struct BattleSetup;

constexpr int32_t kComLevels = 9;
constexpr int32_t kComClasses = 14;

// The battle as the controller reads it; the battle system's by default, tests give their own.
class ComEnvironment {
 public:
  virtual ~ComEnvironment() = default;
  virtual const BattleSetup* GetSetup();
  virtual Random* GetRandom();
  virtual Character* GetCharacter(int32_t player);
  virtual int32_t IsFighting();
  virtual Fixed GetFrameStep();
  // Statistic 18 of a player in the round judge (0 without one).
  virtual int32_t GetJudgeStatistic(int32_t player, int32_t statistic);
  // The player's won-round count of the round-start record.
  virtual int32_t GetWonRounds(int32_t player);
};

// The level of a battle mode, difficulty word and stage-order word, from the built-in table.
int32_t ComTableLevel(int32_t mode, int32_t difficulty, int32_t order);
int32_t ComClassWeight(int32_t level, int32_t commandClass);

class ComOpponent : public ComController {
 public:
  ComOpponent(int32_t player, ComEnvironment* environment);

  // Jump reaches from the character's action scripts (entries 8 and 11).
  void Setup(const void* scriptBlock);
  int32_t ComputeLevel();
  void Reset();
  // One frame of "COM MAIN".
  void Tick();

  // How the opponent chooses: command classes, moves, input conditions, follow-ups and chances.
  int32_t ChooseCommandClass(int32_t mask);
  int32_t ChooseMoveFrom(MoveChoice* out, const MoveCandidates* list);
  int32_t TestInputCondition(const uint16_t* condition);
  int32_t AllowFollowUp();
  int32_t CheckChanceA();
  int32_t CheckChanceB();

  // ComController, in the interpreter's slot order.
  int32_t ChooseRequest(int32_t accepted) override { return ChooseCommandClass(accepted); }
  int32_t ChooseMove(MoveChoice* choice, const MoveCandidates* candidates) override {
    return ChooseMoveFrom(choice, candidates);
  }
  int32_t TestCharge(const ChargeDef* def) override;
  int32_t TestHoldRelease(const MoveRecord*, uint32_t) override { return AllowFollowUp(); }
  int32_t GetRecentButtons(const uint16_t*) override { return CheckChanceA(); }
  int32_t IsHoldingSide(int32_t) override { return CheckChanceB(); }
  int32_t GetNewPressKind() override { return 0; }

  int32_t GetLevel() const { return level_; }
  int32_t GetChoice() const { return choice_; }
  Fixed GetHold() const { return hold_; }
  Fixed GetCooldown() const { return cooldown_; }
  int32_t GetLastMove() const { return lastMove_; }
  float GetReachA() const { return reachA_; }
  float GetReachB() const { return reachB_; }
  void SetReaches(float a, float b) {
    reachA_ = a;
    reachB_ = b;
  }
  int32_t GetFactor(int32_t i) const { return factors_[i]; }
  int32_t GetCharacterFlag() const { return characterFlag_; }
  int32_t GetLevelOffset() const { return levelOffset_; }
  void SetCooldown(Fixed cooldown) { cooldown_ = cooldown; }
  void SetHold(Fixed hold) { hold_ = hold; }
  void SetChoice(int32_t choice) { choice_ = choice; }

 private:
  uint32_t Draw();
  float DrawFloat();
  Character* Self();
  Character* Opponent();
  int32_t DecideGuard(bool* considered);
  int32_t DecidePosture();
  int32_t WeighClass(int32_t c, bool guardConsidered, float d);
  int32_t CharacterId();

  int32_t player_;
  ComEnvironment* environment_;
  int32_t level_ = 0;
  int32_t levelOffset_ = 0;
  int32_t choice_ = -1;
  Fixed hold_ = 0;
  int32_t lastMove_ = -1;
  Fixed cooldown_ = 0;
  float reachA_ = 1.5f;
  float reachB_ = 1.5f;
  int32_t factors_[4] = {};  // A, B, C, D out of 256
  int32_t characterFlag_ = 0;
  int32_t followUp_ = 0;
  bool previousGuard_ = false;
};

// The horizontal reach of a jump entry of an action-script block: vx x (-2 v0 / g) of its first
// movement track; 1.5 without one (or without gravity).
float JumpReach(const void* scriptBlock, int32_t entry);
