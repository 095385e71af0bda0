#pragma once
// The card service: the game's card requests queued in four slots and sent one at a time, each
// reply matched to the request on the pipe and its result written into the slot before the
// listeners are told.
#include <cstdint>

#include "net/nesys/NesysCardRequest.h"
#include "net/nesys/NesysEventListener.h"

class NesysAdapter;

// The card error of a failed reply's status code (1-18).
int32_t NesysCardErrorOf(int32_t status);
constexpr int32_t kCardErrorConnection = 16;
constexpr int32_t kCardErrorSendFailed = 18;

// Reads a profile line of 29 fields; the fields read before a missing one replace the old ones.
void ReadCardProfile(const char* line, int32_t length, NesysCardProfile* profile);
// The play result as its line of 18 fields, into a buffer of the given size; its length.
int32_t WritePlayResult(const NesysPlayResult& result, char* line, int32_t size);

class NesysCardService final : public NesysMemberRecord {
 public:
  static constexpr int32_t kSlots = 4;
  // busy: 1 while a request is on the pipe; 0 after construction and 2 after a reply, idle.
  static constexpr int32_t kBusy = 1;
  static constexpr int32_t kIdle = 2;

  explicit NesysCardService(const NesysAdapter& adapter);

  // 0 accepted (sent or queued), 1 refused or its sending failed.
  int32_t RequestCreate(const CardId& card, uint8_t createValue);
  int32_t RequestLoad(const CardId& card);
  int32_t RequestSaveResult(const CardId& card, int32_t saveValue, const NesysPlayResult& result);
  int32_t RequestValue(const CardId& card, int32_t value);
  int32_t RequestTransfer(const CardId& newCard, const CardId& oldCard);
  // Slot 0-3, or the spare record for any other index / an unknown card.
  NesysCardRequest& GetRequest(int32_t index);
  NesysCardRequest& FindRequest(const CardId& card);
  void ResetAll();
  void ResetFinished(const CardId& card);

  // Member record: clears the in-flight card and the queue and resets the slots.
  void Reset() override;
  void OnEvent(int32_t event, const NesysListenerList& listeners) override;
  // Every slot done with the connection error; the service idle.
  void FailAll();

  int32_t Busy() const { return busy_; }
  int32_t QueueCount() const { return queueCount_; }

 private:
  int32_t Make(NesysCardRequest& request);
  bool Enqueue(const NesysCardRequest& request);
  void Append(NesysCardRequest* slot);
  void RemoveHead();
  int32_t SendNext();
  int32_t WriteToClient(const NesysCardRequest& request);
  bool TakeReply(int32_t event, NesysCardRequest& head, const NesysListenerList& listeners);

  const NesysAdapter& adapter_;
  int32_t busy_ = 0;
  CardId inFlight_ = {};
  int32_t queueCount_ = 0;
  NesysCardRequest* queue_[kSlots] = {};
  NesysCardRequest slots_[kSlots + 1];  // the last is the spare record
};
