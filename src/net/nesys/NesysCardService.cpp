/*
 * Queues the game's card requests (create, load, save result, value, transfer) in four per-card
 * slots and sends them to the client one at a time. A Request call builds a request. Make checks
 * that the adapter is online and the card valid. Enqueue places the request in the slot already
 * holding that card, or in a free or finished one, and appends that slot to queue_. SendNext
 * writes the queue head unless busy_ is kBusy. OnEvent matches a reply event to the head whose
 * card is inFlight_, TakeReply writes the result into that slot and tells the listeners, and the
 * head is removed so the next queued request can go.
 */
#include "net/nesys/NesysCardService.h"

#include <cstdio>
#include <cstring>

#include "net/nesys/CsvCodec.h"
#include "net/nesys/NesysAdapter.h"
#include "net/nesys/NesysClient.h"
#include "net/nesys/NesysWire.h"

namespace {

// Pairs a reply status code with the card error it is reported as.
struct ErrorMapping {
  int32_t status;
  int32_t error;
};

// Searched in order by NesysCardErrorOf; for example status 20 maps to error 9, and status 31 maps
// to 16, the same value as kCardErrorConnection.
constexpr ErrorMapping kCardErrors[] = {
    {3, 1},   {4, 2},   {5, 3},   {6, 4},   {7, 5},   {8, 6},   {9, 7},   {10, 8},  {20, 9},
    {21, 10}, {22, 11}, {23, 12}, {24, 13}, {25, 14}, {26, 15}, {31, 16}, {32, 17},
};

// The reply event that answers each request kind.
int32_t ReplyEventOf(int32_t kind) {
  switch (kind) {
    case kCardRequestCreate: return nesys::kEventCardCreated;
    case kCardRequestLoad: return nesys::kEventCardLoaded;
    case kCardRequestSaveResult: return nesys::kEventCardResultSaved;
    case kCardRequestTransfer: return nesys::kEventCardTransferred;
    // Value requests and any unknown kind are answered by the value event.
    default: return nesys::kEventCardValue;
  }
}

// A created card's profile: texts empty, the counters zero, flags 23 and 27 set; numbers 28,
// 29 and flags 24, 25 stay as the slot had them.
void StartNewProfile(uint8_t createValue, NesysCardProfile* profile) {
  profile->playerName[0] = profile->guildName[0] = profile->title[0] = 0;
  profile->number4 = 0;
  profile->number5 = 0;
  profile->number6 = 0;
  profile->number7 = profile->number8 = profile->number9 = 0;
  profile->number10 = profile->number11 = profile->number12 = 0;
  profile->number14 = profile->number15 = 0;
  // flags[] is indexed by flag number minus 16, so flags 16 to 22 are elements 0 to 6 and flag 27
  // is element 11.
  for (int32_t flag = 16; flag <= 22; ++flag) profile->flags[flag - 16] = 0;
  profile->flags[26 - 16] = 0;
  profile->flags[23 - 16] = 1;
  profile->flags[27 - 16] = 1;
  profile->character = static_cast<int8_t>(createValue);
}

}  // namespace

// Example: status 26 gives 15; a status missing from the table, such as 27 or 40, gives 18, the
// same value as kCardErrorSendFailed.
int32_t NesysCardErrorOf(int32_t status) {
  for (const ErrorMapping& mapping : kCardErrors) {
    if (mapping.status == status) return mapping.error;
  }
  return 18;
}

// Fields come in line order: character, the two names, numbers 4 to 6, numbers 7 to 12, the title,
// numbers 14 and 15, one int8 per element of flags, then numbers 28 and 29.
void ReadCardProfile(const char* line, int32_t length, NesysCardProfile* profile) {
  nesys::CsvReader reader(line, length);
  NesysCardProfile& p = *profile;
  constexpr int32_t kText = kNesysProfileTextUnits;
  // Each failed read ends the parse. Fields already read keep their new values, and the rest keep
  // what the profile held.
  if (!reader.ReadInt8(&p.character) || !reader.ReadText(p.playerName, kText) ||
      !reader.ReadText(p.guildName, kText) || !reader.ReadInt16(&p.number4) ||
      !reader.ReadInt32(&p.number5) || !reader.ReadInt16(&p.number6)) {
    return;
  }
  int32_t* numbers[] = {&p.number7, &p.number8, &p.number9, &p.number10, &p.number11, &p.number12};
  for (int32_t* number : numbers) {
    if (!reader.ReadInt32(number)) return;
  }
  if (!reader.ReadText(p.title, kText) || !reader.ReadInt16(&p.number14) ||
      !reader.ReadInt16(&p.number15)) {
    return;
  }
  for (int8_t& flag : p.flags) {
    if (!reader.ReadInt8(&flag)) return;
  }
  if (!reader.ReadInt32(&p.number28)) return;
  // The last field's result is not checked because nothing follows it.
  reader.ReadInt32(&p.number29);
}

int32_t WritePlayResult(const NesysPlayResult& result, char* line, int32_t size) {
  nesys::CsvWriter writer;
  // One byte longer than the field and zero-filled, so a text filling all kTextBytes still ends in
  // a zero before WriteText.
  char text[NesysPlayResult::kTextBytes + 1] = {};
  std::memcpy(text, result.text, NesysPlayResult::kTextBytes);
  writer.WriteInt32(result.saveKey);
  writer.WriteText(text);
  writer.WriteInt8(result.resultFlag);
  for (int32_t number : result.numbersA) writer.WriteInt32(number);
  writer.WriteInt8(result.field8);
  for (int32_t number : result.numbersB) writer.WriteInt32(number);
  // The CSV line is cut to fit: with size 512 and a 600-character line, 511 characters are copied
  // and line[511] becomes the terminator.
  const int32_t length = writer.Length() < size ? writer.Length() : size - 1;
  if (size <= 0) return 0;
  std::memcpy(line, writer.Text(), static_cast<size_t>(length));
  line[length] = 0;
  return length;
}

NesysCardService::NesysCardService(const NesysAdapter& adapter) : adapter_(adapter) {
  // Every slot starts reset, including the spare at index kSlots.
  for (NesysCardRequest& slot : slots_) slot.Reset();
}

int32_t NesysCardService::RequestCreate(const CardId& card, uint8_t createValue) {
  NesysCardRequest request;
  request.Reset();
  request.kind = kCardRequestCreate;
  request.card = card;
  request.createValue = createValue;
  return Make(request);
}

int32_t NesysCardService::RequestLoad(const CardId& card) {
  NesysCardRequest request;
  request.Reset();
  request.kind = kCardRequestLoad;
  request.card = card;
  return Make(request);
}

int32_t NesysCardService::RequestSaveResult(const CardId& card, int32_t saveValue,
                                            const NesysPlayResult& result) {
  if (saveValue == -1) return 1;
  // Checked here as well as in Make, because Make's result is dropped below and this is the only
  // refusal the caller can see.
  if (adapter_.GetState() != kNesysOnline || !card.IsValid()) return 1;
  NesysCardRequest request;
  request.Reset();
  request.kind = kCardRequestSaveResult;
  request.card = card;
  request.saveValue = saveValue;
  request.playResult = result;
  // A zero first number is filled with the adapter's location id before the result is queued.
  if (request.playResult.numbersA[0] == 0) {
    request.playResult.numbersA[0] = adapter_.GetLocationId();
  }
  Make(request);
  return 0;  // accepted once checked, whether a slot was free or the send worked
}

int32_t NesysCardService::RequestValue(const CardId& card, int32_t value) {
  NesysCardRequest request;
  request.Reset();
  request.kind = kCardRequestValue;
  request.card = card;
  request.value = value;
  return Make(request);
}

int32_t NesysCardService::RequestTransfer(const CardId& newCard, const CardId& oldCard) {
  // Make checks only request.card, which here is the old card, so the new card is checked first.
  // The slot stays keyed by the old card until a successful reply replaces it.
  if (!newCard.IsValid()) return 1;
  NesysCardRequest request;
  request.Reset();
  request.kind = kCardRequestTransfer;
  request.card = oldCard;
  request.secondCard = newCard;
  return Make(request);
}

int32_t NesysCardService::Make(NesysCardRequest& request) {
  // Also returns 0 when the request was only queued behind one already on the pipe, because
  // SendNext returns 0 while busy.
  if (adapter_.GetState() != kNesysOnline || !request.card.IsValid()) return 1;
  if (!Enqueue(request)) return 1;
  return SendNext() == 0 ? 0 : 1;
}

NesysCardRequest& NesysCardService::GetRequest(int32_t index) {
  // Indices outside 0-3, such as -1 or 4, get the spare record rather than an error.
  return index >= 0 && index < kSlots ? slots_[index] : slots_[kSlots];
}

NesysCardRequest& NesysCardService::FindRequest(const CardId& card) {
  for (int32_t i = 0; i < kSlots; ++i) {
    // The first slot holding the same card wins; the spare record is returned when none matches.
    if (slots_[i].card.SameCard(card)) return slots_[i];
  }
  return slots_[kSlots];
}

void NesysCardService::ResetAll() {
  for (int32_t i = 0; i < kSlots; ++i) slots_[i].Reset();
}

void NesysCardService::ResetFinished(const CardId& card) {
  for (int32_t i = 0; i < kSlots; ++i) {
    // Only finished slots are cleared, so a queued or sent request for the card survives.
    if (slots_[i].card.SameCard(card) && slots_[i].state == kCardRequestDone) slots_[i].Reset();
  }
}

bool NesysCardService::Enqueue(const NesysCardRequest& request) {
  for (int32_t i = 0; i < kSlots; ++i) {
    NesysCardRequest& slot = slots_[i];
    // The first pass reuses the slot already holding this card. It keeps that slot's card and
    // profile, so the reply updates the same record.
    if (!slot.card.SameCard(request.card) || !slot.card.IsValid()) continue;
    // Refused rather than overwriting the slot that the pending reply will be written into.
    if (slot.state == kCardRequestSent) return false;
    slot.kind = request.kind;
    slot.value1 = request.value1;
    slot.value2 = request.value2;
    slot.error = 0;
    slot.status = 1;
    slot.createValue = request.createValue;
    slot.saveValue = request.saveValue;
    slot.playResult = request.playResult;
    slot.secondCard = request.secondCard;
    slot.value = request.value;
    slot.state = kCardRequestQueued;
    Append(&slot);
    return true;
  }
  for (int32_t i = 0; i < kSlots; ++i) {
    NesysCardRequest& slot = slots_[i];
    // Second pass: a free or finished slot takes the whole request.
    if (slot.state != kCardRequestFree && slot.state != kCardRequestDone) continue;
    slot = request;
    slot.state = kCardRequestQueued;
    Append(&slot);
    return true;
  }
  // All four slots hold other cards' queued or sent requests.
  return false;
}

// A slot already queued is queued again behind the others: it is sent once per place.
void NesysCardService::Append(NesysCardRequest* slot) {
  if (queueCount_ < kSlots) queue_[queueCount_++] = slot;
}

void NesysCardService::RemoveHead() {
  if (queueCount_ == 0) return;
  // The rest shift one place forward, keeping the send order.
  for (int32_t i = 1; i < queueCount_; ++i) queue_[i - 1] = queue_[i];
  queue_[--queueCount_] = nullptr;
}

int32_t NesysCardService::SendNext() {
  // While a reply is awaited the request just stays queued; returning 0 tells Make it was
  // accepted.
  if (busy_ == kBusy || queueCount_ == 0) return 0;
  NesysCardRequest* head = queue_[0];
  if (head == nullptr) return 1;
  head->state = kCardRequestSent;
  // Only 1 counts as written. 0 (not written), 2 (client already has a card request pending) and
  // -1 (no client) all fail the head.
  if (WriteToClient(*head) == 1) {
    busy_ = kBusy;
    // inFlight_ is what OnEvent compares each reply's head against.
    inFlight_ = head->card;
    return 0;
  }
  // The failed head leaves the queue, marked done with the send error. Returning 1 lets OnEvent's
  // loop try the next one.
  RemoveHead();
  head->state = kCardRequestDone;
  head->error = kCardErrorSendFailed;
  return 1;
}

int32_t NesysCardService::WriteToClient(const NesysCardRequest& request) {
  const char* number = request.card.second;
  char line[512];
  switch (request.kind) {
    case kCardRequestCreate: {
      nesys::CsvWriter writer;
      writer.WriteInt32(request.createValue);
      // The create value travels as a one-field CSV line.
      return NesysClientCardCreate(number, 0, writer.Text(), writer.Length(), 0);
    }
    case kCardRequestLoad: return NesysClientCardLoad(number, 0);
    case kCardRequestSaveResult: {
      const int32_t length = WritePlayResult(request.playResult, line, sizeof(line));
      return NesysClientCardSaveResult(number, static_cast<uint32_t>(request.saveValue), line,
                                       length, 0);
    }
    case kCardRequestValue: return NesysClientCardValue(number, request.value);
    case kCardRequestTransfer:
      // The new card's number goes first; the old card's number, held in card, goes second.
      return NesysClientCardTransfer(request.secondCard.second, request.card.second);
    // An unknown kind writes nothing, so SendNext treats it as a failed send.
    default: return 0;
  }
}

void NesysCardService::Reset() {
  inFlight_.Clear();
  queueCount_ = 0;
  for (NesysCardRequest*& entry : queue_) entry = nullptr;
  ResetAll();
}

void NesysCardService::FailAll() {
  for (int32_t i = 0; i < kSlots; ++i) {
    // Every slot, free ones included, becomes done with the connection error; queue_ and its count
    // are kept.
    slots_[i].state = kCardRequestDone;
    slots_[i].error = kCardErrorConnection;
  }
  busy_ = kIdle;
}

void NesysCardService::OnEvent(int32_t event, const NesysListenerList& listeners) {
  // Events are ignored unless the queue head is the request on the pipe, matched by card.
  if (queueCount_ == 0 || queue_[0] == nullptr || !inFlight_.IsValid() ||
      !queue_[0]->card.SameCard(inFlight_)) {
    return;
  }
  NesysCardRequest& head = *queue_[0];
  // Card reply events are those numbered from kEventCardLoaded to kEventCardValue.
  if (event >= nesys::kEventCardLoaded && event <= nesys::kEventCardValue) {
    // A reply that does not answer the head leaves the queue and busy_ as they were.
    if (!TakeReply(event, head, listeners)) return;
    RemoveHead();
    busy_ = kIdle;
  } else if (busy_ != kIdle) {
    return;
  }
  // SendNext drops each head that fails to send, so the loop runs until one is written or the
  // queue is empty.
  while (queueCount_ > 0 && SendNext() == 1) {
  }
}

// Writes a reply into the request on the pipe; false when the reply does not answer it.
bool NesysCardService::TakeReply(int32_t event, NesysCardRequest& head,
                                 const NesysListenerList& listeners) {
  // Replies are taken only while a request is on the pipe.
  if (busy_ != kBusy) return false;
  // A value event is accepted for a head of any kind; every other event must be the one
  // ReplyEventOf gives for the head's kind.
  if (event != nesys::kEventCardValue && ReplyEventOf(head.kind) != event) return false;
  const bool success = NesysClientGetResultFlag() == 1;
  const int32_t status = NesysClientGetStatusCode();
  if (success) {
    head.value1 = NesysClientGetReplyValue1();
    head.value2 = NesysClientGetReplyValue2();
  }
  switch (event) {
    case nesys::kEventCardLoaded:
      if (success) {
        const NesysReplyValues* values = NesysClientGetReplyValues();
        if (values != nullptr) {
          ReadCardProfile(values->resultText, values->resultTextLength, &head.profile);
        }
      } else {
        // A failed load zeros both values; other failed replies leave the values as they were.
        head.value1 = head.value2 = 0;
      }
      break;
    case nesys::kEventCardCreated:
      if (success) StartNewProfile(head.createValue, &head.profile);
      break;
    case nesys::kEventCardResultSaved:
      if (success) {
        // resultFlag 0 counts in number10 and 1 counts in number11; any other value counts in
        // neither.
        if (head.playResult.resultFlag == 0) ++head.profile.number10;
        if (head.playResult.resultFlag == 1) ++head.profile.number11;
        head.profile.number9 = head.playResult.Field(16);
        head.profile.number7 = head.playResult.Field(6);
      }
      break;
    case nesys::kEventCardTransferred:
      // The slot now holds the new card, so FindRequest by the new card finds it.
      if (success) head.card = head.secondCard;
      break;
    default: break;
  }
  head.state = kCardRequestDone;
  // Example: a failed reply with status 20 leaves error 9 and status 20; a successful one leaves
  // error 0 and status 1.
  head.error = success ? 0 : NesysCardErrorOf(status);
  // A successful reply's result text is its data, not a status: the status is then 1.
  head.status = success ? 1 : status;
  // Listeners see the slot already done, with its error and status set.
  ForEachListener(listeners, [event, &head](NesysEventListener& l) {
    switch (event) {
      case nesys::kEventCardCreated: l.OnCardCreated(head); break;
      case nesys::kEventCardLoaded: l.OnCardLoaded(head); break;
      case nesys::kEventCardResultSaved: l.OnCardResultSaved(head); break;
      case nesys::kEventCardTransferred: l.OnCardTransferred(head); break;
      default: l.OnCardValue(head); break;
    }
  });
  return true;
}
