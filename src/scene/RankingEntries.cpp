/*
 * Writes, reads and orders the entries of the three ranking tables; score and time records start
 * with a one-byte character and a 21-unit name. Each StaysAbove casts the other entry to its own
 * kind, so only entries of one table may be compared.
 */
#include "scene/RankingEntries.h"

#include <cstring>

// Copies at most 20 units, stopping at the terminator or a null source, then zero-fills to the
// 21st: "ABC" fills units 0 to 2 and zeroes 3 to 20.
void CopyRankingName(char16_t* target, const char16_t* source) {
  int i = 0;
  for (; source != nullptr && i < kRankingNameUnits - 1 && source[i] != 0; ++i) {
    target[i] = source[i];
  }
  for (; i < kRankingNameUnits; ++i) target[i] = 0;
}

namespace {

// The character is narrowed to one byte (-1 stays -1); & rather than && runs every write even
// after one fails.
int32_t WriteHead(BinaryStream& writer, int32_t character, const char16_t* name) {
  return writer.WriteInt8(static_cast<int8_t>(character)) &
         writer.WriteWideString(kRankingNameUnits, name);
}

// The character and the name; a name of another length than the stored one is bad data.
int32_t ReadHead(BinaryStream& reader, int32_t* character, char16_t* name) {
  int8_t stored = 0;
  int32_t units = 0;
  const char16_t* text = nullptr;
  if (reader.ReadInt8(stored) == 0 || reader.ReadWideString(units, text) == 0 ||
      units != kRankingNameUnits) {
    return 0;
  }
  *character = stored;
  // Nothing is written unless every check passed; the last unit is forced to zero even when the
  // stored name has no terminator.
  std::memcpy(name, text, sizeof(char16_t) * kRankingNameUnits);
  name[kRankingNameUnits - 1] = 0;
  return 1;
}

}  // namespace

ScoreEntry::ScoreEntry(int32_t character, const char16_t* name, int32_t value,
                       uint32_t cardFlag)
    : character(character), value(value), cardFlag(cardFlag) {
  CopyRankingName(this->name, name);
}

int32_t ScoreEntry::Serialize(BinaryStream& writer) const {
  return WriteHead(writer, character, name) & writer.WriteInt32(value) &
         writer.WriteInt32(static_cast<int32_t>(cardFlag));
}

// The head lands in the entry before value and flag are read, so a later failure leaves the entry
// partly replaced.
int32_t ScoreEntry::Deserialize(BinaryStream& reader) {
  int32_t flag = 0;
  if (ReadHead(reader, &character, name) == 0 || reader.ReadInt32(value) == 0 ||
      reader.ReadInt32(flag) == 0) {
    return 0;
  }
  cardFlag = static_cast<uint32_t>(flag);
  return 1;
}

bool ScoreEntry::StaysAbove(const RankingEntry& other) const {
  // >= keeps an existing entry above a new one of equal value: of two entries of 500, the newer
  // goes below.
  return value >= static_cast<const ScoreEntry&>(other).value;
}

RankingEntry* ScoreEntry::Clone() const { return new ScoreEntry(*this); }

TimeEntry::TimeEntry(int32_t character, const char16_t* name, int32_t time, int32_t score,
                     uint32_t cardFlag)
    : character(character), time(time), score(score), cardFlag(cardFlag) {
  CopyRankingName(this->name, name);
}

int32_t TimeEntry::Serialize(BinaryStream& writer) const {
  return WriteHead(writer, character, name) & writer.WriteInt32(time) &
         writer.WriteInt32(score) & writer.WriteInt32(static_cast<int32_t>(cardFlag));
}

int32_t TimeEntry::Deserialize(BinaryStream& reader) {
  int32_t flag = 0;
  if (ReadHead(reader, &character, name) == 0 || reader.ReadInt32(time) == 0 ||
      reader.ReadInt32(score) == 0 || reader.ReadInt32(flag) == 0) {
    return 0;
  }
  cardFlag = static_cast<uint32_t>(flag);
  return 1;
}

bool TimeEntry::StaysAbove(const RankingEntry& other) const {
  const TimeEntry& entry = static_cast<const TimeEntry&>(other);
  // Equal times fall back to the score: times of 3000 each with scores 800 against 900 give false,
  // so the 900 entry goes above.
  return time > entry.time || (time == entry.time && score >= entry.score);
}

RankingEntry* TimeEntry::Clone() const { return new TimeEntry(*this); }

int32_t UsageEntry::Serialize(BinaryStream& writer) const {
  int32_t bits = 0;
  // The float's bits travel as an int32 without conversion, so a rate round-trips exactly.
  std::memcpy(&bits, &rate, sizeof(bits));
  return writer.WriteInt8(static_cast<int8_t>(character)) & writer.WriteInt32(bits);
}

int32_t UsageEntry::Deserialize(BinaryStream& reader) {
  int8_t stored = 0;
  int32_t bits = 0;
  if (reader.ReadInt8(stored) == 0 || reader.ReadInt32(bits) == 0) return 0;
  character = stored;
  std::memcpy(&rate, &bits, sizeof(rate));
  return 1;
}

bool UsageEntry::StaysAbove(const RankingEntry& other) const {
  const UsageEntry& entry = static_cast<const UsageEntry&>(other);
  // Equal rates put the lower character number first: 12.5 for characters 3 and 7 keeps 3 above.
  return rate > entry.rate || (rate == entry.rate && character <= entry.character);
}

RankingEntry* UsageEntry::Clone() const { return new UsageEntry(*this); }
