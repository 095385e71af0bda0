/*
 * Writes the statistics record into the backup stream, reads it back, and tracks which totals the
 * drive already holds. Serialize and Deserialize walk one fixed order: header, the totals with
 * their usage and versus table, the daily and monthly periods as start time and counters only,
 * then the two open segments. NoteInStore snapshots the totals, and ChangedSinceStored and
 * DescribeLoss compare the live totals with that snapshot. SaveAgain hands retries to the owning
 * Bookkeeping.
 */
#include "arcade/bookkeeping/BookkeepingRecord.h"

#include <cstring>
#include <string>

#include "arcade/bookkeeping/Bookkeeping.h"
#include "platform/system/WallClock.h"

namespace {

// Counters go out as int32 bit patterns, and ReadCounters casts them back, so values above
// 0x7FFFFFFF survive. Since &= does not short-circuit, every write runs even after one fails.
int32_t WriteCounters(BinaryStream& writer, const BookkeepingPeriod& period) {
  int32_t ok = writer.WriteInt64(period.startTime);
  for (uint32_t counter : period.counters) ok &= writer.WriteInt32(static_cast<int32_t>(counter));
  return ok;
}

int32_t ReadCounters(BinaryStream& reader, BookkeepingPeriod& period) {
  int32_t ok = reader.ReadInt64(period.startTime);
  for (uint32_t& counter : period.counters) {
    int32_t value = 0;
    ok &= reader.ReadInt32(value);
    counter = static_cast<uint32_t>(value);
  }
  return ok;
}

}  // namespace

BookkeepingRecord::BookkeepingRecord() : BackupRecord("bkd", kVersion, kPayloadSize) {}

// The field order must match Deserialize exactly: 64 + 96 + 1152 + 1920 + 768 + 8 = 4008 bytes
// after the header, when each WriteIntN writes N bits.
int32_t BookkeepingRecord::Serialize(BinaryStream& writer) {
  int32_t ok = WriteHeader(writer);
  ok &= WriteCounters(writer, totals);
  for (uint32_t use : totals.usage) ok &= writer.WriteInt32(static_cast<int32_t>(use));
  for (const auto& row : totals.versus) {
    for (int16_t cell : row) ok &= writer.WriteInt16(cell);
  }
  for (const BookkeepingPeriod& day : daily) ok &= WriteCounters(writer, day);
  for (const BookkeepingPeriod& month : monthly) ok &= WriteCounters(writer, month);
  for (uint32_t seconds : openSegments) ok &= writer.WriteInt32(static_cast<int32_t>(seconds));
  return ok;
}

int32_t BookkeepingRecord::Deserialize(BinaryStream& reader) {
  // A bad header or any other version clears the whole record instead of reading on.
  if (ReadHeader(reader) == 0 || GetReadVersion() != kVersion) {
    Clear();
    return 0;
  }
  int32_t ok = ReadCounters(reader, totals);
  for (uint32_t& use : totals.usage) {
    int32_t value = 0;
    ok &= reader.ReadInt32(value);
    use = static_cast<uint32_t>(value);
  }
  for (auto& row : totals.versus) {
    for (int16_t& cell : row) ok &= reader.ReadInt16(cell);
  }
  // Only start time and counters are read here: the daily and monthly usage and versus arrays keep
  // what memory held.
  for (BookkeepingPeriod& day : daily) ok &= ReadCounters(reader, day);
  for (BookkeepingPeriod& month : monthly) ok &= ReadCounters(reader, month);
  for (uint32_t& seconds : openSegments) {
    int32_t value = 0;
    ok &= reader.ReadInt32(value);
    seconds = static_cast<uint32_t>(value);
  }
  // Nothing of a record that fails part-way is kept.
  if (ok == 0) Clear();
  return ok;
}

// Emptying storedTotals_ makes ChangedSinceStored report any nonzero total. Periods other than
// today's and this month's keep start time 0.
void BookkeepingRecord::Clear() {
  totals.Clear();
  for (BookkeepingPeriod& day : daily) day.Clear();
  for (BookkeepingPeriod& month : monthly) month.Clear();
  for (uint32_t& seconds : openSegments) seconds = 0;
  storedTotals_.Clear();
  const int64_t now = platform::WallTimeNow();
  daily[0].startTime = now;
  monthly[0].startTime = now;
}

// Bookkeeping::Save fills openSegments from the side timers before writing and zeroes them after;
// without an owner they are written as they sit in memory.
bool BookkeepingRecord::SaveAgain() {
  return owner_ != nullptr ? owner_->Save() != 0 : BackupRecord::SaveAgain();
}

void BookkeepingRecord::NoteInStore() { storedTotals_ = totals; }

// Start times are not compared: only the totals' counters, usage and versus table count.
bool BookkeepingRecord::ChangedSinceStored() const {
  return std::memcmp(totals.counters, storedTotals_.counters, sizeof(totals.counters)) != 0 ||
         std::memcmp(totals.usage, storedTotals_.usage, sizeof(totals.usage)) != 0 ||
         std::memcmp(totals.versus, storedTotals_.versus, sizeof(totals.versus)) != 0;
}

std::string BookkeepingRecord::DescribeLoss() const {
  static constexpr struct {
    BookkeepingCounter counter;
    const char* words;
  } kCounted[] = {
      {kCoins1P, "coins of 1P"},       {kCoins2P, "coins of 2P"},
      {kCoinCredits, "coin credits"},  {kServiceCredits, "service credits"},
      {kPlaysStarted, "plays"},        {kContinues, "continues"},
  };
  // Without its files (the backup folder was removed) the record is lost whole.
  const BookkeepingPeriod nothing;
  const BookkeepingPeriod& kept = StoredFilesGone() ? nothing : storedTotals_;
  std::string loss;
  // Only counters that rose are listed, as their difference: stored coins of 1P 40 and now 43 give
  // "coins of 1P: 3".
  for (const auto& counted : kCounted) {
    const uint32_t now = totals.counters[counted.counter];
    const uint32_t stored = kept.counters[counted.counter];
    if (now <= stored) continue;
    loss += (loss.empty() ? "" : ", ") + std::string(counted.words) + ": " +
            std::to_string(now - stored);
  }
  // Nothing counted but time: the power-on and play times since then are what goes.
  return loss.empty() ? "power-on and play time" : loss;
}
