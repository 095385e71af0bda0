#pragma once
// The narrator of a battle: numbered lines requested by the round judge and the characters are
// delayed (by the number in the name of the line's first cue), ranked by priority and played one
// at a time on mixer voice 30 from cue-sheet slot 17. Common narration (mode 0) speaks for a
// two-person match; character narration (mode 1) speaks as the one human player's character,
// with each line once for its own side and once (cue + 30) for the opponent's.
#include <cstdint>

class Random;

constexpr int32_t kNarrationVoice = 30;
constexpr int32_t kNarrationSheetSlot = 17;
constexpr int32_t kNarrationLines = 21;
constexpr int32_t kNarrationQueueCapacity = 8;
constexpr int32_t kNarrationOpponentCueOffset = 30;

enum NarrationMode : int32_t {
  kNarrationCommon = 0,
  kNarrationCharacter = 1,
};

struct NarrationLine {
  int32_t line;
  int32_t priority;
  int32_t side;
  int32_t variant;
};

struct NarrationRow {
  int32_t priority;  // -1: the line does not exist in that mode
  int32_t firstCue;
  int32_t variants;
};

const NarrationRow& GetNarrationRow(int32_t mode, int32_t line);

// The narrator's own generator, seeded by the battle sound module at each battle's load. Which line
// the narrator speaks depends on when the last one fell silent, that is on the sound's timing,
// which differs between two cabinets of one LAN battle: its random variants must not come from
// the battle's generator, whose draws decide the fight.
Random& NarrationRandom();

// The narration services of the battle (random numbers, the first human player, positions); the
// battle system's by default (the narrator's own generator), tests give their own.
class NarrationHost {
 public:
  virtual ~NarrationHost() = default;
  virtual Random* GetRandom();
  virtual int32_t GetFirstHuman();
  // (character x - base x) / 2.5 of the side's character, unclamped; 0 without one.
  virtual float GetSideOffset(int32_t side);
};

class BattleNarration {
 public:
  explicit BattleNarration(int32_t mode, NarrationHost* host = nullptr);
  // Empties the lines, stops voice 30 and unloads slot 17.
  ~BattleNarration();
  BattleNarration(const BattleNarration&) = delete;
  BattleNarration& operator=(const BattleNarration&) = delete;

  // 1 when the request was accepted (queued or offered), 0 when refused or dropped.
  int32_t Queue(int32_t line, int32_t side, int32_t variant);
  void Update();
  void Clear();

  int32_t GetMode() const { return mode_; }
  const NarrationLine& GetCurrent() const { return current_; }
  const NarrationLine& GetPending() const { return pending_; }
  int32_t GetQueueCount() const { return count_; }

 private:
  struct Entry {
    NarrationLine line;
    int32_t delay;
  };

  int32_t Delay(int32_t sideOffset, int32_t firstCue) const;
  void Offer(const NarrationLine& entry);
  int32_t Key(const NarrationLine& line) const;
  void PlayPending();

  int32_t mode_;
  NarrationHost* host_;
  NarrationLine current_ = {-1, -1, -1, -1};
  NarrationLine pending_ = {-1, -1, -1, -1};
  int32_t count_ = 0;
  Entry queue_[kNarrationQueueCapacity] = {};
};

// A cue name read as a decimal number: leading blanks skipped, an optional minus sign, digits up
// to the first other character; 0 for a null name.
int32_t ParseCueDelay(const char* name);
