#pragma once
// How a stage object reacts to the fight: it idles and switches, by fixed priorities, to one of
// ten reactions when battle signals occur near it (knock-downs, blows, landings after
// launches), when the round is over, while a combo runs, when a super move is invoked or when
// the round drags on. Each reaction has a weighted list of motions; the set plays the chosen
// one on its object.
#include <cstdint>

#include "core/Random.h"

class StageObject;
class StageSignalList;

enum StageReactionKind : int32_t {
  kReactionIdle = 0,
  kReactionKo = 1,
  kReactionBlow = 2,
  kReactionBoundSmall = 3,
  kReactionBoundLarge = 4,
  kReactionTornado = 5,
  kReactionFlare = 6,
  kReactionInvokeUc = 7,
  kReactionInvokeSc = 8,
  kReactionCombo = 9,
  kReactionBooing = 10,
  kReactionCount = 11,
};

// Index by name without regard to case ("IDLE", "KO", "BLOW", "BOUND_S", "BOUND_L", "TORNADO",
// "FLARE", "INVOKE_UC", "INVOKE_SC", "COMBO", "BOOING"); -1 for null or another name.
int32_t StageReactionKindFromName(const char* name);

struct StageReactionChoice {
  float weight = 0;
  int32_t motion = -1;
  float loopStart = 0;
  float loopEnd = 0;
  int32_t neckControl = 1;  // non-zero: the head looks at the fight while the choice plays
};

class StageReactionChoiceList {
 public:
  StageReactionChoiceList(int32_t count, float radius);
  virtual ~StageReactionChoiceList();
  StageReactionChoiceList(const StageReactionChoiceList&) = delete;
  StageReactionChoiceList& operator=(const StageReactionChoiceList&) = delete;

  // The choice at index, or null outside 0..count-1.
  StageReactionChoice* At(int32_t index);
  // The chosen choice, or null before a choice was made.
  const StageReactionChoice* Chosen() const;
  // Motion of a choice drawn by weight; -1 (chosen index unchanged) when no weight is positive.
  int32_t Choose(Random& random);

  int32_t count = 0;
  int32_t enabled = 1;
  float radius = 0;  // negative: signals at any distance
  int32_t chosen = -1;
  StageReactionChoice* choices = nullptr;
};

// What the set reads of the battle each frame.
struct StageReactionInputs {
  const StageSignalList* signals = nullptr;
  int32_t roundFinished = 0;
  int32_t lateRound = 0;
  int32_t comboCount = 0;
  float frameStep = 1.0f;
};

class StageReactionSet {
 public:
  static constexpr uint32_t kRestart = 0x2;

  // One signed count per reaction; a count above 0 gives that reaction a list of default
  // choices with its default radius.
  StageReactionSet(const int8_t counts[kReactionCount], uint32_t seed);
  virtual ~StageReactionSet();
  StageReactionSet(const StageReactionSet&) = delete;
  StageReactionSet& operator=(const StageReactionSet&) = delete;

  void Update(StageObject& object, const StageReactionInputs& inputs);

  // The list of a reaction, null without one or outside 0..10.
  StageReactionChoiceList* List(int32_t reaction) const;
  int32_t GetCurrent() const { return current_; }
  // Selects a reaction with a list and restarts it on the next update; others change nothing.
  void Select(int32_t reaction);
  void SetBaseNode(int32_t node) { baseNode_ = node; }
  int32_t GetBaseNode() const { return baseNode_; }
  int32_t GetPending() const { return pending_; }
  float GetPendingDelay() const { return pendingDelay_; }
  Random& GetRandom() { return random_; }

 private:
  struct Frame;
  bool Fires(const Frame& frame, int32_t reaction) const;
  bool KoHolds(const Frame& frame) const;
  int32_t FirstInterrupt(const Frame& frame, const int32_t* order, int32_t count) const;
  void UpdateIdle(const Frame& frame);
  void Play(const Frame& frame, bool keep, int32_t next);
  void ReturnToIdle(StageObject& object);
  bool LoopEndPositive() const;

  int32_t current_ = kReactionIdle;
  int32_t baseNode_ = 0;
  uint32_t flags_ = 0;
  int32_t pending_ = 0;
  float pendingDelay_ = 0;
  Random random_;
  StageReactionChoiceList* lists_[kReactionCount] = {};
};
