// Stored local ranking blocks and configuration and bookkeeping payloads, as the records read
// them back from a backup generation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "arcade/bookkeeping/BookkeepingRecord.h"
#include "arcade/bookkeeping/ConfigRecord.h"
#include "scene/LocalRankingTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reads below run over a copy, and each one gets its own stream, so every table and record
  // starts reading the same bytes from the start.
  std::vector<uint8_t> block(data, data + size);
  const int32_t length = static_cast<int32_t>(block.size());
  ScoreRankingTable scores(u"localscore", ScoreRankingTable::kScores);
  TimeRankingTable times(u"localtime");
  UsageRankingTable usage(u"localusage");
  LocalRankingTable* tables[] = {&scores, &times, &usage};
  for (LocalRankingTable* table : tables) {
    BinaryStream reader(block.data(), length, BinaryStreamMode::kRead);
    // When a table's read returns nonzero it is refilled with defaults, so that path also runs
    // after whatever a partial read left behind.
    if (table->Deserialize(reader) != 0) table->FillDefaults();
  }
  ConfigRecord config;
  BinaryStream configReader(block.data(), length, BinaryStreamMode::kRead);
  config.Deserialize(configReader);
  // Being static, this one record is reused from input to input, so each read starts from whatever
  // the previous input left in it.
  static BookkeepingRecord bookkeeping;
  BinaryStream bookReader(block.data(), length, BinaryStreamMode::kRead);
  bookkeeping.Deserialize(bookReader);
  return 0;
}
