/*
 * Holds the downloaded ranking lists. RequestList sends a selector word and marks the state
 * waiting. OnEvent reads the reply's status and code, parses a successful reply's text into its
 * list or into the list-20 block, sets flag bits, marks the state received and notifies the
 * listeners. Each NesysRankingList owns a realloc'd buffer of fixed-size records of one kind,
 * which grows by doubling.
 */
#include "net/nesys/NesysRankingState.h"

#include <cstdlib>
#include <cstring>

#include "net/nesys/CsvCodec.h"
#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysWire.h"

namespace {

// The fields are read in order, and the first one missing stops the read. Fields after it keep the
// zeros from ReadRecord.
bool ReadA(nesys::CsvReader& r, NesysRankingRecordA* x) {
  return r.ReadInt32(&x->a) && r.ReadInt32(&x->b) && r.ReadText(x->c, kRankingTextUnits) &&
         r.ReadInt32(&x->d) && r.ReadInt32(&x->e) && r.ReadInt32(&x->f) &&
         r.ReadText(x->g, kRankingTextUnits) && r.ReadText(x->h, kRankingTextUnits);
}

bool ReadC(nesys::CsvReader& r, NesysRankingRecordC* x) {
  return r.ReadInt32(&x->a) && r.ReadText(x->b, kRankingTextUnits) && r.ReadInt32(&x->c) &&
         r.ReadInt32(&x->d) && r.ReadInt32(&x->e) && r.ReadInt32(&x->f) &&
         r.ReadText(x->g, kRankingTextUnits) && r.ReadText(x->h, kRankingTextUnits) &&
         r.ReadInt32(&x->i) && r.ReadInt32(&x->j);
}

bool ReadD(nesys::CsvReader& r, NesysRankingRecordD* x) {
  return r.ReadInt32(&x->a) && r.ReadText(x->b, kRankingTextUnits) && r.ReadInt32(&x->c) &&
         r.ReadInt32(&x->d) && r.ReadInt32(&x->e) && r.ReadText(x->f, kRankingTextUnits);
}

// Code 49 gives error 1, code 41 gives error 2, and any other code gives 3.
int32_t ErrorOfCode(int32_t code) {
  if (code == 49) return 1;
  if (code == 41) return 2;
  return 3;
}

}  // namespace

NesysRankingList::NesysRankingList(int32_t listId, RankingRecordKind kind)
    : listId_(listId), kind_(kind) {}

// std::free of a null buffer does nothing, so a list that never grew is fine to destroy.
NesysRankingList::~NesysRankingList() { std::free(records_); }

size_t NesysRankingList::RecordSize() const {
  switch (kind_) {
    case RankingRecordKind::kA: return sizeof(NesysRankingRecordA);
    case RankingRecordKind::kB: return sizeof(NesysRankingRecordB);
    case RankingRecordKind::kC: return sizeof(NesysRankingRecordC);
    case RankingRecordKind::kD: return sizeof(NesysRankingRecordD);
    case RankingRecordKind::kE: return sizeof(NesysRankingRecordE);
  }
  // Reached only for a value outside the five enumerators.
  return sizeof(NesysRankingRecordA);
}

// The buffer and capacity are kept so the next Read can reuse them.
void NesysRankingList::Clear() {
  count_ = 0;
  listValue_ = 0;
}

// Returns the slot at count_ without counting it. Read counts the slot only after a whole record
// fills it, so a half-read slot is simply reused or ignored.
void* NesysRankingList::Add() {
  if (count_ == capacity_) {
    // Capacity goes 16, 32, 64 and so on. If realloc fails, the old buffer stays and null is
    // returned.
    const int32_t capacity = capacity_ > 0 ? capacity_ * 2 : 16;
    auto* grown = static_cast<uint8_t*>(
        std::realloc(records_, static_cast<size_t>(capacity) * RecordSize()));
    if (grown == nullptr) return nullptr;
    records_ = grown;
    capacity_ = capacity;
  }
  // The pointer becomes invalid once a later Add grows the buffer.
  return records_ + static_cast<size_t>(count_) * RecordSize();
}

bool NesysRankingList::ReadRecord(nesys::CsvReader& r, void* record) const {
  // Zeroing first means that fields after a missing one read as zero.
  std::memset(record, 0, RecordSize());
  switch (kind_) {
    case RankingRecordKind::kA: return ReadA(r, static_cast<NesysRankingRecordA*>(record));
    case RankingRecordKind::kB: {
      auto* b = static_cast<NesysRankingRecordB*>(record);
      return ReadA(r, &b->base) && r.ReadInt32(&b->i) && r.ReadInt32(&b->previousRank);
    }
    case RankingRecordKind::kC: return ReadC(r, static_cast<NesysRankingRecordC*>(record));
    case RankingRecordKind::kD: return ReadD(r, static_cast<NesysRankingRecordD*>(record));
    case RankingRecordKind::kE: {
      auto* e = static_cast<NesysRankingRecordE*>(record);
      return ReadD(r, &e->base) && r.ReadInt32(&e->g) && r.ReadInt32(&e->h);
    }
  }
  return false;
}

// count_ is reset first, so a missing header leaves the list empty. listValue_ may already be read
// when the count is missing.
void NesysRankingList::Read(nesys::CsvReader& reader) {
  count_ = 0;
  uint32_t stated = 0;
  if (!reader.ReadInt32(&listValue_) || !reader.ReadCount(&stated)) return;
  // stated is not capped; the loop ends at the first record that fails or that cannot get a slot.
  for (uint32_t i = 0; i < stated; ++i) {
    void* record = Add();
    if (record == nullptr || !ReadRecord(reader, record)) return;
    ++count_;
  }
}

// Null for an empty list even when a buffer is held.
const NesysRankingRecordA* NesysRankingList::RecordsA() const {
  return kind_ == RankingRecordKind::kA && count_ > 0
             ? reinterpret_cast<const NesysRankingRecordA*>(records_) : nullptr;
}
const NesysRankingRecordB* NesysRankingList::RecordsB() const {
  return kind_ == RankingRecordKind::kB && count_ > 0
             ? reinterpret_cast<const NesysRankingRecordB*>(records_) : nullptr;
}
const NesysRankingRecordC* NesysRankingList::RecordsC() const {
  return kind_ == RankingRecordKind::kC && count_ > 0
             ? reinterpret_cast<const NesysRankingRecordC*>(records_) : nullptr;
}
const NesysRankingRecordD* NesysRankingList::RecordsD() const {
  return kind_ == RankingRecordKind::kD && count_ > 0
             ? reinterpret_cast<const NesysRankingRecordD*>(records_) : nullptr;
}
const NesysRankingRecordE* NesysRankingList::RecordsE() const {
  return kind_ == RankingRecordKind::kE && count_ > 0
             ? reinterpret_cast<const NesysRankingRecordE*>(records_) : nullptr;
}

// For list 20 with second 1, third 2 and fourth 3: 20 | 32 | 512 | 6144 = 6708. Out-of-range
// fields are masked, so list id 33 becomes 1.
uint32_t NesysRankingSelector(const NesysRankingRequest& request) {
  return (static_cast<uint32_t>(request.listId) & 0x1Fu) |
         (static_cast<uint32_t>(request.second) & 0x7u) << 5 |
         (static_cast<uint32_t>(request.third) & 0x7u) << 8 |
         (static_cast<uint32_t>(request.fourth) & 0x1Fu) << 11;
}

// The chain runs 4, 5, 0, 1, 8, 9, 16, 14, 20, then 21.
int32_t NesysRankingChainNext(int32_t listId) {
  switch (listId) {
    case 4: return 5;
    case 5: return 0;
    case 0: return 1;
    case 1: return 8;
    case 8: return 9;
    case 9: return 16;
    case 16: return 14;
    case 14: return 20;
    case 20: return 21;
    default: return -1;
  }
}

NesysRankingState::NesysRankingState() = default;

int32_t NesysRankingState::RequestList(const NesysRankingRequest& request) {
  // Nothing is sent while a reply is awaited.
  if (state_ == kNesysRankingWaiting) return 2;
  // Waiting is set before the client call and returned to 0 only if the call does not answer 1.
  state_ = kNesysRankingWaiting;
  if (NesysClientRequestRanking(NesysRankingSelector(request)) == 1) return 0;
  state_ = 0;
  return 1;
}

// A linear search over the eight typed lists; list 20 has no entry here.
NesysRankingList* NesysRankingState::FindList(int32_t listId) {
  NesysRankingList* lists[] = {&list0_, &list1_, &list4_, &list5_,
                               &list8_, &list9_, &list16_, &list14_};
  for (NesysRankingList* list : lists) {
    if (list->ListId() == listId) return list;
  }
  return nullptr;
}

const NesysRankingList* NesysRankingState::List(int32_t listId) const {
  // FindList only reads members, so the const_cast changes nothing.
  return const_cast<NesysRankingState*>(this)->FindList(listId);
}

void NesysRankingState::Parse(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  // The search is bounded by length, so the text needs no terminator. A comma at the start means
  // there is no list id.
  const void* comma = std::memchr(text, ',', static_cast<size_t>(length));
  if (comma == nullptr || comma == text) return;
  // strtol stops at the comma, which is known to lie within length.
  const auto listId = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  // The text is the list id and a comma, then the list's own fields starting with its id again
  // ("4,4,7,2,..." is list 4, value 7, two records); the simulated service writes the same.
  const char* fields = static_cast<const char*>(comma) + 1;
  // The reader sees only the bytes after the first comma.
  nesys::CsvReader reader(fields, length - static_cast<int32_t>(fields - text));
  // Receives the repeated list id, which is then discarded.
  int32_t readId = 0;
  // Up to 14 integers are read in order, and any after a missing one stay zero. The block and its
  // flag are stored even when fewer than 14 were read.
  if (listId == 20) {
    NesysRankingBlock20 block = {};
    int32_t* fields[14] = {&block.listId, &block.listValue};
    for (int32_t i = 0; i < 12; ++i) fields[2 + i] = &block.numbers[i];
    for (int32_t* field : fields) {
      if (!reader.ReadInt32(field)) break;
    }
    block20_ = block;
    flags_ |= kFlagList20;
    return;
  }
  NesysRankingList* list = FindList(listId);
  // An unknown list id or a missing repeated id leaves every list untouched.
  if (list == nullptr || !reader.ReadInt32(&readId)) return;
  list->Read(reader);
  // The bit is the list id (list 4 gives 0x10). An empty list sets no bit but does not clear an
  // earlier one, since only Reset clears flags.
  if (list->Count() > 0) flags_ |= 1u << listId;
}

// The lists keep their buffers, and only their counts and values are zeroed.
void NesysRankingState::Reset() {
  state_ = 0;
  code_ = 0;
  error_ = 0;
  flags_ = 0;
  for (int32_t id : {0, 1, 4, 5, 8, 9, 14, 16}) FindList(id)->Clear();
  block20_ = NesysRankingBlock20{};
}

void NesysRankingState::OnEvent(int32_t event, const NesysListenerList& listeners) {
  if (state_ != kNesysRankingWaiting || event != nesys::kEventRankingList) return;
  const int32_t status = NesysClientGetRankingStatus();
  code_ = NesysClientGetRankingCode();
  // Error 0 on status 1; otherwise the code is mapped through ErrorOfCode.
  error_ = status == 1 ? 0 : ErrorOfCode(code_);
  if (status == 1) {
    const nesys::StoredText* text = NesysClientGetRankingText();
    if (text != nullptr) Parse(text->text, text->length);
  }
  // Received is set and listeners are told even on failure; the download chain depends on this to
  // move on.
  state_ = kNesysRankingReceived;
  ForEachListener(listeners, [this](NesysEventListener& l) { l.OnRankingList(*this); });
}

// No listener is told, and the code and lists are left unchanged.
void NesysRankingState::Fail() {
  error_ = 2;
  state_ = kNesysRankingReceived;
}
