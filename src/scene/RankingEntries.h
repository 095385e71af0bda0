#pragma once
// The entries of the cabinet's own ranking lists. Each writes and reads itself in the stored
// block's encoding and knows whether it ranks at or above another entry of its kind.
#include <cstdint>

#include "core/BinaryStream.h"

constexpr int kRankingNameUnits = 21;  // 20 characters and the terminator, always stored whole

class RankingEntry {
 public:
  virtual ~RankingEntry() = default;
  virtual int32_t Serialize(BinaryStream& writer) const = 0;
  virtual int32_t Deserialize(BinaryStream& reader) = 0;
  // True when this entry stays above the other one (the other is inserted below it).
  virtual bool StaysAbove(const RankingEntry& other) const = 0;
  // A copy from the game heap, null when it is exhausted.
  virtual RankingEntry* Clone() const = 0;
};

// The score and wins tables: a value (score, or number of wins), higher first; among equal
// values the older entry ranks higher.
class ScoreEntry : public RankingEntry {
 public:
  ScoreEntry() = default;
  ScoreEntry(int32_t character, const char16_t* name, int32_t value, uint32_t cardFlag);
  int32_t Serialize(BinaryStream& writer) const override;
  int32_t Deserialize(BinaryStream& reader) override;
  bool StaysAbove(const RankingEntry& other) const override;
  RankingEntry* Clone() const override;

  int32_t character = -1;
  char16_t name[kRankingNameUnits] = {};
  int32_t value = 0;
  uint32_t cardFlag = 0;
};

// The trial time table: the remaining time in hundredths of a second, higher first, then the
// score.
class TimeEntry : public RankingEntry {
 public:
  TimeEntry() = default;
  TimeEntry(int32_t character, const char16_t* name, int32_t time, int32_t score,
            uint32_t cardFlag);
  int32_t Serialize(BinaryStream& writer) const override;
  int32_t Deserialize(BinaryStream& reader) override;
  bool StaysAbove(const RankingEntry& other) const override;
  RankingEntry* Clone() const override;

  int32_t character = -1;
  char16_t name[kRankingNameUnits] = {};
  int32_t time = 0;
  int32_t score = 0;
  uint32_t cardFlag = 0;
};

// The character usage table (kept in memory only): the rate in percent, higher first; equal
// rates by ascending character.
class UsageEntry : public RankingEntry {
 public:
  UsageEntry() = default;
  UsageEntry(int32_t character, float rate) : character(character), rate(rate) {}
  int32_t Serialize(BinaryStream& writer) const override;
  int32_t Deserialize(BinaryStream& reader) override;
  bool StaysAbove(const RankingEntry& other) const override;
  RankingEntry* Clone() const override;

  int32_t character = -1;
  float rate = 0.0f;
};

// Copies a name up to its terminator (at most 20 units); the rest of the buffer is zero.
void CopyRankingName(char16_t* target, const char16_t* source);
