#pragma once
// The network rankings: each list arrives as one text (its id, a comma, then its records as
// comma-separated fields) and is kept as typed records; a flag bit per list tells the ranking
// scenes which lists are present. List 20 carries the rating thresholds.
#include <cstddef>
#include <cstdint>

#include "net/nesys/NesysEventListener.h"

namespace nesys {
class CsvReader;
}

constexpr int32_t kRankingTextUnits = 32;

enum NesysRankingStateWord : int32_t {
  kNesysRankingIdle = 0,
  kNesysRankingWaiting = 1,
  kNesysRankingReceived = 2,
};

struct NesysRankingRecordA {
  int32_t a;
  int32_t b;
  char16_t c[kRankingTextUnits];
  int32_t d;
  int32_t e;
  int32_t f;
  char16_t g[kRankingTextUnits];
  char16_t h[kRankingTextUnits];
};

struct NesysRankingRecordB {
  NesysRankingRecordA base;
  int32_t i;
  int32_t previousRank;
};

struct NesysRankingRecordC {
  int32_t a;
  char16_t b[kRankingTextUnits];
  int32_t c;
  int32_t d;
  int32_t e;
  int32_t f;
  char16_t g[kRankingTextUnits];
  char16_t h[kRankingTextUnits];
  int32_t i;
  int32_t j;
};

struct NesysRankingRecordD {
  int32_t a;
  char16_t b[kRankingTextUnits];
  int32_t c;
  int32_t d;
  int32_t e;
  char16_t f[kRankingTextUnits];
};

struct NesysRankingRecordE {
  NesysRankingRecordD base;
  int32_t g;
  int32_t h;
};

enum class RankingRecordKind { kA, kB, kC, kD, kE };

// One list: its id and value and its records, all of the list's type.
class NesysRankingList {
 public:
  NesysRankingList(int32_t listId, RankingRecordKind kind);
  ~NesysRankingList();
  NesysRankingList(const NesysRankingList&) = delete;
  NesysRankingList& operator=(const NesysRankingList&) = delete;

  int32_t ListId() const { return listId_; }
  int32_t ListValue() const { return listValue_; }
  RankingRecordKind Kind() const { return kind_; }
  int32_t Count() const { return count_; }
  // The records as their type; null when the list is of another type or empty.
  const NesysRankingRecordA* RecordsA() const;
  const NesysRankingRecordB* RecordsB() const;
  const NesysRankingRecordC* RecordsC() const;
  const NesysRankingRecordD* RecordsD() const;
  const NesysRankingRecordE* RecordsE() const;

  void Clear();
  // Replaces the list from a text being read: list value, count, then records until a field is
  // missing (the whole records read so far stay).
  void Read(nesys::CsvReader& reader);

 private:
  bool ReadRecord(nesys::CsvReader& reader, void* record) const;
  size_t RecordSize() const;
  void* Add();

  int32_t listId_;
  RankingRecordKind kind_;
  int32_t listValue_ = 0;
  uint8_t* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// The list-20 block: list id, list value and 12 numbers.
struct NesysRankingBlock20 {
  int32_t listId;
  int32_t listValue;
  int32_t numbers[12];
};

// What a ranking request asks for; the location id is not sent (the stored one is).
struct NesysRankingRequest {
  int32_t listId;
  int32_t second;
  int32_t third;
  int32_t fourth;
  int32_t locationId;
};

class NesysRankingState final : public NesysMemberRecord {
 public:
  static constexpr int32_t kListCount = 8;
  static constexpr uint32_t kFlagList20 = 0x100000;

  NesysRankingState();

  // 2 while a list is awaited; 0 when the request was written, else 1.
  int32_t RequestList(const NesysRankingRequest& request);

  int32_t State() const { return state_; }
  int32_t Code() const { return code_; }
  int32_t Error() const { return error_; }
  uint32_t Flags() const { return flags_; }
  // The list of an id (0, 1, 4, 5, 8, 9, 14, 16); null for any other.
  const NesysRankingList* List(int32_t listId) const;
  const NesysRankingBlock20& Block20() const { return block20_; }

  // Parses a ranking text of the given length into its list.
  void Parse(const char* text, int32_t length);
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
  // The connection failed: error 2, state 2.
  void Fail();

 private:
  NesysRankingList* FindList(int32_t listId);

  int32_t state_ = 0;
  int32_t code_ = 0;
  int32_t error_ = 0;
  uint32_t flags_ = 0;
  NesysRankingList list0_{0, RankingRecordKind::kA};
  NesysRankingList list1_{1, RankingRecordKind::kB};
  NesysRankingList list4_{4, RankingRecordKind::kA};
  NesysRankingList list5_{5, RankingRecordKind::kB};
  NesysRankingList list8_{8, RankingRecordKind::kD};
  NesysRankingList list9_{9, RankingRecordKind::kE};
  NesysRankingList list16_{16, RankingRecordKind::kC};
  NesysRankingList list14_{14, RankingRecordKind::kC};
  NesysRankingBlock20 block20_ = {};
};

// The selector word of a request: list id in bits 0-4, the other fields above it.
uint32_t NesysRankingSelector(const NesysRankingRequest& request);
// The list requested after a given one in the download chain (21 ends it); -1 when the list is
// not in the chain.
int32_t NesysRankingChainNext(int32_t listId);
